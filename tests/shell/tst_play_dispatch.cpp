// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <memory>

#include "app/app_paths.h"
#include "app/process_launcher.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/video_grid.h"
#include "shell/view_reads.h"
#include "shell/orvela_video_rozir.h"
#include "support/window_parts.h"
#include "support/event_loop_end.h"
#include "support/fake_player_host.h"
#include "support/library_fixture.h"
#include "support/main_window_fixture.h"
#include "library/database.h"
#include "playback/ui/orvela_shorts_player.h"
#include "playback/ui/audio_track_chooser.h"
#include "playback/ui/orvela_video_player.h"
#include "playback/ui/player_windows.h"
#include "browser/ui/hero_panel.h"
#include "library/ui/video_card.h"
#include "support/recording_dialog_service.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;
using test::Clip;

namespace {

// Real media work is slow on a loaded two-core machine; this bounds the waits, it is not
// what is measured.
constexpr int kMediaTimeoutMs = 20000;

// The refusal tests compare box texts whole, so a change of wording in the program has to be
// repeated here. This is the text for the built-in player; a refused external request is expected
// to show just its first sentence.
const QString kProtectedPlayText =
    QStringLiteral("Cette vidéo est protégée. Ouvre la section Protégé avec le mot de passe.");
// Expected in two cases, when the library holds no short at all and when the search leaves none,
// so the same box must come up for both rows of the Shorts test that have an empty list.
const QString kNoShortText =
    QStringLiteral("Aucune vidéo de moins d'une minute trouvée.\n\nSi tu viens "
                   "d'ajouter des vidéos, relance un scan pour calculer les durées.");
// Written into the status line before a request, to tell whether the view was reloaded.
const QString kStatusMark = QStringLiteral("(avant)");

// The processes this one started that still run (zombies included), read from /proc.
QList<qint64> child_processes()
{
    // Asks the kernel instead of the program's own counter, so a child started by a library counts
    // too. A directory without a readable stat file, or a process that ended after the listing,
    // fails to open and is skipped.
    QList<qint64> children;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold spaces, so after its closing bracket.
        const QByteArray line = stat.readAll();
        // For "42 (a b) S 7 1", the last closing bracket is at index 7, so the cut starts at index
        // 9 and leaves "S 7 1". Split on spaces, entry 0 is the state and entry 1, "7", is the
        // parent's id. Searching from the end matters because a name may itself contain a bracket.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self.toLatin1()) {
            children << entry.toLongLong();
        }
    }
    return children;
}

// A file that cannot be opened reads as empty text. The tests poll this while the opener script
// may not have written its log yet, so a missing file has to count as "not there yet" and not as
// an error.
QString read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The fixture supplies the library, the browser window behind w() and the recorded dialogs; the
// tests drive the window and then look at four places: the boxes shown, the player windows opened,
// the rows in the database and the status line. The fixture is a private base, so its helpers stay
// internal to the tests and QObject remains the one public base that Qt Test works with.
class TestPlayDispatch : public QObject, private test::MainWindowFixture {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the first test, then init and cleanup around each
    // data row. Rows therefore start from a library set up anew by start_library and cannot lean
    // on what an earlier row left behind.
    void initTestCase();
    void init();
    void cleanup();

    void refused_requests_data();
    void refused_requests();
    void plays_in_a_fullscreen_player_data();
    void plays_in_a_fullscreen_player();
    void every_request_opens_a_new_player();
    void opened_player_hides_its_controls_until_the_mouse_moves();
    void playlist_follows_the_view_data();
    void playlist_follows_the_view();
    void desktop_opener_data();
    void desktop_opener();
    void shorts_opening_data();
    void shorts_opening();
    void closing_the_browser_leaves_its_players_alone();
    void view_follows_the_first_frame_and_closed_windows_go();
    void failed_play_count_after_opening_goes_to_the_status_line_data();
    void failed_play_count_after_opening_goes_to_the_status_line();
    void spare_player_is_handed_out_and_replaced();
    void quick_plays_open_their_own_files_data();
    void quick_plays_open_their_own_files();
    void closing_the_browser_drops_its_spare();
    void a_player_closed_while_it_plays_goes_once_let_go();
    void the_program_ends_with_its_last_window();
    void spare_waits_for_the_first_paint();

private:
    // Must be called before the request that launches the opener, since it works by changing PATH
    // for this process. The change lasts until cleanup puts the saved value back.
    void use_opener(bool present);
    // The spare is built SPARE_DELAY_MS after the browser's first paint or a close: a test
    // that waits for it gives it a shorter wait.
    void hurry_spare() { test::players(w())->spare_timer()->setInterval(200); }

    // Kept as raw bytes so that cleanup restores exactly what the environment held, with no
    // conversion to text and back.
    QByteArray original_path;
    QString opener_dir;
    QString no_opener_dir;
    QString opener_log;
};

