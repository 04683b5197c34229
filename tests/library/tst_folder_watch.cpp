// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "library/database.h"
#include "library/folder_watch.h"
#include "library/library_schema.h"
#include "support/test_clips.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace orvela;

namespace {

// Short enough for a test; the waits below are for the watch's signal, never a fixed time.
FolderWatch::Timing quick(int watch_limit)
{
    return {150, 25, 50, watch_limit};
}

QStringList told(const QSignalSpy& spy)
{
    QStringList paths;
    for (const QList<QVariant>& call : spy) {
        paths << call.at(1).toStringList();
    }
    paths.sort();
    return paths;
}

} // namespace

class TestFolderWatch : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        test::make_app_dir(QString::fromLatin1(QTest::currentTestFunction()));
        m_root = APP_DIR() + "/videos";
        QDir().mkpath(m_root + "/Films");
    }

    // Files that come are told once each, wherever they land below the root (a new folder
    // included), whether the folders are watched by the system or polled; what was there before
    // and what is no video is not.
    void files_that_come_are_told_once_data()
    {
        QTest::addColumn<int>("watch_limit");
        QTest::addColumn<bool>("polled");
        QTest::newRow("watched by the system") << -1 << false;
        QTest::newRow("past the watch limit, polled") << 0 << true;
    }

    void files_that_come_are_told_once()
    {
        QFETCH(int, watch_limit);
        QFETCH(bool, polled);
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/Films/Before.mp4"));
        FolderWatch watch(quick(watch_limit));
        QSignalSpy spy(&watch, &FolderWatch::files_settled);
        watch.watch(m_root);
        QCOMPARE(watch.roots(), QStringList{m_root});
        QCOMPARE(watch.polled_folder_count() > 0, polled);
        QCOMPARE(watch.watched_folder_count() > 0, !polled);

        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/Heat (1995).mp4"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_NoAudio, m_root + "/Films/Alien.mkv"));
        test::write_file(m_root + "/Films/notes.txt", "x");
        QDir().mkpath(m_root + "/Nouveau/Saison 1");
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/Nouveau/Saison 1/Dark S01E01.mp4"));
        const QStringList expected{m_root + "/Films/Alien.mkv", m_root + "/Heat (1995).mp4",
                                   m_root + "/Nouveau/Saison 1/Dark S01E01.mp4"};
        QTRY_COMPARE_WITH_TIMEOUT(told(spy), expected, 20000);
        for (const QList<QVariant>& call : spy) {
            QCOMPARE(call.at(0).toString(), m_root);
        }

        // Told once: a removal and another file later tell only the new one.
        QVERIFY(QFile::remove(m_root + "/Films/Before.mp4"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/Films/After.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(told(spy).size(), 4, 20000);
        QCOMPARE(spy.last().at(1).toStringList(), QStringList{m_root + "/Films/After.mp4"});
        // A second watch of the same root follows nothing twice.
        watch.watch(m_root);
        QCOMPARE(watch.roots(), QStringList{m_root});
    }

    void remembered_folders_and_offline_ones()
    {
        Database db;
        db.open(DB_FILE());
        setup_database(db);
        QVERIFY(fetch_scanned_folders(db).isEmpty());
        remember_scanned_folder(db, m_root + "/");
        remember_scanned_folder(db, m_root);
        const QList<ScannedFolder> folders = fetch_scanned_folders(db);
        QCOMPARE(folders.size(), 1);
        QCOMPARE(folders.first().path, m_root);
        QCOMPARE(folders.first().modified_ms, folder_modified_ms(m_root));

        db.execute("INSERT INTO videos (path, title) VALUES (?, 'Heat')", {APP_DIR() + "/usb/Heat.mkv"});
        // Gone with its rows, or an empty mount point with its rows: offline.
        QVERIFY(folder_is_offline(db, APP_DIR() + "/usb"));
        QDir().mkpath(APP_DIR() + "/usb");
        QVERIFY(folder_is_offline(db, APP_DIR() + "/usb"));
        // There, with its files: online. Gone but never catalogued: nothing to say.
        test::write_file(APP_DIR() + "/usb/Heat.mkv", "x");
        QVERIFY(!folder_is_offline(db, APP_DIR() + "/usb"));
        QVERIFY(!folder_is_offline(db, APP_DIR() + "/elsewhere"));
        // A folder whose name starts the same is another folder.
        QVERIFY(!folder_is_offline(db, APP_DIR() + "/us"));
        QCOMPARE(offline_status_text({"/media/usb"}),
                 QStringLiteral("Hors ligne : /media/usb (ses vidéos restent dans la vidéothèque)"));
    }

private:
    QString m_root;
};

QTEST_GUILESS_MAIN(TestFolderWatch)
#include "tst_folder_watch.moc"
