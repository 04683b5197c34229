// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include "app/app_paths.h"
#include "browser/ui/side_bar.h"
#include "library/ui/folder_scan_runner.h"
#include "media/ffmpeg_locator.h"
#include "shell/orvela_video_rozir.h"
#include "library/folder_scan.h"
#include "support/window_parts.h"
#include "support/main_window_fixture.h"
#include "support/process_probe.h"
#include "support/recording_dialog_service.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;
using test::Clip;

namespace {

// ffmpeg and ffprobe in the application folder (looked for there first) that note their pid,
// then hang: a scan over them is in the middle of its work for as long as the test wants.
void install_hung_tools(const QString& pids_log)
{
    for (const QString& tool : {QStringLiteral("ffprobe"), QStringLiteral("ffmpeg")}) {
        QFile script(APP_DIR() + QLatin1Char('/') + tool);
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nexec sleep 600\n").arg(pids_log).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    reset_ffmpeg_cache_for_tests();
}

QStringList lines_of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// The main window closed while a scan is at work.
class TestScanClose : public QObject, private test::MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { DialogService::set_instance(&dialogs); }
    void init() { start_library(); }
    void cleanup()
    {
        close_library();
        reset_ffmpeg_cache_for_tests();
    }

    void closing_the_window_during_a_scan_data()
    {
        QTest::addColumn<bool>("hung_tools");
        // The files' ffmpeg runs hang: the close falls in the middle of one.
        QTest::newRow("in the middle of a file") << true;
        // Real ffmpeg: the close falls as the first file is announced.
        QTest::newRow("between two files") << false;
    }

    // The library stays as the user left it, with only complete rows added; nothing crashes,
    // no box pops up over the closed window, and the window can go away (as it does when the
    // program ends) with no scan, worker or ffmpeg left behind.
    void closing_the_window_during_a_scan()
    {
        QFETCH(bool, hung_tools);
        const QString root = APP_DIR() + QStringLiteral("/scan");
        for (int i = 0; i < 6; ++i) {
            QVERIFY(test::copy_clip(Clip::Mp4_5s, root + QStringLiteral("/Film.%1.mp4").arg(i)));
        }
        const qint64 kept = add({{"path", APP_DIR() + QStringLiteral("/elsewhere/Kept.mkv")},
                                 {"title", "Kept"},
                                 {"favorite", 1},
                                 {"progress_position", 42.5}});
        const QString pids = APP_DIR() + QStringLiteral("/pids.log");
        if (hung_tools) {
            install_hung_tools(pids);
        }
        open_browser();
        auto* runner = w().findChild<FolderScanRunner*>();
        QVERIFY(runner);
        bool close_asked = false;
        const auto close_once = [&] {
            if (!std::exchange(close_asked, true)) {
                w().close();
            }
        };
        if (!hung_tools) {
            connect(runner, &FolderScanRunner::status_changed, this,
                    [&] { QTimer::singleShot(0, window.get(), close_once); });
        }
        dialogs.folders << root;

        w().scan_folder();
        if (hung_tools) {
            QTRY_VERIFY_WITH_TIMEOUT(!lines_of(pids).isEmpty(), 20000);
            QVERIFY(w().scan_running());
            close_once();
        }
        QTRY_VERIFY_WITH_TIMEOUT(close_asked, 60000);
        QVERIFY(!w().isVisible());
        QVERIFY(!w().scan_running());
        // The folder question only: nothing speaks over a closed window.
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().kind, QStringLiteral("folder"));

        // The window goes, its workers with it, and no child is left behind.
        window.reset();
        for (const QString& pid : lines_of(pids)) {
            QVERIFY2(test::wait_until_dead(pid.toLongLong()),
                     qPrintable(QStringLiteral("ffmpeg %1 outlived the close").arg(pid)));
        }

        Database db;
        db.open(DB_FILE());
        QCOMPARE(db.query_value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QVERIFY(!db.in_transaction());
        QCOMPARE(db.query_value(QStringLiteral("SELECT favorite FROM videos WHERE id = ?"), {kept}).toInt(),
                 1);
        QCOMPARE(db.query_value(QStringLiteral("SELECT progress_position FROM videos WHERE id = ?"), {kept})
                     .toDouble(),
                 42.5);
        // A scanned row is a whole one: a file of the folder, with its length and poster.
        for (const VideoRow& row :
             db.query_rows(QStringLiteral("SELECT * FROM videos WHERE id <> ?"), {kept})) {
            QVERIFY2(row.path().startsWith(root), qPrintable(row.path()));
            QVERIFY2(!hung_tools, "a file whose tools hung became a row");
            QVERIFY(row.real("duration") > 4.5);
            QVERIFY(!row.text("poster_path").isEmpty());
        }
    }

    void annuler_keeps_what_was_examined_data()
    {
        // Few enough workers that the sixth file is not started yet when the third is awaited:
        // the click comes while the scan still has work, on a machine of any size.
        QTest::addColumn<int>("workers");
        QTest::newRow("one file at a time") << 1;
        QTest::newRow("three files at a time") << 3;
    }

    // "Annuler" beside the bar stops the scan: what was examined is kept and shown, the status
    // line counts what was kept and what the next scan will do, and the bar and button go.
    void annuler_keeps_what_was_examined()
    {
        QFETCH(int, workers);
        const QString root = APP_DIR() + QStringLiteral("/scan");
        for (int i = 0; i < 6; ++i) {
            QVERIFY(test::copy_clip(Clip::Mp4_5s, root + QStringLiteral("/Film.%1.mp4").arg(i)));
        }
        open_browser();
        QPushButton* annuler = nullptr;
        for (auto* button : test::side_bar(w())->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Annuler")) {
                annuler = button;
            }
        }
        QVERIFY(annuler);
        QVERIFY(annuler->isHidden());
        bool shown_during_the_scan = false;
        auto* runner = w().findChild<FolderScanRunner*>();
        QVERIFY(runner);
        runner->set_worker_count(workers);
        connect(runner, &FolderScanRunner::status_changed, this, [&](const QString& text) {
            if (text.startsWith(QStringLiteral("Scan 3/6 : "))) {
                shown_during_the_scan = !annuler->isHidden();
                QTimer::singleShot(0, annuler, &QPushButton::click);
            }
        });
        dialogs.folders << root;

        w().scan_folder();
        QTRY_VERIFY_WITH_TIMEOUT(!w().scan_running(), 60000);
        QVERIFY(test::wait_for_view(w()));
        QVERIFY(shown_during_the_scan);
        const QRegularExpression said(
            QStringLiteral("^Scan annulé : (\\d+) fichier\\(s\\) gardé\\(s\\), (\\d+) laissé\\(s\\) pour le "
                           "prochain scan\\.$"));
        QTRY_VERIFY_WITH_TIMEOUT(said.match(test::side_bar(w())->status()->text()).hasMatch(), 5000);
        const QRegularExpressionMatch counts = said.match(test::side_bar(w())->status()->text());
        const int kept = counts.captured(1).toInt();
        const int left = counts.captured(2).toInt();
        QVERIFY(kept >= 2);
        QCOMPARE(kept + left, 6);
        QCOMPARE(library->db().query_value(QStringLiteral("SELECT COUNT(*) FROM videos")).toInt(), kept);
        QCOMPARE(library->db()
                     .query_value(QStringLiteral("SELECT COUNT(*) FROM videos WHERE duration > 4.5"))
                     .toInt(),
                 kept);
        // The kept videos are on screen, in the home view a scan leads to.
        QCOMPARE(test::browse_state(w()).active_filter, SectionKey::Smart);
        QVERIFY(!w().current_display_ids().isEmpty());
        QVERIFY(annuler->isHidden());
        QVERIFY(test::side_bar(w())->progress()->isHidden());
        // No box: the user asked for the stop.
        QCOMPARE(dialogs.boxes.size(), 1);

        // The next scan does the rest; what the cancelled one examined is found as it was,
        // and not called an update.
        disconnect(runner, &FolderScanRunner::status_changed, this, nullptr);
        dialogs.folders << root;
        w().scan_folder();
        QTRY_VERIFY_WITH_TIMEOUT(!w().scan_running(), 60000);
        QVERIFY(test::wait_for_view(w()));
        const auto infos = dialogs.of_kind(QStringLiteral("information"));
        QCOMPARE(infos.size(), 1);
        QVERIFY2(infos.first().text.startsWith(
                     QStringLiteral(
                         "%1 vidéo(s) ajoutée(s)\n0 vidéo(s) mise(s) à jour\n%2 vidéo(s) inchangée(s)\n\n")
                         .arg(left)
                         .arg(kept)),
                 qPrintable(infos.first().text));
    }