void TestPlayDispatch::initTestCase()
{
    // From here on message boxes end up in the fixture's recorder. The tests read them from
    // dialogs.boxes, where both the number of boxes and their order of appearance can be checked.
    DialogService::set_instance(&dialogs);
    original_path = qgetenv("PATH");

    // A stand-in desktop opener: it records how many arguments it got and what they were.
    const QString root = test::sandbox_root();
    // Two directories, one holding the script and one left empty, let use_opener switch between a
    // desktop with an opener and one without, merely by choosing which of them PATH names.
    opener_dir = root + QStringLiteral("/opener-bin");
    no_opener_dir = root + QStringLiteral("/empty-bin");
    opener_log = root + QStringLiteral("/opener.log");
    QVERIFY(QDir().mkpath(opener_dir));
    QVERIFY(QDir().mkpath(no_opener_dir));
    QFile script(opener_dir + QStringLiteral("/xdg-open"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // For one argument "/a b.mp4" the script appends "1:/a b.mp4". The count comes first because
    // "$*" joins arguments with spaces: a path split at its space would give the same text but a
    // leading 2. QString::arg replaces %1 and leaves %s for printf, and the single quotes around
    // the log path let it contain spaces.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#:$*\" >> '%1'\n").arg(opener_log).toUtf8());
    script.close();
    // Without the execute permission a search along PATH would pass over the script, and the rows
    // that expect an opener would behave like those without one.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestPlayDispatch::init()
{
    // The script appends to its log, and the tests compare the log's whole content with a single
    // line. A line left by the previous row would break that comparison, and it would also break
    // the check that no log exists.
    QFile::remove(opener_log);
    start_library();
}

void TestPlayDispatch::cleanup()
{
    // Qt Test runs this after a failed row as well, so a test that returns early from a failing
    // check still gets its library closed and PATH restored before the next one.
    close_library();
    qputenv("PATH", original_path);
}

void TestPlayDispatch::use_opener(bool present)
{
    // The first match along PATH wins, so placing the script's directory in front hides a real
    // opener on the machine. In the other case this value is replaced just below by the empty
    // directory alone.
    qputenv("PATH", QFile::encodeName(present ? opener_dir : no_opener_dir) + ':' + original_path);
    if (!present) {
        // Nothing of that name may be reachable through the rest of PATH either.
        qputenv("PATH", QFile::encodeName(no_opener_dir));
    }
}

// Requests that must not open anything: the box they show, what happens to the selection
// and whether the view is rebuilt.
void TestPlayDispatch::refused_requests_data()
{
    // "op" chooses how the request is made, and "target" and the two selection columns name videos
    // by key, which the test turns into ids. An empty "kind" means that no box may appear.
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("selected_before");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reloads");
    QTest::addColumn<QString>("selected_after");

    // Two different things look alike in these rows: the variable none is an empty text, used for
    // "no target" or "no box", while the quoted word "none" in the selection columns means that no
    // video is selected.
    const QString none;
    // clang-format off
    // A refused play drops the selection before the reload: the grid then selects its first
    // card ("Absent") rather than keeping "Visible".
    QTest::newRow("play protected") << "play" << "protected" << "visible"
        << "warning" << "Protégé" << kProtectedPlayText << true << "absent";
    // A missing file is refused before the selection or the view is touched, unlike the protected
    // case above, so "visible" stays selected and the status mark survives.
    QTest::newRow("play missing file") << "play" << "absent" << "visible"
        << "warning" << "Lecture" << "Le fichier vidéo est introuvable." << false << "visible";
    // An id that matches no row is dropped without a box: there is no title or path to report on,
    // and the request must leave the window as it was.
    QTest::newRow("play unknown id") << "play" << "unknown" << "visible"
        << none << none << none << false << "visible";
    // With no id given, the request falls back on the selection. Having none is answered with an
    // information box, since the user only has to pick something, while the refusals above are
    // warnings.
    QTest::newRow("play selection, nothing selected") << "play_selected" << none << "none"
        << "information" << "Lecture" << "Sélectionne une vidéo." << false << "none";
    // A protected video that is selected counts as no selection here: the user gets the same hint
    // as with nothing selected, not the protection warning, and the selected id itself is kept.
    QTest::newRow("play selection, protected selected") << "play_selected" << none << "protected"
        << "information" << "Lecture" << "Sélectionne une vidéo." << false << "protected";
    // The external request only warns: selection and view stay.
    QTest::newRow("external protected") << "external" << "protected" << "visible"
        << "warning" << "Protégé" << "Cette vidéo est protégée." << false << "visible";
    QTest::newRow("external missing file") << "external" << "absent" << "visible"
        << "warning" << "Lecteur externe" << "Le fichier vidéo est introuvable." << false << "visible";
    // The external action words its empty-selection hint like the player's but under its own box
    // title, so the two requests must keep separate titles.
    QTest::newRow("external selection, nothing selected") << "external_selected" << none << "none"
        << "information" << "Lecteur externe" << "Sélectionne une vidéo." << false << "none";
    // Asking for the folder with nothing selected is the one selection-based request in this table
    // that stays silent.
    QTest::newRow("folder, nothing selected") << "folder" << none << "none"
        << none << none << none << false << "none";
    // clang-format on
}

void TestPlayDispatch::refused_requests()
{
    QFETCH(QString, op);
    QFETCH(QString, target);
    QFETCH(QString, selected_before);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, reloads);
    QFETCH(QString, selected_after);

    // The protected video's file exists: protection is checked before the file.
    const QString clip = clip_copy(Clip::Mp4_5s, QStringLiteral("secret/secret.mp4"));
    // The entries are evaluated from left to right, so "absent" is inserted first and "visible"
    // second. No file is given for these two, and 9999 is an id that none of the three inserted
    // videos has.
    const QHash<QString, qint64> ids{
        {"absent", add({{"title", "Absent"}, {"media_type", "Film"}, {"duration", 600}})},
        {"visible", add({{"title", "Visible"}, {"media_type", "Film"}, {"duration", 600}})},
        {"protected", add({{"title", "Secret"}, {"path", clip}, {"media_type", "Film"}, {"duration", 5}})},
        {"unknown", 9999},
    };
    // Set before the browser opens, so that its first load already sees the flag. The comparison
    // of the displayed ids below relies on it: the protected video must be left out of the list.
    library->db().execute(QStringLiteral("UPDATE videos SET protected=1 WHERE id=?"), {ids["protected"]});
    open_browser();
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    // This is a precondition, not the point of the test. "Absent" has to be the first card,
    // because the protected play is expected to end with the first card selected, which must
    // differ from the "visible" selected before.
    QCOMPARE(w().current_display_ids(), (QList<qint64>{ids["absent"], ids["visible"]}));
    if (selected_before == QLatin1String("none")) {
        w().set_selected_video_id(std::nullopt);
    } else {
        w().set_selected_video_id(ids[selected_before]);
    }
    // A reload writes its own text into this line, so finding the mark unchanged at the end shows
    // that the view was not reloaded. It has to be set after the first load has finished, or that
    // load would wipe it.
    test::side_bar(w())->status()->setText(kStatusMark);
    // Compared again at the end, to catch a launch of an external program that opened no window
    // and showed no box.
    const quint64 children_before = orvela_subprocess_started_count();

    if (op == QLatin1String("play")) {
        w().play_video_by_id(ids[target]);
    } else if (op == QLatin1String("play_selected")) {
        w().play_video_by_id();
    } else if (op == QLatin1String("external")) {
        // Emitting the page's signal enters the program where a card's own request would, so the
        // connection to the window is tested along with the handler.
        emit test::video_grid(w())->page()->external_requested(ids[target]);
    } else if (op == QLatin1String("external_selected")) {
        test::operation_action(w(), "ExternalAction")->trigger();
    } else {
        emit test::side_bar(w())->folder_requested();
    }
    // A reload may still be under way when the request returns. Waiting first makes sure that its
    // effects on the status line and the selection are in place before they are compared.
    QVERIFY(test::wait_for_view(w()));

    if (kind.isEmpty()) {
        QVERIFY(dialogs.boxes.isEmpty());
    } else {
        // The size is checked before first() is used, because first() requires a non-empty list
        // and QCOMPARE leaves the function on failure. It also rules out a second box for the same
        // refusal.
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().kind, kind);
        QCOMPARE(dialogs.boxes.first().title, title);
        QCOMPARE(dialogs.boxes.first().text, text);
    }
    QCOMPARE(test::side_bar(w())->status()->text() != kStatusMark, reloads);
    if (selected_after == QLatin1String("none")) {
        QVERIFY(!w().selected_video_id().has_value());
    } else {
        QCOMPARE(w().selected_video_id(), std::optional<qint64>(ids[selected_after]));
    }
    QVERIFY(test::player_windows(w()).isEmpty());
    QCOMPARE(orvela_subprocess_started_count(), children_before);
    // Both sums cover the whole table, so a count given to the wrong video would show too.
    // COUNT(last_opened) skips NULL values, so 0 means that no row carries an opening date.
    QCOMPARE(library->db().query_value(QStringLiteral("SELECT SUM(play_count) FROM videos")).toInt(), 0);
    QCOMPARE(library->db().query_value(QStringLiteral("SELECT COUNT(last_opened) FROM videos")).toInt(), 0);
}

void TestPlayDispatch::plays_in_a_fullscreen_player_data()
{
    QTest::addColumn<QString>("op");
    // Held as a QVariant so that a row can store SQL NULL, which a QString column could not tell
    // apart from an empty title.
    QTest::addColumn<QVariant>("stored_title");
    QTest::addColumn<bool>("from_zero");
    QTest::addColumn<QString>("expected_title");
    QTest::addColumn<QString>("expected_status");

    const QVariant film = QStringLiteral("Mon film");
    // The file is "Une soirée d'été.mp4": without a title the player shows its name
    // without the extension.
    const QString stem = QStringLiteral("Une soirée d'été");
    // clang-format off
    QTest::newRow("by id") << "play" << film << false << "Mon film" << "Lecture : Mon film";
    // The flag must reach both the player, as start_from_zero, and the status line, which has a
    // different wording for a play from the beginning.
    QTest::newRow("by id from the start") << "play_from_zero" << film << true << "Mon film"
                                          << "Lecture depuis le début : Mon film";
    QTest::newRow("empty title") << "play" << QVariant(QString()) << false << stem << "Lecture : " + stem;
    QTest::newRow("null title") << "play" << QVariant() << false << stem << "Lecture : " + stem;
    QTest::newRow("selection") << "play_selected" << film << false << "Mon film" << "Lecture : Mon film";
    // A click on the preview is expected to start from zero, while a play of the selected card
    // uses the default. Swapping the two would change where the video starts without any error.
    QTest::newRow("hero preview click") << "hero" << film << true << "Mon film"
                                        << "Lecture depuis le début : Mon film";
    // Here the selection is cleared before the click. The preview still shows the video, so the
    // click has to play what the preview holds and must not ask the user to select something.
    QTest::newRow("hero preview click, nothing selected") << "hero_last_preview" << film << true << "Mon film"
                                                          << "Lecture depuis le début : Mon film";
    // The library holds a single video in this test, so whatever way the pick is made, its result
    // is known.
    QTest::newRow("surprise pick") << "surprise" << film << false << "Mon film" << "Lecture : Mon film";
    // clang-format on
}

void TestPlayDispatch::plays_in_a_fullscreen_player()
{
    QFETCH(QString, op);
    QFETCH(QVariant, stored_title);
    QFETCH(bool, from_zero);
    QFETCH(QString, expected_title);
    QFETCH(QString, expected_status);

    const QString path = clip_copy(Clip::Mp4_5s, QStringLiteral("soirée/Une soirée d'été.mp4"));
    const qint64 id = add({{"path", path}, {"title", stored_title}, {"media_type", "Film"}, {"duration", 5}});
    open_browser();
    test::select_video(w(), id);
    // Checked up front because the hero rows depend on it: the click carries no id, so the preview
    // must already be on this video for the right one to play.
    QCOMPARE(w().hero_preview_current_id(), std::optional<qint64>(id));

    if (op == QLatin1String("play")) {
        w().play_video_by_id(id);
    } else if (op == QLatin1String("play_from_zero")) {
        w().play_video_by_id(id, true);
    } else if (op == QLatin1String("play_selected")) {
        w().play_video_by_id();
    } else if (op == QLatin1String("hero")) {
        emit test::hero_panel(w())->preview_pressed();
    } else if (op == QLatin1String("hero_last_preview")) {
        w().set_selected_video_id(std::nullopt);
        emit test::hero_panel(w())->preview_pressed();
    } else {
        test::operation_action(w(), "SurpriseAction")->trigger();
    }

    // value(0) gives an empty entry for an empty list, so the message can be built even when there
    // is no box. With first() an empty list would break the precondition of that call.
    QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.value(0).text));
    QCOMPARE(test::player_windows(w()).size(), 1);
    auto* player = qobject_cast<OrvelaVideoPlayer*>(test::player_windows(w()).first().data());
    QVERIFY(player);
    QVERIFY(player->isVisible());
    QVERIFY(player->isFullScreen());
    // The player stands on its own as a parentless window, in contrast to the Shorts window, which
    // has the browser as its parent. That fits its staying on screen when the browser is closed.
    QVERIFY(!player->parentWidget());
    QCOMPARE(player->video_id(), std::optional<qint64>(id));
    QCOMPARE(player->path(), path);
    QCOMPARE(player->start_from_zero(), from_zero);
    QCOMPARE(player->title_text(), expected_title);
    QCOMPARE(player->windowTitle(), QStringLiteral("ORVELA Player • ") + expected_title);

    // The count and the date are read without any wait, so they have to be written by the time the
    // request returns, not when the picture appears.
    QCOMPARE(column(id, QStringLiteral("play_count")).toInt(), 1);
    QVERIFY(!column(id, QStringLiteral("last_opened")).isNull());
    QCOMPARE(w().selected_video_id(), std::optional<qint64>(id));
    QCOMPARE(test::side_bar(w())->status()->text(), expected_status);

    // Loading the media is asynchronous, hence the polling. A playing state alone could be
    // reported for a pipeline that is stuck, so the position must also move past zero.
    QTRY_COMPARE_WITH_TIMEOUT(player->player()->playbackState(), QMediaPlayer::PlayingState, kMediaTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() > 0, kMediaTimeoutMs);
}

