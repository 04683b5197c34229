// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QPointer>
#include <QTest>

#include "app/app_paths.h"
#include "browser/ui/side_bar.h"
#include "playback/ui/orvela_video_player.h"
#include "shell/orvela_video_rozir.h"
#include "support/window_parts.h"
#include "support/main_window_fixture.h"
#include "support/recording_dialog_service.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

#include <QLabel>

using namespace orvela;
using test::Clip;

namespace {

// Real media work is slow on a loaded two-core machine; this bounds the waits, it is not what
// is measured.
constexpr int kMediaTimeoutMs = 20000;

} // namespace

// What the program does with the paths it is started with (the menu entry's %F, a file
// manager's "Open with").
class TestCommandLinePaths : public QObject, private test::MainWindowFixture {
    Q_OBJECT

private:
    // Matches the stored path text exactly, so the caller must spell the path as the library does.
    // No matching row gives -1, which the `> 0` checks below reject.
    qint64 id_of(const QString& path)
    {
        const QVariant id =
            library->db().query_value(QStringLiteral("SELECT id FROM videos WHERE path = ?"), {path});
        return id.isValid() ? id.toLongLong() : -1;
    }
    int row_count()
    {
        return library->db().query_value(QStringLiteral("SELECT COUNT(*) FROM videos")).toInt();
    }

private slots:
    void initTestCase() { DialogService::set_instance(&dialogs); }
    // The row counts below are absolute (3, 2 and 0), so they hold only if each test starts on an
    // empty library.
    void init() { start_library(); }
    void cleanup() { close_library(); }

    void opened_videos_play_on_a_playlist_of_their_own()
    {
        const QString first = APP_DIR() + QStringLiteral("/ailleurs/Premier.Film.2004.mp4");
        const QString second = APP_DIR() + QStringLiteral("/ailleurs/Second.mp4");
        QVERIFY(test::copy_clip(Clip::Mp4_5s, first));
        QVERIFY(test::copy_clip(Clip::Mp4_NoAudio, second));
        // This third row is not among the opened files: it would turn up in the playlist if that
        // were built from the library's list.
        add({{"title", "Déjà dans la vue"}, {"duration", 125}});
        open_browser();

        w().open_paths({first, second});
        // value(0) rather than first(), because the message expression must stay valid when the
        // list is empty.
        QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.value(0).text));
        // The row added by hand plus one new row for each opened file: 1 + 2.
        QCOMPARE(row_count(), 3);
        const qint64 first_id = id_of(first);
        const qint64 second_id = id_of(second);
        QVERIFY(first_id > 0 && second_id > 0);
        QCOMPARE(w().player_windows().size(), 1);
        auto* player = qobject_cast<OrvelaVideoPlayer*>(w().player_windows().first().data());
        QVERIFY(player);
        QCOMPARE(player->video_id(), std::optional<qint64>(first_id));
        QCOMPARE(player->path(), first);
        // The files given, not the section on screen, make the playlist.
        QCOMPARE(player->playlist_ids(), (QList<qint64>{first_id, second_id}));
        // Read without waiting, so the play must be counted by the time open_paths() returns; only
        // the playback state below is polled.
        QCOMPARE(column(first_id, QStringLiteral("play_count")).toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(player->player()->playbackState(), QMediaPlayer::PlayingState,
                                  kMediaTimeoutMs);
    }

    void opened_folder_is_scanned_without_a_question()
    {
        const QString folder = APP_DIR() + QStringLiteral("/videos/Donné");
        QVERIFY(test::copy_clip(Clip::Mp4_5s, folder + QStringLiteral("/a.mp4")));
        // One level deeper than a.mp4, so the count of 2 below also needs the scan to enter
        // subfolders.
        QVERIFY(test::copy_clip(Clip::Mp4_NoAudio, folder + QStringLiteral("/sous/b.mp4")));
        open_browser();

        w().open_paths({folder});
        // This also passes at once if no scan ever started; the summary box and the row count
        // below rule that out.
        QTRY_VERIFY_WITH_TIMEOUT(!w().scan_running(), 60000);
        QVERIFY(test::wait_for_view(w()));
        QVERIFY(dialogs.of_kind(QStringLiteral("folder")).isEmpty());
        // The scan's closing summary is the only box expected.
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().title, QStringLiteral("Scan terminé"));
        QCOMPARE(row_count(), 2);
        QCOMPARE(test::browse_state(w()).active_filter, SectionKey::Smart);
        QVERIFY(w().player_windows().isEmpty());
        QVERIFY(!w().scan_running());
    }

    void paths_that_are_neither_are_only_counted()
    {
        const QString text = APP_DIR() + QStringLiteral("/notes.txt");
        QFile file(text);
        // Opening for writing creates the empty file, so one path exists with the wrong type while
        // absent.mkv does not exist at all.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        open_browser();

        w().open_paths({APP_DIR() + QStringLiteral("/absent.mkv"), text});
        QVERIFY(dialogs.boxes.isEmpty());
        QVERIFY(w().player_windows().isEmpty());
        QCOMPARE(row_count(), 0);
        // Both rejected paths share one status line, 1 missing + 1 text file = 2, instead of a box
        // for each.
        QCOMPARE(test::side_bar(w())->status()->text(),
                 QStringLiteral("2 élément(s) ignoré(s) : ni vidéo ni dossier"));
    }
};

QTEST_MAIN(TestCommandLinePaths)
#include "tst_command_line_paths.moc"