    // A folder past the walk's depth limit is named in the closing message and counted on the
    // status line; the rest is catalogued.
    void left_out_folders_are_named_at_the_end()
    {
        const QString root = APP_DIR() + QStringLiteral("/scan");
        QVERIFY(test::copy_clip(Clip::Mp4_5s, root + QStringLiteral("/Film.mp4")));
        QString deep = root;
        for (int i = 0; i < 257; ++i) {
            deep += QStringLiteral("/d");
        }
        QVERIFY(test::copy_clip(Clip::Mp4_5s, deep + QStringLiteral("/Lost.mp4")));
        open_browser();
        dialogs.folders << root;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("ignoré \\(dossier trop profond\\)")));

        w().scan_folder();
        QTRY_VERIFY_WITH_TIMEOUT(!w().scan_running(), 60000);
        QVERIFY(test::wait_for_view(w()));
        const auto infos = dialogs.of_kind(QStringLiteral("information"));
        QCOMPARE(infos.size(), 1);
        QCOMPARE(infos.first().title, QStringLiteral("Scan terminé"));
        QVERIFY2(infos.first().text.startsWith(QStringLiteral("1 vidéo(s) ajoutée(s)\n")),
                 qPrintable(infos.first().text));
        QVERIFY2(
            infos.first().text.endsWith(QStringLiteral("\n\nNon catalogué(s) :\n• dossier trop profond : ") +
                                        summary_path(deep)),
            qPrintable(infos.first().text));
        QCOMPARE(test::side_bar(w())->status()->text(), QStringLiteral("1 dossier(s) trop profond(s)"));
        QCOMPARE(library->db().query_value(QStringLiteral("SELECT COUNT(*) FROM videos")).toInt(), 1);
    }
};

QTEST_MAIN(TestScanClose)
#include "tst_scan_close.moc"