void TestPlayDispatch::every_request_opens_a_new_player()
{
    const QString path = clip_copy(Clip::Mp4_5s, QStringLiteral("deux/deux fois.mp4"));
    const qint64 id = add({{"path", path}, {"title", "Deux fois"}, {"duration", 5}});
    open_browser();

    w().play_video_by_id(id);
    // The same id a second time, with no event loop run by the test in between. It must give a
    // second window and a second count, not bring the first window back to the front.
    w().play_video_by_id(id);

    QCOMPARE(test::player_windows(w()).size(), 2);
    QVERIFY(test::player_windows(w()).at(0) != test::player_windows(w()).at(1));
    // as_const keeps the loop from detaching the shared list. Its entries are QPointers, which
    // turn null once their window is deleted.
    for (const QPointer<QWidget>& window : std::as_const(test::player_windows(w()))) {
        auto* player = qobject_cast<OrvelaVideoPlayer*>(window.data());
        QVERIFY(player);
        QVERIFY(player->isVisible());
        QCOMPARE(player->video_id(), std::optional<qint64>(id));
    }
    QCOMPARE(column(id, QStringLiteral("play_count")).toInt(), 2);
}

// A player opened from the browser is full screen like one the user switched there: the bars
// go after a while without activity and a mouse move brings them back.
void TestPlayDispatch::opened_player_hides_its_controls_until_the_mouse_moves()
{
    const QString path = clip_copy(Clip::Mp4_5s, QStringLiteral("barres/barres.mp4"));
    const qint64 id = add({{"path", path}, {"title", "Barres"}, {"duration", 5}});
    open_browser();

    w().play_video_by_id(id);
    QCOMPARE(test::player_windows(w()).size(), 1);
    auto* player = qobject_cast<OrvelaVideoPlayer*>(test::player_windows(w()).first().data());
    QVERIFY(player);
    QVERIFY(player->isFullScreen());
    // The countdown must be running already, although no mouse event has been sent. If it were
    // started just by a move, a player opened and left alone would keep its bars on screen.
    QVERIFY(player->hide_controls_timer()->isActive());
    // Hidden once the count ends, shortened from its 2.2 s.
    player->hide_controls_timer()->setInterval(150);
    QTRY_VERIFY_WITH_TIMEOUT(!player->controls_frame()->isVisible(), kMediaTimeoutMs);
    QVERIFY(!player->player_topbar()->isVisible());
    QCOMPARE(player->cursor().shape(), Qt::BlankCursor);

    // sendEvent delivers the event before it returns, so the checks below need no wait. It does
    // not take ownership either, which is why the event can live on the stack; postEvent would
    // need one from the heap.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 40), QPointF(40, 40), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(player->video(), &move);
    QVERIFY(player->controls_frame()->isVisible());
    QVERIFY(player->player_topbar()->isVisible());
    QCOMPARE(player->cursor().shape(), Qt::ArrowCursor);
}

