// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include "app/app_paths.h"
#include "app/ui/dialog_service.h"
#include "browser/ui/side_bar.h"
#include "dashboard/ui/stat_card.h"
#include "library/folder_watch.h"
#include "library/ui/folder_scan_runner.h"
#include "library/ui/library_follower.h"
#include "shell/orvela_video_rozir.h"
#include "support/window_parts.h"
#include "support/main_window_fixture.h"
#include "support/scan_wait.h"

using namespace orvela;
using test::Clip;

namespace {

// Real ffmpeg runs on a loaded machine: this bounds the waits, it is not what is measured.
constexpr int kWaitMs = 60000;

} // namespace

// The library keeps up with the folders the user scanned while the program runs, and with what
// changed in them while it did not.
class TestLibraryFollowsFolders : public QObject, private test::MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DialogService::set_instance(&dialogs);
        // A file is ready after 150 ms without change; polled folders are looked at every 50 ms.
        LibraryFollower::set_timing_for_tests({150, 25, 50, -1});
    }

    void init()
    {
        start_library();
        m_root = APP_DIR() + "/videos";
        QVERIFY(copy_clip(Clip::Mp4_5s, m_root + "/Films/Heat (1995).mp4"));
        FolderScanRunner runner;
        QCOMPARE(test::run_scan(runner, library->db(), m_root).added, 1);
    }

    void cleanup() { close_library(); }

    void a_file_copied_in_appears_by_itself()
    {
        open_browser();
        auto* follower = w().findChild<LibraryFollower*>();
        QVERIFY(follower);
        QTRY_COMPARE_WITH_TIMEOUT(follower->watch()->roots(), QStringList{m_root}, kWaitMs);
        QVERIFY(copy_clip(Clip::Mp4_NoAudio, m_root + "/Nouveau/Alien (1979).mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(library->db().query_value("SELECT COUNT(*) FROM videos").toInt(), 2,
                                  kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(test::side_bar(w())->status()->text().contains("1 vidéo(s) ajoutée(s)"),
                                 kWaitMs);
        const QList<VideoRow> rows = library->db().query_rows("SELECT * FROM videos WHERE path = ?",
                                                              {m_root + "/Nouveau/Alien (1979).mp4"});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().title(), QStringLiteral("Alien"));
        QVERIFY(rows.first().real("duration") > 3.5); // the usual scan: ffmpeg measured it
        // The view follows.
        w().set_filter(QStringLiteral("all"));
        QVERIFY(test::wait_for_view(w()));
        QTRY_COMPARE_WITH_TIMEOUT(test::page_rows(w()).size(), 2, kWaitMs);
        // A file that vanishes keeps its row until a full scan; another film that comes is new.
        QVERIFY(QFile::remove(m_root + "/Films/Heat (1995).mp4"));
        QVERIFY(copy_clip(Clip::Mp4_White, m_root + "/Ronin (1998).mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(library->db().query_value("SELECT COUNT(*) FROM videos").toInt(), 3,
                                  kWaitMs);
        QCOMPARE(library->db()
                     .query_value("SELECT COUNT(*) FROM videos WHERE path = ?",
                                  {m_root + "/Films/Heat (1995).mp4"})
                     .toInt(),
                 1);
        // The same film under a new name is the renamed file: its row follows it.
        QVERIFY(QFile::rename(m_root + "/Ronin (1998).mp4", m_root + "/Films/Ronin.1998.1080p.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(library->db()
                                      .query_value("SELECT COUNT(*) FROM videos WHERE path = ?",
                                                   {m_root + "/Films/Ronin.1998.1080p.mp4"})
                                      .toInt(),
                                  1, kWaitMs);
        QCOMPARE(library->db().query_value("SELECT COUNT(*) FROM videos").toInt(), 3);
    }

    // A film's trailer that comes in is said as its bonus, not as one more video, and the
    // counters stay as the lists are.
    void a_films_trailer_copied_in_is_said_as_its_bonus()
    {
        open_browser();
        auto* follower = w().findChild<LibraryFollower*>();
        QVERIFY(follower);
        QTRY_COMPARE_WITH_TIMEOUT(follower->watch()->roots(), QStringList{m_root}, kWaitMs);
        QVERIFY(copy_clip(Clip::Mp4_NoAudio, m_root + "/Films/Heat (1995)-trailer.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(
            test::side_bar(w())->status()->text().contains("1 bonus ou partie(s) rangé(s) sous "
                                                           "leur film"),
            kWaitMs);
        QCOMPARE(test::side_bar(w())->status()->text(),
                 QStringLiteral("0 vidéo(s) ajoutée(s) · 0 vidéo(s) mise(s) à jour · 1 bonus ou partie(s) "
                                "rangé(s) sous leur film"));
        QTRY_COMPARE_WITH_TIMEOUT(test::stats_row(w())->total->text(), QStringLiteral("1"), kWaitMs);
    }

    void a_folder_changed_while_closed_is_scanned_again_at_start()
    {
        QVERIFY(copy_clip(Clip::Mp4_NoAudio, m_root + "/Alien (1979).mp4"));
        open_browser();
        QTRY_COMPARE_WITH_TIMEOUT(library->db().query_value("SELECT COUNT(*) FROM videos").toInt(), 2,
                                  kWaitMs);
    }

    void an_unplugged_drive_is_offline_not_deleted_data()
    {
        QTest::addColumn<bool>("mount_point_left");
        QTest::newRow("folder gone") << false;
        QTest::newRow("empty mount point") << true;
    }

    void an_unplugged_drive_is_offline_not_deleted()
    {
        QFETCH(bool, mount_point_left);
        library->db().execute("UPDATE videos SET favorite = 1");
        QVERIFY(QDir(m_root).rename(m_root, APP_DIR() + "/unplugged"));
        if (mount_point_left) {
            QVERIFY(QDir().mkpath(m_root));
        }
        open_browser();
        QTRY_VERIFY_WITH_TIMEOUT(test::side_bar(w())->status()->text().startsWith("Hors ligne : " + m_root),
                                 kWaitMs);
        auto* follower = w().findChild<LibraryFollower*>();
        QCOMPARE(follower->offline_folders(), QStringList{m_root});
        QVERIFY(follower->watch()->roots().isEmpty());
        // The film is still in the library, as it was, and listed.
        const QList<VideoRow> rows = library->db().query_rows("SELECT * FROM videos");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().integer("favorite"), 1);
        w().set_filter(QStringLiteral("favorites"));
        QVERIFY(test::wait_for_view(w()));
        QCOMPARE(test::page_rows(w()).size(), 1);
    }

private:
    QString m_root;
};

QTEST_MAIN(TestLibraryFollowsFolders)
#include "tst_library_follows_folders.moc"