// The playlist is what the browser shows: the home view's cards (or the grid of a search
// made from it), else the section query with its look-ahead row.
void TestPlayDispatch::playlist_follows_the_view_data()
{
    // "from_display" tells which source the playlist must match: the ids on screen, or the section
    // query read afresh. "fillers" is the number of extra videos added beside the one that is
    // played.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("fillers");
    QTest::addColumn<bool>("from_display");

    QTest::newRow("home dashboard") << "smart" << QString() << 6 << true;
    // The 70 fillers exceed the page of 60, so a look-ahead row would be possible here. The row
    // shows that a search made from home still takes its playlist from the displayed cards and
    // leaves that extra row out.
    QTest::newRow("search from home") << "smart" << QStringLiteral("Film") << 70 << true;
    QTest::newRow("grid section, with the look-ahead row") << "all" << QString() << 70 << false;
}

void TestPlayDispatch::playlist_follows_the_view()
{
    QFETCH(QString, filter);
    QFETCH(QString, search);
    QFETCH(int, fillers);
    QFETCH(bool, from_display);

    const QString path = clip_copy(Clip::Mp4_5s, QStringLiteral("liste/liste.mp4"));
    const qint64 id =
        add({{"path", path}, {"title", "A comme liste"}, {"media_type", "Film"}, {"duration", 5}});
    // One transaction around the inserts spares SQLite a commit for each of up to 70 rows.
    library->db().exec(QStringLiteral("BEGIN"));
    for (int i = 1; i <= fillers; ++i) {
        // The number is padded to three digits, so 7 becomes "Film 007". Without the zeros "Film
        // 10" would sort before "Film 2" as text. The play counts run through 1, 2, 0 and so give
        // the rows differing values.
        add({{"title", QStringLiteral("Film %1").arg(i, 3, 10, QLatin1Char('0'))},
             {"media_type", "Film"},
             {"duration", 600},
             {"play_count", i % 3}});
    }
    library->db().exec(QStringLiteral("COMMIT"));
    open_browser();
    // The home rows keep the filter the browser opened with; only the section row has to switch
    // and wait for the new view.
    if (filter != QLatin1String("smart")) {
        w().set_filter(filter);
        QVERIFY(test::wait_for_view(w()));
    }
    // The smallest page, so that the look-ahead row exists without hundreds of cards.
    BrowseState state = test::browse_state(w());
    // With 70 fillers and the played video the section has 71 matches. The grid shows 60 of them,
    // and the query returns 61, the last being the look-ahead row that tells whether more follow.
    state.display_limit = 60;
    w().set_browse_state(state);
    if (!search.isEmpty()) {
        // Changing the text starts the delayed reload. Its timer is stopped so that the explicit
        // load below is the one that applies the search; a later reload could otherwise change the
        // view between the checks.
        test::top_bar(w())->search()->setText(search);
        test::search_reload_timer(w())->stop();
    }
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    QVERIFY(!w().current_display_ids().isEmpty());

    // Taken before the play, because a play changes the count and leads to a reload. The expected
    // ids have to describe the view at the moment of the request.
    const QList<qint64> shown = w().current_display_ids();
    const QList<qint64> expected =
        from_display
            ? shown
            : test::ids_of(read_section_rows(w().conn(), test::browse_state(w()), w().selected_video_id()));
    if (!from_display) {
        // The playlist is one longer than the grid and begins with the same ids in the same order.
        // The first check ensures that the look-ahead row really exists, without which the row
        // would test nothing special.
        QCOMPARE(expected.size(), shown.size() + 1);
        QCOMPARE(expected.mid(0, shown.size()), shown);
    }
    QCOMPARE(w().current_playlist_ids(), expected);

    w().play_video_by_id(id);
    QCOMPARE(test::player_windows(w()).size(), 1);
    auto* player = qobject_cast<OrvelaVideoPlayer*>(test::player_windows(w()).first().data());
    QVERIFY(player);
    QCOMPARE(player->playlist_ids(), expected);
    // A played video missing from the list gives indexOf -1, which max turns into 0, so the player
    // starts at the head of the list. For a video found at position 4 the index is simply 4.
    QCOMPARE(player->playlist_index(), int(std::max<qsizetype>(0, expected.indexOf(id))));
}

void TestPlayDispatch::desktop_opener_data()
{
    // "plays" is the count expected afterwards. It also decides whether an opening date must be
    // present, so the two cannot be set apart by a row.
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("opener");
    QTest::addColumn<bool>("opens_folder");
    QTest::addColumn<int>("plays");
    QTest::addColumn<QString>("box_text_start");
    QTest::addColumn<QString>("status");

    const QString none;
    const QString opened = QStringLiteral("Ouvert avec le lecteur externe.");
    // clang-format off
    QTest::newRow("file") << "file" << true << false << 1 << none << opened;
    QTest::newRow("file of the selection") << "file_selected" << true << false << 1 << none << opened;
    // Opening a folder is not a play: the count stays at 0 and the status line keeps its mark,
    // even though the opener was launched successfully.
    QTest::newRow("folder") << "folder" << true << true << 0 << none << kStatusMark;
    // A launch that fails must not be counted. The expected text is just the start of the message,
    // since what follows the colon is the reason for the failure.
    QTest::newRow("file, no opener") << "file" << false << false << 0
                                     << "Impossible d'ouvrir la vidéo : " << kStatusMark;
    // A folder that cannot be handed over is told, as a file is.
    QTest::newRow("folder, no opener") << "folder" << false << true << 0
                                       << "Impossible d'ouvrir le dossier : " << kStatusMark;
    // clang-format on
}

void TestPlayDispatch::desktop_opener()
{
    QFETCH(QString, op);
    QFETCH(bool, opener);
    QFETCH(bool, opens_folder);
    QFETCH(int, plays);
    QFETCH(QString, box_text_start);
    QFETCH(QString, status);

    // Spaces and accents: the path must reach the opener as one argument, unchanged.
    const QString path = clip_copy(Clip::Mp4_5s, QStringLiteral("Mon dossier/Été 1999.mp4"));
    // A second video that is not involved in the request. Its count is checked at the end, to show
    // that the play was booked on the requested row and not on its neighbour.
    const qint64 other = add({{"title", "Autre"}, {"duration", 600}});
    const qint64 id = add({{"path", path}, {"title", "Été 1999"}, {"duration", 5}});
    open_browser();
    test::select_video(w(), id);
    test::side_bar(w())->status()->setText(kStatusMark);
    // Called last before the request, so setting up the library and the window still happens with
    // the normal PATH.
    use_opener(opener);

    if (op == QLatin1String("file")) {
        emit test::video_grid(w())->page()->external_requested(id);
    } else if (op == QLatin1String("file_selected")) {
        test::operation_action(w(), "ExternalAction")->trigger();
    } else {
        emit test::side_bar(w())->folder_requested();
    }
    QVERIFY(test::wait_for_view(w()));

    if (box_text_start.isEmpty()) {
        QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.value(0).text));
    } else {
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().kind, QStringLiteral("warning"));
        // The folder and the video use different box titles, so the title shows which of the two
        // requests reported the failure.
        QCOMPARE(dialogs.boxes.first().title, op == QLatin1String("folder")
                                                  ? QStringLiteral("Ouvrir dossier")
                                                  : QStringLiteral("Lecteur externe"));
        QVERIFY2(dialogs.boxes.first().text.startsWith(box_text_start),
                 qPrintable(dialogs.boxes.first().text));
    }
    // The opener is a separate process that writes its log in its own time, hence the polling.
    // Comparing the whole content with one line proves a single launch with a single argument; for
    // the folder it must be the directory, without the file name.
    if (opener) {
        const QString handed = opens_folder ? QFileInfo(path).absolutePath() : path;
        QTRY_COMPARE_WITH_TIMEOUT(read_file(opener_log), QStringLiteral("1:%1\n").arg(handed),
                                  kMediaTimeoutMs);
    } else {
        QVERIFY(!QFile::exists(opener_log));
    }
    // The two columns have to move together: one play with a date, or no play and still NULL.
    QCOMPARE(column(id, QStringLiteral("play_count")).toInt(), plays);
    QCOMPARE(column(id, QStringLiteral("last_opened")).isNull(), plays == 0);
    QCOMPARE(column(other, QStringLiteral("play_count")).toInt(), 0);
    QCOMPARE(test::side_bar(w())->status()->text(), status);
    // The desktop's player leaves the selection where it was; no window of ours opens.
    QCOMPARE(w().selected_video_id(), std::optional<qint64>(id));
    QVERIFY(test::player_windows(w()).isEmpty());
}

void TestPlayDispatch::shorts_opening_data()
{
    QTest::addColumn<bool>("shorts_in_library");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("start");

    // The order ignores case. Sorted by character code, "beta court" would come last, since
    // lower-case letters follow upper-case ones. This fixes both the list and the short that comes
    // first.
    const QStringList all{"Alpha court", "beta court", "Zeta court"};
    const QString none;
    // clang-format off
    QTest::newRow("no short in the library") << false << none << "selected" << none << QStringList() << none;
    // The library does hold shorts here; it is the search text that leaves none. The Shorts window
    // therefore has to respect the search field even when opened from the action.
    QTest::newRow("no short matches the search") << true << "introuvable" << "selected" << none << QStringList() << none;
    QTest::newRow("nothing selected") << true << none << "selected" << none << all << "Alpha court";
    QTest::newRow("selected short") << true << none << "selected" << "beta court" << all << "beta court";
    // The limit is strict: 60 s is not under a minute, so the video is missing from the list. As
    // the selection cannot be used as a starting point, the window begins with the first short.
    QTest::newRow("selected video of exactly 60 s") << true << none << "selected" << "Pile une minute" << all
                                                    << "Alpha court";
    QTest::newRow("card") << true << none << "card" << "Zeta court" << all << "Zeta court";
    // The search decides what is in the list, even against an explicitly requested card. "Zeta
    // court" does not match "beta", so the list has one entry and starts there.
    QTest::newRow("card outside the search") << true << "beta" << "card" << "Zeta court"
                                             << QStringList{"beta court"} << "beta court";
    // clang-format on
}

void TestPlayDispatch::shorts_opening()
{
    QFETCH(bool, shorts_in_library);
    QFETCH(QString, search);
    QFETCH(QString, op);
    QFETCH(QString, from);
    QFETCH(QStringList, rows);
    QFETCH(QString, start);

    QHash<QString, qint64> ids;
    if (shorts_in_library) {
        // Inserted out of title order: the window takes them by title.
        const QList<QPair<QString, int>> shorts{{"Zeta court", 45}, {"beta court", 30}, {"Alpha court", 20}};
        for (const auto& [title, seconds] : shorts) {
            ids.insert(title, add({{"title", title}, {"duration", seconds}}));
        }
    }
    // From here on come the videos that must stay out: one exactly at the limit, one far above it,
    // one whose duration is unknown, and one that is short enough at 10 s but protected. If the
    // filter missed one of them, its title would turn up in the compared list.
    ids.insert("Pile une minute", add({{"title", "Pile une minute"}, {"duration", 60}}));
    add({{"title", "Long métrage"}, {"duration", 5400}});
    add({{"title", "Sans durée"}, {"duration", QVariant()}});
    add({{"title", "Secret court"}, {"duration", 10}, {"protected", 1}});
    open_browser();
    if (!search.isEmpty()) {
        test::top_bar(w())->search()->setText(search);
        test::search_reload_timer(w())->stop();
    }
    if (op == QLatin1String("card")) {
        w().open_shorts_mode_by_id(ids.value(from));
    } else {
        // The browser may have selected a card by itself after loading. Clearing that first makes
        // "nothing selected" true, and gives the other rows a known state from which to select.
        w().set_selected_video_id(std::nullopt);
        if (!from.isEmpty()) {
            test::select_video(w(), ids.value(from));
            QCOMPARE(w().selected_video_id(), std::optional<qint64>(ids.value(from)));
        }
        test::operation_action(w(), "ShortsAction")->trigger();
    }

    // An empty list must lead to the box alone. The function returns here because the remaining
    // checks read the Shorts window, which must not exist in this case.
    if (rows.isEmpty()) {
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes.first().kind, QStringLiteral("information"));
        QCOMPARE(dialogs.boxes.first().title, QStringLiteral("Shorts"));
        QCOMPARE(dialogs.boxes.first().text, kNoShortText);
        QVERIFY(test::player_windows(w()).isEmpty());
        return;
    }
    QVERIFY(dialogs.boxes.isEmpty());
    QCOMPARE(test::player_windows(w()).size(), 1);
    auto* shorts = qobject_cast<OrvelaShortsPlayer*>(test::player_windows(w()).first().data());
    QVERIFY(shorts);
    QCOMPARE(test::titles_of(shorts->rows()), rows);
    QCOMPARE(shorts->current_row().title(), start);
    QVERIFY(shorts->isVisible());
    QVERIFY(shorts->isWindow());
    QVERIFY(!shorts->isFullScreen());
    // The browser is the parent, yet the Shorts window is a window of its own and not a panel
    // inside it. It also opens in normal size, where the video player goes to full screen.
    QCOMPARE(shorts->parentWidget(), &w());
}

// Closing the browser closes its connection: its players save their last position first,
// and nothing they do afterwards reaches the library.
void TestPlayDispatch::closing_the_browser_leaves_its_players_alone()
{
    // The 70 s clip leaves room for the checks: the 5 s one could reach its end before they are
    // through, and the player is required to be still playing after the close.
    const QString long_path = clip_copy(Clip::Mp4_70s, QStringLiteral("long/long.mp4"));
    const QString short_path = clip_copy(Clip::Mp4_5s, QStringLiteral("court/court.mp4"));
    const qint64 long_id = add({{"path", long_path}, {"title", "Long"}, {"duration", 70}});
    const qint64 short_id = add({{"path", short_path}, {"title", "Court"}, {"duration", 5}});
    open_browser();

    w().play_video_by_id(long_id);
    w().open_shorts_mode_by_id(short_id);
    QCOMPARE(test::player_windows(w()).size(), 2);
    QPointer<OrvelaVideoPlayer> player =
        qobject_cast<OrvelaVideoPlayer*>(test::player_windows(w()).at(0).data());
    QPointer<OrvelaShortsPlayer> shorts =
        qobject_cast<OrvelaShortsPlayer*>(test::player_windows(w()).at(1).data());
    QVERIFY(player && shorts);
    // The position must be past 1500 ms because the saved progress, in seconds, is later required
    // to be at least 1.0. While a start position is pending, the current position is not yet the
    // one to be saved, so that has to be settled as well.
    QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() > 1500 && !player->start_position_pending(),
                             kMediaTimeoutMs);
    // Taken before the close as the reference for the end of the test, where switching to another
    // video must not have added a play.
    const int long_plays = column(long_id, QStringLiteral("play_count")).toInt();
    const int short_plays = column(short_id, QStringLiteral("play_count")).toInt();

    QVERIFY(w().close());
    // The browser's connection is closed here, but the test keeps its own through the fixture's
    // library, which is how it can still read and write rows below.
    QVERIFY(!w().conn().is_open());
    QVERIFY(test::library(w()) == nullptr);
    QVERIFY(player && shorts);
    // Open players are not closed with the browser: they play on.
    QVERIFY(player->isVisible());
    QVERIFY(!player->media_released());
    QVERIFY(shorts->isVisible());
    QCOMPARE(player->player()->playbackState(), QMediaPlayer::PlayingState);
    // The position so far went in while the connection was still open.
    QVERIFY(column(long_id, QStringLiteral("progress_position")).toDouble() >= 1.0);

    // Whatever the windows do now stays away from the closed connection.
    library->db().execute(QStringLiteral("UPDATE videos SET progress_position=12.5 WHERE id=?"), {long_id});
    // The 12.5 just written serves as a marker: the clip's real position would overwrite it if a
    // save got through. The calls cover the three moments at which a player might write, which are
    // an explicit save, a change of video and the close.
    player->save_progress();
    player->next_video();
    player->close();
    shorts->next_short();
    shorts->close();
    QCOMPARE(column(long_id, QStringLiteral("progress_position")).toDouble(), 12.5);
    QCOMPARE(column(long_id, QStringLiteral("play_count")).toInt(), long_plays);
    QCOMPARE(column(short_id, QStringLiteral("play_count")).toInt(), short_plays);

    // Destroys the browser window. By now both players have been closed as well, so neither may
    // remain; the QPointers turn null by themselves when their windows are deleted.
    window.reset();
    QVERIFY(!player);
    QVERIFY(!shorts);
}

// The player is on screen before the view is rebuilt; the rebuild waits for its first
// picture. Closed player and Shorts windows are deleted, and the hero preview holds still
// while a fullscreen player covers the browser.
void TestPlayDispatch::view_follows_the_first_frame_and_closed_windows_go()
{
    const QString path = clip_copy(Clip::Mp4_70s, QStringLiteral("long/long.mp4"));
    const qint64 id = add({{"path", path}, {"title", "Long"}, {"duration", 70}});
    add({{"path", clip_copy(Clip::Mp4_5s, QStringLiteral("court/court.mp4"))},
         {"title", "Court"},
         {"duration", 5}});
    open_browser();
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    // Reads the count from the rows the page holds, not from the database, so it changes only when
    // the view has been rebuilt. A missing card gives -1, which keeps it from passing for a count
    // of 0.
    const auto shown_plays = [this, id]() -> qint64 {
        for (const VideoRow& row : test::page_rows(w())) {
            if (row.id() == id) {
                return row.integer(QStringLiteral("play_count"));
            }
        }
        return -1;
    };
    QCOMPARE(shown_plays(), 0);

    bool framed = false;
    w().play_video_by_id(id);
    QPointer<OrvelaVideoPlayer> player =
        qobject_cast<OrvelaVideoPlayer*>(test::player_windows(w()).value(0).data());
    QVERIFY(player);
    QVERIFY(player->isVisible());
    // Remembers whether a valid picture has arrived. Frames without content are ignored and a
    // later one cannot reset the flag, so it stays true once set.
    connect(player->video_sink(), &QVideoSink::videoFrameChanged, this,
            [&framed](const QVideoFrame& frame) { framed = framed || frame.isValid(); });
    // Counted, but the cards are those of before: the rebuild comes after the first picture.
    QCOMPARE(column(id, QStringLiteral("play_count")).toInt(), 1);
    QCOMPARE(shown_plays(), 0);
    // As soon as the view shows the new count, a frame must already have been seen. Together with
    // the check on framed below this proves the order, first the picture and then the rebuild.
    QTRY_COMPARE_WITH_TIMEOUT(shown_plays(), 1, kMediaTimeoutMs);
    QVERIFY(framed);
    QCOMPARE(test::side_bar(w())->status()->text(), QStringLiteral("Lecture : Long"));
    QCOMPARE(w().selected_video_id(), std::optional<qint64>(id));

    // Behind the fullscreen player the preview waits; it plays on once the player is gone.
    QTRY_VERIFY_WITH_TIMEOUT(test::hero_panel(w())->paused(), kMediaTimeoutMs);
    QVERIFY(test::hero_panel(w())->hero_preview_player()->playbackState() != QMediaPlayer::PlayingState);
    // The close only begins the end of the window. Its deletion follows later, so the test waits
    // for the pointer to become null before it looks at the preview again.
    QVERIFY(player->close());
    QTRY_VERIFY_WITH_TIMEOUT(!player, kMediaTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!test::hero_panel(w())->paused(), kMediaTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(test::hero_panel(w())->hero_preview_player()->playbackState(),
                              QMediaPlayer::PlayingState, kMediaTimeoutMs);

    // Minimised, the same.
    w().showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(test::hero_panel(w())->paused(), kMediaTimeoutMs);
    QVERIFY(test::hero_panel(w())->hero_preview_player()->playbackState() != QMediaPlayer::PlayingState);
    w().showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(!test::hero_panel(w())->paused(), kMediaTimeoutMs);

    w().open_shorts_mode_by_id();
    QPointer<OrvelaShortsPlayer> shorts =
        qobject_cast<OrvelaShortsPlayer*>(test::player_windows(w()).last().data());
    QVERIFY(shorts);
    QVERIFY(shorts->close());
    QTRY_VERIFY_WITH_TIMEOUT(!shorts, kMediaTimeoutMs);
    // The list keeps an entry for each window opened, with a null pointer once that window is
    // gone. Both windows of this test are deleted by now, yet the size is 2, so it must not be
    // read as the number of open players.
    QCOMPARE(test::player_windows(w()).size(), 2);
}

void TestPlayDispatch::failed_play_count_after_opening_goes_to_the_status_line_data()
{
    QTest::addColumn<bool>("external");
    QTest::newRow("built-in player") << false;
    QTest::newRow("desktop opener") << true;
}

// Once a player has opened, a library that refuses the play count must not report a failed
// opening: the video plays (or the desktop has it), and the status line says what was lost.
void TestPlayDispatch::failed_play_count_after_opening_goes_to_the_status_line()
{
    QFETCH(bool, external);

    const QString path = clip_copy(Clip::Mp4_5s, QStringLiteral("compteur/compteur.mp4"));
    const qint64 id = add({{"path", path}, {"title", "Compteur"}, {"duration", 5}});
    open_browser();
    use_opener(true);
    // The trigger aborts updates that set play_count and leaves other statements alone, so the
    // failure hits just the counting. It is created once the browser is open, so the start is not
    // affected.
    library->db().execute(QStringLiteral("CREATE TRIGGER no_count BEFORE UPDATE OF play_count ON videos "
                                         "BEGIN SELECT RAISE(ABORT, 'disque plein'); END"));

    if (external) {
        emit test::video_grid(w())->page()->external_requested(id);
    } else {
        w().play_video_by_id(id);
    }
    QVERIFY(test::wait_for_view(w()));

    QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.value(0).title));
    // The failed count must not undo the opening: the built-in player stays, and for the desktop
    // opener there is no window of the program's own in the first place.
    QCOMPARE(test::player_windows(w()).size(), external ? 0 : 1);
    if (external) {
        QTRY_COMPARE_WITH_TIMEOUT(read_file(opener_log), QStringLiteral("1:%1\n").arg(path), kMediaTimeoutMs);
    } else {
        QVERIFY(test::player_windows(w()).first()->isVisible());
    }
    const QString status = test::side_bar(w())->status()->text();
    // Start and end are checked separately: the line has to report the successful opening first
    // and then append what was lost, instead of replacing one with the other.
    QVERIFY2(status.startsWith(external ? QStringLiteral("Ouvert avec le lecteur externe.")
                                        : QStringLiteral("Lecture : Compteur")),
             qPrintable(status));
    // Said in French; SQLite's text (here the trigger's) stays in the log.
    QVERIFY2(status.endsWith(QStringLiteral(" · lecture non comptée : erreur de la base de données")),
             qPrintable(status));
    QCOMPARE(column(id, QStringLiteral("play_count")).toInt(), 0);
    QCOMPARE(w().selected_video_id(), std::optional<qint64>(id));
}

// The browser builds a hidden player ahead of the first play: the play hands out that very
// window, on the right file, as fresh as one built for it; once it closes, another is built.
void TestPlayDispatch::spare_player_is_handed_out_and_replaced()
{
    const QString first = clip_copy(Clip::Mp4_5s, QStringLiteral("réserve/premier.mp4"));
    const QString second = clip_copy(Clip::Mkv_TwoAudio, QStringLiteral("réserve/second.mkv"));
    const qint64 first_id = add({{"path", first}, {"title", "Premier"}, {"duration", 5}});
    const qint64 second_id = add({{"path", second}, {"title", "Second"}, {"duration", 6}});
    open_browser();
    PlayerWindows* players = test::players(w());
    // Has to come before the wait for the spare, which would otherwise last for the full normal
    // delay.
    hurry_spare();

    QTRY_VERIFY_WITH_TIMEOUT(players->spare(), kMediaTimeoutMs);
    // A QPointer, since the test later has to notice that this very window was deleted after its
    // close.
    QPointer<OrvelaVideoPlayer> spare = players->spare();
    QVERIFY(!spare->isVisible());
    QVERIFY(!spare->is_opened());
    QVERIFY(!spare->parentWidget());
    QVERIFY(test::player_windows(w()).isEmpty());
    // Kept past the audio chooser's first listing: a window with nothing open lists nothing
    // (its listing belongs to the file it opens).
    QElapsedTimer kept;
    kept.start();
    // The condition is polled and not slept through, because polling runs the event loop and gives
    // the chooser's timer the chance to fire. The extra 300 ms are a margin beyond the moment of
    // the first listing.
    QTRY_VERIFY_WITH_TIMEOUT(kept.elapsed() > AudioTrackChooser::FIRST_LISTING_MS + 300, kMediaTimeoutMs);

    w().play_video_by_id(first_id);
    QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.value(0).text));
    QCOMPARE(test::player_windows(w()).size(), 1);
    // The addresses are compared: the window handed out has to be the prepared one itself, not a
    // new one with the same content. From then on it counts as a player, so the spare slot must be
    // empty.
    QCOMPARE(test::player_windows(w()).first().data(), static_cast<QWidget*>(spare.data()));
    QVERIFY(!players->spare());
    QVERIFY(spare->is_opened());
    QVERIFY(spare->isVisible());
    QVERIFY(spare->isFullScreen());
    QCOMPARE(spare->video_id(), std::optional<qint64>(first_id));
    QCOMPARE(spare->path(), first);
    QCOMPARE(spare->title_text(), QStringLiteral("Premier"));
    QCOMPARE(spare->windowTitle(), QStringLiteral("ORVELA Player • Premier"));
    QCOMPARE(spare->title_label()->text(), QStringLiteral("Premier"));
    QCOMPARE(spare->playlist_ids(), w().current_display_ids());
    // The single placeholder entry shows that no listing took place while the window was waiting.
    // A list left over from that time would be shown for a file it does not belong to.
    QCOMPARE(spare->audio_combo()->count(), 1);
    QCOMPARE(spare->audio_combo()->itemText(0), QStringLiteral("Détection..."));
    QCOMPARE(column(first_id, QStringLiteral("play_count")).toInt(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(spare->player()->playbackState(), QMediaPlayer::PlayingState, kMediaTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(spare->player()->position() > 0, kMediaTimeoutMs);
    // Its first listing comes with its file.
    QTRY_COMPARE_WITH_TIMEOUT(spare->audio_combo()->itemText(0), QStringLiteral("Piste 1"), kMediaTimeoutMs);
    // None is built while a player is open.
    QVERIFY(!players->spare());

    // Closing the last open player is what allows the next spare to be built, so the old window
    // must go first and the new one is waited for afterwards.
    spare->close();
    QTRY_VERIFY_WITH_TIMEOUT(!spare, kMediaTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(players->spare(), kMediaTimeoutMs);
    QPointer<OrvelaVideoPlayer> next = players->spare();
    QVERIFY(!next->isVisible());
    w().play_video_by_id(second_id);
    // The first entry still counts although its window has been deleted, which is why the new
    // player is found with last().
    QCOMPARE(test::player_windows(w()).size(), 2);
    QCOMPARE(test::player_windows(w()).last().data(), static_cast<QWidget*>(next.data()));
    QCOMPARE(next->video_id(), std::optional<qint64>(second_id));
    QCOMPARE(next->path(), second);
    // The second file has two audio tracks and the first gave one, so a count of 2 shows that the
    // replacement lists the tracks of its own file.
    QTRY_COMPARE_WITH_TIMEOUT(next->audio_combo()->count(), 2, kMediaTimeoutMs);
}

// Two plays in a row: the first takes the spare, the second builds its own window; each
// plays the file asked for.
void TestPlayDispatch::quick_plays_open_their_own_files_data()
{
    QTest::addColumn<bool>("spare_first");
    QTest::newRow("spare built") << true;
    QTest::newRow("right after showing") << false;
}

void TestPlayDispatch::quick_plays_open_their_own_files()
{
    QFETCH(bool, spare_first);
    const QString first = clip_copy(Clip::Mp4_5s, QStringLiteral("vite/un.mp4"));
    const QString second = clip_copy(Clip::Mp4_NoAudio, QStringLiteral("vite/deux.mp4"));
    const qint64 first_id = add({{"path", first}, {"title", "Un"}, {"duration", 5}});
    const qint64 second_id = add({{"path", second}, {"title", "Deux"}, {"duration", 4}});
    open_browser();
    if (spare_first) {
        hurry_spare();
        QTRY_VERIFY_WITH_TIMEOUT(test::players(w())->spare(), kMediaTimeoutMs);
    }
    // Without the wait no spare exists yet, and the pointer is null. The check below makes sure
    // that the row really tests the case its name states.
    QPointer<OrvelaVideoPlayer> spare = test::players(w())->spare();
    QCOMPARE(bool(spare), spare_first);

    // The calls follow each other directly, so the second cannot count on a replacement for the
    // spare that the first one took.
    w().play_video_by_id(first_id);
    w().play_video_by_id(second_id);

    QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.value(0).text));
    QCOMPARE(test::player_windows(w()).size(), 2);
    if (spare_first) {
        QCOMPARE(test::player_windows(w()).first().data(), static_cast<QWidget*>(spare.data()));
    }
    const QList<QString> paths{first, second};
    const QList<qint64> ids{first_id, second_id};
    for (int i = 0; i < 2; ++i) {
        auto* player = qobject_cast<OrvelaVideoPlayer*>(test::player_windows(w()).at(i).data());
        QVERIFY(player);
        QVERIFY(player->isVisible());
        QCOMPARE(player->video_id(), std::optional<qint64>(ids.at(i)));
        QCOMPARE(player->path(), paths.at(i));
        QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() > 0, kMediaTimeoutMs);
        // The path above is what the player was told, while this is what the media backend
        // actually has loaded. Checking both catches a window that shows one file and plays
        // another.
        QCOMPARE(player->player()->source(), QUrl::fromLocalFile(paths.at(i)));
    }
    QVERIFY(test::player_windows(w()).at(0) != test::player_windows(w()).at(1));
    QVERIFY(!test::players(w())->spare());
}

// Closed while it plays, a player is held still within the close, its position goes in as at
// any close, and its window is deleted once its media is let go, not before.
void TestPlayDispatch::a_player_closed_while_it_plays_goes_once_let_go()
{
    const QString path = clip_copy(Clip::Mp4_70s, QStringLiteral("long/long.mp4"));
    const qint64 id = add({{"path", path}, {"title", "Long"}, {"duration", 70}});
    open_browser();
    w().play_video_by_id(id);
    QPointer<OrvelaVideoPlayer> player =
        qobject_cast<OrvelaVideoPlayer*>(test::player_windows(w()).value(0).data());
    QVERIFY(player);
    // All three conditions must hold at once: it plays, it is far enough in for a saved position
    // of at least 1 s, and the starting position has been applied. Closing earlier would test a
    // player that is still loading.
    QTRY_VERIFY_WITH_TIMEOUT(player->player()->playbackState() == QMediaPlayer::PlayingState &&
                                 player->player()->position() > 1500 && !player->start_position_pending(),
                             kMediaTimeoutMs);

    // No event loop runs between the close and the checks below, so hiding, stopping and saving
    // have to happen inside close() itself.
    QVERIFY(player->close());
    QVERIFY(!player->isVisible());
    QVERIFY(player->media_released());
    QVERIFY(player->player()->playbackState() != QMediaPlayer::PlayingState);
    QVERIFY(column(id, QStringLiteral("progress_position")).toDouble() >= 1.0);
    // Not deleted under its pipeline: it goes once the media is let go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The call above carries out deletions that were already posted. The window surviving it shows
    // that its deletion has not been requested yet, and the wait below shows that it does come.
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(!player, kMediaTimeoutMs);
    QCOMPARE(test::player_windows(w()).size(), 1);
}

// The browser, its cards painted and its preview playing, and a player playing beside it:
// once both windows are closed the program's event loop ends by itself, with both media
// let go.
void TestPlayDispatch::the_program_ends_with_its_last_window()
{
    const QString previewed = clip_copy(Clip::Mp4_70s, QStringLiteral("long/long.mp4"));
    const QString played = clip_copy(Clip::Mp4_White, QStringLiteral("white/white.mp4"));
    add({{"path", previewed}, {"title", "Long"}, {"duration", 70}});
    const qint64 played_id = add({{"path", played}, {"title", "Blanc"}, {"duration", 10}});
    open_browser();
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    w().play_video_by_id(played_id);
    QPointer<OrvelaVideoPlayer> player =
        qobject_cast<OrvelaVideoPlayer*>(test::player_windows(w()).value(0).data());
    QVERIFY(player);
    // Out of full screen: the preview plays beside it.
    player->toggle_fullscreen();
    QTRY_VERIFY_WITH_TIMEOUT(player->player()->playbackState() == QMediaPlayer::PlayingState &&
                                 player->player()->position() > 500,
                             kMediaTimeoutMs);
    // The pointer is used again after the browser has been closed. That works because closing does
    // not destroy the window: the fixture still holds it, along with the panel and its player.
    QMediaPlayer* preview = test::hero_panel(w())->hero_preview_player();
    QTRY_COMPARE_WITH_TIMEOUT(preview->playbackState(), QMediaPlayer::PlayingState, kMediaTimeoutMs);
    // Read from the player, as which video the preview has chosen is not assumed here. It must be
    // kept before the close, because the source is emptied afterwards.
    const QString previewing = preview->source().toLocalFile();
    // A check in the opposite direction, so that the final one means something: the file is known
    // to be open now, and being closed later is a real change.
    QVERIFY(test::file_is_open(previewing));

    // The closes are queued and run inside the event loop that the next call starts. Done
    // directly, both windows would be closed before that loop began, and their closing could not
    // be what ends it.
    QTimer::singleShot(0, &w(), [this, player] {
        w().close();
        player->close();
    });
    QVERIFY(test::event_loop_ends_by_itself(kMediaTimeoutMs));
    QVERIFY(preview->source().isEmpty());
    // Either outcome is fine: the player has been deleted, or it still exists but has let go of
    // its file. The checks on the open files then confirm the same from outside the program.
    QVERIFY(!player || player->player()->source().isEmpty());
    QVERIFY(!test::file_is_open(previewing));
    QVERIFY(!test::file_is_open(played));
}

// Closing the browser lets go of its spare at once: no hidden window and no process stays.
void TestPlayDispatch::closing_the_browser_drops_its_spare()
{
    add({{"path", clip_copy(Clip::Mp4_5s, QStringLiteral("fin/fin.mp4"))},
         {"title", "Fin"},
         {"duration", 5}});
    open_browser();
    hurry_spare();
    QTRY_VERIFY_WITH_TIMEOUT(test::players(w())->spare(), kMediaTimeoutMs);
    QPointer<OrvelaVideoPlayer> spare = test::players(w())->spare();

    QVERIFY(w().close());

    // Checked straight after the close, without running the event loop. A spare has nothing open
    // to wait for, so unlike a playing player it has to be gone at once.
    QVERIFY(!spare);
    QVERIFY(!test::players(w())->spare());
    QVERIFY(!test::players(w())->spare_pending());
    // Goes through the application's top-level windows, so a player that neither the pointer nor
    // the spare slot knows about would be found too.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        QVERIFY2(!qobject_cast<OrvelaVideoPlayer*>(widget), "a player window is left");
    }
    // An ended child stays in /proc as a zombie until it has been collected, and this listing
    // includes those. Polling gives the collection time to happen.
    QTRY_COMPARE_WITH_TIMEOUT(child_processes(), QList<qint64>(), kMediaTimeoutMs);
    // Nor is another built afterwards.
    QVERIFY(!test::players(w())->spare_pending());
}

// A browser that is never shown builds nothing ahead; shown, it starts once it has painted.
void TestPlayDispatch::spare_waits_for_the_first_paint()
{
    add({{"path", clip_copy(Clip::Mp4_5s, QStringLiteral("cache/cache.mp4"))},
         {"title", "Caché"},
         {"duration", 5}});
    // Builds the window without showing it, so there is no paint event yet that could start the
    // preparation.
    make_window();
    // Handles what the construction has queued, so that a spare started by a pending event would
    // show up in the two checks below.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!test::players(w())->spare_pending());
    QVERIFY(!test::players(w())->spare());

    // Must precede show(), because the first paint starts the timer and the shorter interval
    // should already apply then.
    hurry_spare();
    w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w()));
    // Accepts both states because the spare may go from pending to built between two polls;
    // waiting for the pending state alone could miss it.
    QTRY_VERIFY_WITH_TIMEOUT(test::players(w())->spare_pending() || test::players(w())->spare(),
                             kMediaTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(test::players(w())->spare(), kMediaTimeoutMs);
}

// Creates the QApplication that the widgets need and runs the slots above. The generated moc file
// is included after it because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestPlayDispatch)
#include "tst_play_dispatch.moc"
