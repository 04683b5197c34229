// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QScreen>

#include <memory>

#include <QAbstractItemView>
#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWindow>
#include <QVideoWidget>

#include "media/ui/video_canvas.h"

#include "app/app_paths.h"
#include "app/ui/app_style.h"
#include "app/ui/dialog_service.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "playback/ui/chapter_chooser.h"
#include "playback/ui/orvela_video_player.h"
#include "playback/ui/seek_bar.h"
#include "playback/ui/speed_chooser.h"
#include "playback/ui/stream_report_source.h"
#include "playback/player_host.h"
#include "support/fake_player_host.h"
#include "support/player_fixture.h"
#include "support/recording_dialog_service.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;
using test::Clip;

namespace {

// Real media work is slow on a loaded two-core machine; these bound the waits, they are
// not what is measured.
constexpr int kLoadTimeoutMs = 15000;
// Longer than the load limit, because these waits cover playing time as well as loading.
constexpr int kPlayTimeoutMs = 20000;
// The bars' hiding and the repeating save, shortened where a test waits for them to come.
constexpr int kQuickHideMs = 150;
// Stands in for the 3000 ms that builds_the_window expects of a newly opened player.
constexpr int kQuickSaveMs = 250;
// The step to the next entry after an end, shortened, and a wait long enough for it to have
// come were it to come.
constexpr int kNextVideoMs = 50;
// 2 * 50 + 150 = 250 ms, five times the delay of the step whose absence is being checked.
constexpr int kPastNextVideoMs = 2 * kNextVideoMs + 150;

// The browser window for a player, with the rows the tests need.
class TestHost : public test::FakePlayerHost {
public:
    using FakePlayerHost::FakePlayerHost;

    // Inserts a row straight into the library and returns its id, which the tests then use as a
    // playlist entry. Columns not named here keep the schema's defaults; tests that need a
    // duration, a watched flag or a media type set them afterwards with an UPDATE.
    qint64 add(const QString& path, const QString& title = QString(), double position = 0.0,
               bool is_protected = false)
    {
        db->execute(QStringLiteral("INSERT INTO videos (path, title, progress_position, protected) "
                                   "VALUES (?, ?, ?, ?)"),
                    {path, title, position, is_protected ? 1 : 0});
        return db->last_insert_id();
    }
};

// How far apart, on average, the left edges of a white shape lie on neighbouring rows of the
// picture's middle half: a frame of two woven fields of a moving shape shows its edge as
// teeth, one field's rows away from the other's; a whole picture shows a straight edge.
double edge_teeth(const QImage& picture)
{
    // Edges at 100, 112 and 100 on three rows give (12 + 12) / 2 = 12, while three edges at 100
    // give 0.
    double sum = 0.0;
    int pairs = 0;
    // -1 means that the row above had no white pixel. Such a row breaks the chain, so a distance
    // is taken only between direct neighbours.
    int previous = -1;
    // For a picture 400 rows high this covers rows 100 to 299.
    for (int y = picture.height() / 4; y < picture.height() * 3 / 4; ++y) {
        int edge = -1;
        // The scan stops at the first bright pixel from the left, which is the left edge of the
        // shape on that row.
        for (int x = 0; x < picture.width() && edge < 0; ++x) {
            if (qGray(picture.pixel(x, y)) > 128) {
                edge = x;
            }
        }
        if (edge >= 0 && previous >= 0) {
            sum += std::abs(edge - previous);
            ++pairs;
        }
        previous = edge;
    }
    // The negative value keeps "no white shape found" apart from 0.0, a perfectly straight edge;
    // without it a black picture would pass as one without combs.
    return pairs > 0 ? sum / pairs : -1.0;
}

// sendEvent delivers the event before it returns, so the caller can check the effect on the next
// line. The real pointer does not move.
void send_mouse_move(QWidget* widget)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), widget->mapToGlobal(QPointF(20, 20)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Only the press is sent, with no release after it, so whatever follows is the effect of the press
// alone.
void send_mouse_press(QWidget* widget)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), widget->mapToGlobal(QPointF(20, 20)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// The application's style sheet for the length of one test, as the program sets it.
struct AppLook {
    // A member's initialiser runs before the constructor's body, so this holds the sheet that was
    // in force before STYLE() replaced it. Setting it in the body after setStyleSheet would save
    // the wrong one.
    QString before = qApp->styleSheet();
    AppLook() { qApp->setStyleSheet(STYLE()); }
    ~AppLook() { qApp->setStyleSheet(before); }
    // A copy would put the old sheet back at its own end, while the first object was still meant
    // to be in force.
    AppLook(const AppLook&) = delete;
    AppLook& operator=(const AppLook&) = delete;
};

// Takes a QObject so that a QWindow can be the target as well as a widget. A plain QObject has no
// mapToGlobal, so the same point serves as both the local and the global position.
void send_mouse_move_to(QObject* target)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 30), QPointF(30, 30), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
}

// The seeks still wait for a seekable media and keep their order: only the moment given to
// the media before each step is shorter. An end just after a switch keeps its full guard
// unless a test asks otherwise, the real media's late report needing it.
PlaybackSession::Delays
test_delays(int changing_media_guard_ms = PlaybackSession::Delays{}.changing_media_guard_ms)
{
    // The guard's default is read from a freshly built Delays, so a change to the program's own
    // value is followed here without an edit. The other values are fixed for the tests.
    return {.opening_seek_to_zero_ms = 120,
            .switch_seek_ms = 130,
            .resume_seek_ms = 130,
            .changing_media_guard_ms = changing_media_guard_ms,
            .next_video_ms = kNextVideoMs};
}

} // namespace

// Drives the real player window with real clips against a fake host. Each test copies its clips,
// adds their rows to the library, opens a player with open() and usually waits for settled()
// before it acts, because loading and the opening seek finish later from the event loop. Results
// are read from the player's widgets, from the library's columns, from the calls recorded in
// m_calls and from the message boxes recorded in m_dialogs. Media effects are polled with a time
// limit; effects on the window or the playlist are mostly checked at once.
class TestOrvelaVideoPlayer : public QObject, private test::PlayerFixture {
    Q_OBJECT

private:
    // Declared before the player, so it is destroyed after it: members go in reverse order, and
    // the player was given a plain pointer to this host.
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<OrvelaVideoPlayer> m_player;

    // Replaces the test's player and shows the new one. The returned pointer is not owning and
    // stays valid until the next open() or cleanup(). An id of nullopt stands for a file without a
    // library row.
    OrvelaVideoPlayer* open(const QString& path, std::optional<qint64> id, const QList<qint64>& playlist,
                            bool start_from_zero = false, const QString& title = QString())
    {
        // The new window is built before the assignment destroys the previous one, so for a moment
        // both exist; tests that open several close the earlier one first.
        m_player =
            std::make_unique<OrvelaVideoPlayer>(path, title, m_host.get(), id, playlist, start_from_zero);
        m_player->show();
        return m_player.get();
    }

private slots:
    void initTestCase()
    {
        // Installed before the first player exists, so a message box is recorded in a list the
        // tests can read and no modal window stops the run.
        DialogService::set_instance(&m_dialogs);
        check_headless_playback(kPlayTimeoutMs);
        PlaybackSession::set_default_delays(test_delays());
    }

    // Runs before each test, so rows, files and recorded calls do not carry over from one test to
    // the next.
    void init()
    {
        start_fixture(QStringLiteral("player"));
        // The call record belongs to the fixture and is only shared with the host, which lets
        // destroyed_host_is_never_called read it after the host has gone.
        m_host = std::make_unique<TestHost>(m_calls);
    }

    void cleanup()
    {
        // The player goes first, while the host it was given still exists; anything it does on
        // destruction then still finds a host.
        m_player.reset();
        m_host.reset();
    }

    // The checks down to the parent widget run right after opening, before the media has loaded,
    // so they see the starting state. Those after the wait for a duration see the loaded one.
    void builds_the_window()
    {
        const QString path = copy(Clip::Mp4_5s, QStringLiteral("Le Film.mp4"));
        const qint64 id = m_host->add(path, QStringLiteral("Le Film"));
        OrvelaVideoPlayer* p = open(path, id, {id}, false, QStringLiteral("Le Film"));

        QCOMPARE(p->windowTitle(), QStringLiteral("ORVELA Player • Le Film"));
        QCOMPARE(p->title_label()->text(), QStringLiteral("Le Film"));
        // 1100 x 720 where the screen has room, and always whole on the screen.
        QVERIFY(p->width() <= 1100 && p->height() <= 720);
        // The minimum never exceeds the size the window opened with: on a screen that leaves room
        // for only 700 x 500, the minimum is 700 x 500 and not 800 x 520.
        QCOMPARE(p->minimumSize(), QSize(800, 520).boundedTo(p->size()));
        // Polled, since the window system may settle the frame's place only after show() has
        // returned.
        QTRY_VERIFY(p->screen()->availableGeometry().contains(p->frameGeometry()));
        QCOMPARE(p->player_topbar()->objectName(), QStringLiteral("TopBar"));
        QCOMPARE(p->player_topbar()->height(), 58);
        QCOMPARE(p->fullscreen_btn()->text(), QStringLiteral("Plein écran"));
        QCOMPARE(p->fullscreen_btn()->objectName(), QStringLiteral("Purple"));
        QCOMPARE(p->play_btn()->objectName(), QStringLiteral("Primary"));
        // The label uses the minus sign U+2212, so a comparison with a plain hyphen would fail.
        QCOMPARE(p->back_btn()->text(), QString(QChar(0x2212)) + QStringLiteral("10s"));
        QCOMPARE(p->forward_btn()->text(), QStringLiteral("+10s"));
        QCOMPARE(p->previous_btn()->text(), QStringLiteral("◀ Vidéo"));
        QCOMPARE(p->next_btn()->text(), QStringLiteral("Vidéo ▶"));
        // Until the tracks are known the list holds a single placeholder entry.
        QCOMPARE(p->audio_combo()->count(), 1);
        QCOMPARE(p->audio_combo()->itemText(0), QStringLiteral("Détection..."));
        QCOMPARE(p->volume_slider()->value(), 75);
        QCOMPARE(p->audio()->volume(), 0.75f);
        QVERIFY(p->continuous_check()->isChecked());
        QCOMPARE(p->continuous_check()->text(), QStringLiteral("Suivant auto"));
        // The periodic save runs from the opening, whereas the timer that hides the bars stays
        // idle until fullscreen.
        QVERIFY(p->progress_save_timer()->isActive());
        QCOMPARE(p->progress_save_timer()->interval(), 3000);
        QVERIFY(!p->hide_controls_timer()->isActive());
        QVERIFY(!p->hide_controls_timer()->isSingleShot());
        QCOMPARE(p->hide_controls_timer()->interval(), 2200);
        QVERIFY(p->parentWidget() == nullptr);

        // The bound is looser than 5000 because the length of an encoded clip need not be an exact
        // number of seconds.
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->duration() > 4000, kLoadTimeoutMs);
        QCOMPARE(p->position_slider()->minimum(), 0);
        // The slider counts in milliseconds, the player's own unit, so its values need no scaling.
        QCOMPARE(p->position_slider()->maximum(), int(p->player()->duration()));
        QTRY_COMPARE_WITH_TIMEOUT(p->play_btn()->text(), QStringLiteral("Pause"), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(p->time_label()->text().endsWith(QStringLiteral(" / 00:05")),
                                 kLoadTimeoutMs);

        // Setting the value in code takes the same path as dragging the slider: 30 of 100 becomes
        // a volume of 0.3.
        p->volume_slider()->setValue(30);
        QCOMPARE(p->audio()->volume(), 0.3f);
        p->toggle_play();
        // The button names what the next press will do: "Pause" while playing, "Lecture" while
        // paused or stopped.
        QTRY_COMPARE_WITH_TIMEOUT(p->play_btn()->text(), QStringLiteral("Lecture"), kLoadTimeoutMs);
        // The constructor does not count a play: the play dispatch does.
        QCOMPARE(m_host->column(id, QStringLiteral("play_count")).toInt(), 0);
    }

    // With an empty title the name of the file, extension included, takes its place in both the
    // label and the window title.
    void title_falls_back_to_the_file_name()
    {
        const QString path = copy(Clip::Mp4_5s, QStringLiteral("sans titre.mp4"));
        OrvelaVideoPlayer* p = open(path, std::nullopt, {});
        QCOMPARE(p->title_text(), QStringLiteral("sans titre.mp4"));
        QCOMPARE(p->windowTitle(), QStringLiteral("ORVELA Player • sans titre.mp4"));
        // An empty playlist also gives index 0, so the index alone does not say that an entry
        // exists.
        QCOMPARE(p->playlist_index(), 0);
    }

    void resumes_saved_position_data()
    {
        QTest::addColumn<double>("saved");
        QTest::addColumn<bool>("start_from_zero");
        QTest::addColumn<qint64>("expected_start");
        // The first two rows pin the limit: exactly 5 s is not enough, and a single millisecond
        // more is. Saved positions are seconds and the player's are milliseconds, so 5.001 becomes
        // 5001.
        QTest::newRow("5 s is not resumed") << 5.0 << false << qint64(0);
        QTest::newRow("5.001 s is resumed") << 5.001 << false << qint64(5001);
        QTest::newRow("half way") << 35.0 << false << qint64(35000);
        QTest::newRow("start from zero ignores it") << 35.0 << true << qint64(0);
    }

    // Opens a row with the saved position, waits for the opening seek to be over, then lets the
    // clip run on before it compares, so a position that was only reported and never reached does
    // not pass.
    void resumes_saved_position()
    {
        QFETCH(double, saved);
        QFETCH(bool, start_from_zero);
        QFETCH(qint64, expected_start);
        const QString path = copy(Clip::Mp4_70s, QStringLiteral("long.mp4"));
        const qint64 id = m_host->add(path, QStringLiteral("Long"), saved);
        OrvelaVideoPlayer* p = open(path, id, {id}, start_from_zero);

        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        // The seek really landed: playback goes on from there.
        const qint64 landed = p->player()->position();
        // Half a second of further movement shows that the clip is really playing from where it
        // landed.
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() > landed + 500, kPlayTimeoutMs);
        QVERIFY2(p->player()->position() >= expected_start,
                 qPrintable(QStringLiteral("at %1 ms").arg(p->player()->position())));
        // The margin of 4500 ms stays below 5000 on purpose of the first row: had its 5 s been
        // resumed, the position would be at least 5000 and fail the check against an expected
        // start of 0.
        QVERIFY2(p->player()->position() < expected_start + 4500,
                 qPrintable(QStringLiteral("at %1 ms").arg(p->player()->position())));
    }

    void save_waits_for_the_resume_point()
    {
        const QString path = copy(Clip::Mp4_70s, QStringLiteral("long.mp4"));
        const qint64 id = m_host->add(path, QStringLiteral("Long"), 40.0);
        OrvelaVideoPlayer* p = open(path, id, {id});
        // A known duration means the media is loaded, which is the earliest moment at which a save
        // could store a position of 0.
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->duration() > 0, kLoadTimeoutMs);
        // Loaded, still at 0:00, the resume not yet applied: a save now would erase it.
        if (p->start_position_pending()) {
            // On a fast machine the resume may already be applied here. The check runs only while
            // it is pending, so the test does not depend on winning that race.
            p->save_progress();
            QCOMPARE(m_host->column(id, QStringLiteral("progress_position")).toDouble(), 40.0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        p->save_progress();
        // After the resume the same call is allowed to write, and what it writes may only lie at
        // or beyond the old point.
        QVERIFY(m_host->column(id, QStringLiteral("progress_position")).toDouble() >= 40.0);
    }

    void saves_progress_and_watched_from_90_percent()
    {
        const QString path = copy(Clip::Mp4_70s, QStringLiteral("long.mp4"));
        const qint64 id = m_host->add(path, QStringLiteral("Long"));
        OrvelaVideoPlayer* p = open(path, id, {id});
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        // Paused, the position stays where the seek puts it, which makes the exact comparisons
        // below possible.
        p->player()->pause();
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->playbackState(), QMediaPlayer::PausedState, kLoadTimeoutMs);

        // 66.5 s of about 70 s is 95 %, above the limit of 90 % from which a video counts as
        // watched.
        p->player()->setPosition(66500);
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->position(), qint64(66500), kLoadTimeoutMs);
        p->save_progress();
        // Taken from the player and not written as 70, so the expected fraction uses the same
        // length as the save does.
        const double duration = double(p->player()->duration()) / 1000.0;
        QCOMPARE(m_host->column(id, QStringLiteral("progress_position")).toDouble(), 66.5);
        QCOMPARE(m_host->column(id, QStringLiteral("duration")).toDouble(), duration);
        QCOMPARE(m_host->column(id, QStringLiteral("progress")).toDouble(), 66.5 / duration);
        QCOMPARE(m_host->column(id, QStringLiteral("watched")).toInt(), 1);

        // 7 s is about 10 % of the clip. A save that worked the flag out afresh from the position
        // would put it back to 0.
        p->player()->setPosition(7000);
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->position(), qint64(7000), kLoadTimeoutMs);
        // The close sequence saves too, and never lowers the flag.
        p->close();
        QCOMPARE(m_host->column(id, QStringLiteral("progress_position")).toDouble(), 7.0);
        QCOMPARE(m_host->column(id, QStringLiteral("watched")).toInt(), 1);
        // The explicit save adds nothing to this count: the one load recorded belongs to closing
        // the window.
        QCOMPARE(m_calls->loads, 1);
    }

    void stop_then_timer_stores_zero()
    {
        const QString path = copy(Clip::Mp4_70s, QStringLiteral("long.mp4"));
        const qint64 id = m_host->add(path, QStringLiteral("Long"));
        OrvelaVideoPlayer* p = open(path, id, {id});
        // The save's own period, shortened: the test waits for the next save, not for 3 s.
        p->progress_save_timer()->setInterval(kQuickSaveMs);
        // Beyond 1.5 s, so that the save on the next line has something clearly different from 0
        // to store.
        QTRY_VERIFY_WITH_TIMEOUT(settled(p) && p->player()->position() > 1500, kPlayTimeoutMs);
        p->save_progress();
        // The row must first hold a real position; otherwise the 0 awaited below could simply be
        // the value the row started with.
        QVERIFY(m_host->column(id, QStringLiteral("progress_position")).toDouble() > 1.0);

        QTest::mouseClick(p->stop_btn(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(p->play_btn()->text(), QStringLiteral("Lecture"), kLoadTimeoutMs);
        // The repeating save keeps running while stopped: the next one stores 0.
        QTRY_COMPARE_WITH_TIMEOUT(m_host->column(id, QStringLiteral("progress_position")).toDouble(), 0.0,
                                  kLoadTimeoutMs);
        // The fraction follows the position back to 0, and the flag was never raised, as the clip
        // was stopped far below 90 %.
        QCOMPARE(m_host->column(id, QStringLiteral("progress")).toDouble(), 0.0);
        QCOMPARE(m_host->column(id, QStringLiteral("watched")).toInt(), 0);
    }

    // Follows one natural end through its two stages: the finished entry is marked at once, then
    // the step timer switches to the next entry of the playlist.
    void end_of_media_marks_watched_and_moves_on()
    {
        const QString first = copy(Clip::Mp4_5s, QStringLiteral("first.mp4"));
        const QString second = copy(Clip::Mp4_70s, QStringLiteral("second.mp4"));
        const qint64 a = m_host->add(first, QStringLiteral("Premier"));
        const qint64 b = m_host->add(second, QStringLiteral("Second"), 30.0);
        OrvelaVideoPlayer* p = open(first, a, {a, b});
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);

        QSignalSpy statuses(p->player(), &QMediaPlayer::mediaStatusChanged);
        // Seeks close to the end and lets the last 300 ms play, so the end is reached by playback
        // itself.
        p->player()->setPosition(p->player()->duration() - 300);
        // Reads the recorded signals and not the current status: the step follows after 50 ms, so
        // a poll of the status could miss EndOfMedia altogether.
        QTRY_VERIFY_WITH_TIMEOUT(
            statuses.contains(QVariantList{QVariant::fromValue(QMediaPlayer::EndOfMedia)}), kPlayTimeoutMs);
        // Marked at once; the next video comes a moment later.
        QCOMPARE(m_host->column(a, QStringLiteral("watched")).toInt(), 1);
        QCOMPARE(m_host->column(a, QStringLiteral("progress")).toDouble(), 1.0);
        QCOMPARE(m_host->column(a, QStringLiteral("progress_position")).toDouble(),
                 double(p->player()->duration()) / 1000.0);
        // Still the first entry here, which shows that the marking does not wait for the switch.
        QCOMPARE(p->video_id(), std::optional<qint64>(a));

        QTRY_COMPARE_WITH_TIMEOUT(p->video_id(), std::optional<qint64>(b), kLoadTimeoutMs);
        QCOMPARE(p->playlist_index(), 1);
        QCOMPARE(p->title_text(), QStringLiteral("Second"));
        QCOMPARE(p->windowTitle(), QStringLiteral("ORVELA Player • Second"));
        // Moving on through the playlist counts as a play of the new entry, unlike the opening of
        // the window.
        QCOMPARE(m_host->column(b, QStringLiteral("play_count")).toInt(), 1);
        QVERIFY(!m_host->column(b, QStringLiteral("last_opened")).isNull());
        QCOMPARE(m_host->selected_video_id, std::optional<qint64>(b));
        // A playlist step starts from 0:00 even with a saved position.
        QTRY_VERIFY_WITH_TIMEOUT(settled(p) && p->player()->position() > 500, kPlayTimeoutMs);
        // The second row has 30 s saved, so any position under 10 s proves that it was not
        // resumed.
        QVERIFY(p->player()->position() < 10000);
    }

    void end_of_media_right_after_a_switch_is_ignored()
    {
        const QString first = copy(Clip::Mp4_70s, QStringLiteral("first.mp4"));
        const QString second = copy(Clip::Mp4_5s, QStringLiteral("second.mp4"));
        const qint64 a = m_host->add(first, QStringLiteral("Premier"));
        const qint64 b = m_host->add(second, QStringLiteral("Second"));
        // A guard long enough for the seek to the end and its report to land inside it on a
        // loaded machine (two cores shared by a dozen players), short of the wait for its end.
        PlaybackSession::set_default_delays(test_delays(kLoadTimeoutMs / 3));
        // The guard above is 15000 / 3 = 5000 ms. A failed check or a skip leaves the function
        // early, and the scope guard restores the short delays in those cases too, so later tests
        // are not affected.
        const auto restore = qScopeGuard([] { PlaybackSession::set_default_delays(test_delays()); });
        OrvelaVideoPlayer* p = open(first, a, {a, b});
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        // Only the end's report is under test: the periodic save would mark the second video
        // watched on its own once it sits at its end.
        p->progress_save_timer()->stop();

        p->load_video_by_id(b, true);
        // The switch raises the flag before it returns, and an end reported while the flag is up
        // is to be ignored.
        QVERIFY(p->changing_media());
        // The seek to the end needs a seekable media, so the test waits for that while the guard
        // is already running.
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->isSeekable(), kLoadTimeoutMs);
        // When loading used up the whole guard, an end would rightly be obeyed, so the test is
        // skipped and not failed.
        if (!p->changing_media()) {
            QSKIP("the clip took longer than the guard to load; nothing to check here");
        }
        QSignalSpy statuses(p->player(), &QMediaPlayer::mediaStatusChanged);
        p->player()->setPosition(p->player()->duration());
        QTRY_VERIFY_WITH_TIMEOUT(
            statuses.contains(QVariantList{QVariant::fromValue(QMediaPlayer::EndOfMedia)}), kLoadTimeoutMs);
        // Confirms that the report arrived inside the guard. Without this check the test could
        // pass without having tried the case.
        QVERIFY(p->changing_media());
        QTRY_VERIFY_WITH_TIMEOUT(!p->changing_media(), kLoadTimeoutMs);
        // Checked after the guard has run out, so an end that was merely put off and acted on
        // later would be seen as well.
        QCOMPARE(m_host->column(b, QStringLiteral("watched")).toInt(), 0);
        QCOMPARE(p->video_id(), std::optional<qint64>(b));
        QCOMPARE(p->playlist_index(), 1);
    }

    void one_entry_playlist()
    {
        const QString path = copy(Clip::Mp4_5s, QStringLiteral("only.mp4"));
        const qint64 id = m_host->add(path, QStringLiteral("Seul"));
        OrvelaVideoPlayer* p = open(path, id, {id});
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        // Moves well into the clip, so that a reload from 0:00 can be told from a clip that simply
        // went on.
        p->player()->setPosition(2500);
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() >= 2500, kLoadTimeoutMs);

        // "Vidéo ▶" reloads the same video from 0:00.
        QTest::mouseClick(p->next_btn(), Qt::LeftButton);
        // The step from the only entry wraps onto itself, (0 + 1) % 1 = 0, and still counts as a
        // play.
        QCOMPARE(m_host->column(id, QStringLiteral("play_count")).toInt(), 1);
        QCOMPARE(p->playlist_index(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(settled(p) && !p->changing_media(), kPlayTimeoutMs);
        QVERIFY(p->player()->position() < 2500);

        // At its end nothing follows, even with "Suivant auto".
        QSignalSpy sources(p->player(), &QMediaPlayer::sourceChanged);
        p->player()->setPosition(p->player()->duration() - 200);
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->mediaStatus(), QMediaPlayer::EndOfMedia, kPlayTimeoutMs);
        QCOMPARE(m_host->column(id, QStringLiteral("watched")).toInt(), 1);
        // wait() answers only for signals that arrive during the call. A switch made just before
        // it would show in the play count on the next line.
        QVERIFY(!sources.wait(kPastNextVideoMs));
        QCOMPARE(m_host->column(id, QStringLiteral("play_count")).toInt(), 1);
    }

    void unticked_continuation_stops_at_the_end()
    {
        const QString first = copy(Clip::Mp4_5s, QStringLiteral("first.mp4"));
        const QString second = copy(Clip::Mp4_NoAudio, QStringLiteral("second.mp4"));
        const qint64 a = m_host->add(first);
        const qint64 b = m_host->add(second);
        OrvelaVideoPlayer* p = open(first, a, {a, b});
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        // Unticked before the seek, so the choice is in force by the time the end is reported.
        p->continuous_check()->setChecked(false);
        QSignalSpy sources(p->player(), &QMediaPlayer::sourceChanged);
        p->player()->setPosition(p->player()->duration() - 200);
        // With no step to follow, the status stays at EndOfMedia and can be polled directly.
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->mediaStatus(), QMediaPlayer::EndOfMedia, kPlayTimeoutMs);
        QCOMPARE(m_host->column(a, QStringLiteral("watched")).toInt(), 1);
        // Having a second entry makes this differ from the one-entry case: there is somewhere to
        // go, and only the unticked box prevents it.
        QVERIFY(!sources.wait(kPastNextVideoMs));
        QCOMPARE(p->video_id(), std::optional<qint64>(a));
    }

    void playlist_wraps_both_ways()
    {
        QList<qint64> ids;
        for (const QString& name :
             {QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")}) {
            ids << m_host->add(copy(Clip::Mp4_5s, name));
        }
        const QString outside = copy(Clip::Mp4_NoAudio, QStringLiteral("outside.mp4"));
        // The row is in the library but its id is left out of the list given to the player.
        const qint64 outside_id = m_host->add(outside);
        // A video outside the playlist starts at index 0: "Vidéo ▶" goes to the second entry.
        OrvelaVideoPlayer* p = open(outside, outside_id, ids);
        QCOMPARE(p->playlist_index(), 0);
        // The outside video counts as index 0, so the step gives 1. The first entry is reached
        // only by going back.
        p->next_video();
        QCOMPARE(p->video_id(), std::optional<qint64>(ids[1]));
        p->previous_video();
        QCOMPARE(p->video_id(), std::optional<qint64>(ids[0]));
        // From the first entry back to the last, and from the last on to the first.
        p->previous_video();
        QCOMPARE(p->video_id(), std::optional<qint64>(ids[2]));
        // Back from index 0 wraps to the last of three entries, index 2, and never to -1.
        QCOMPARE(p->playlist_index(), 2);
        p->next_video();
        QCOMPARE(p->video_id(), std::optional<qint64>(ids[0]));
        QCOMPARE(p->playlist_index(), 0);
        // Each accepted step reports its new video to the host once, in the order the steps were
        // made.
        QCOMPARE(m_calls->selected, (QList<qint64>{ids[1], ids[0], ids[2], ids[0]}));
        // The four switches followed each other without waiting for a load. Once things settle,
        // only the last one may have left its source in the player.
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        QCOMPARE(p->player()->source(), QUrl::fromLocalFile(m_host->column(ids[0], "path").toString()));
    }

    void refused_entries_keep_the_current_video()
    {
        const QString a = copy(Clip::Mp4_5s, QStringLiteral("a.mp4"));
        const qint64 id_a = m_host->add(a, QStringLiteral("A"));
        // The row names a file that is never created, so this entry is refused for being absent.
        const qint64 missing = m_host->add(m_videos + QStringLiteral("/gone.mp4"), QStringLiteral("Parti"));
        const qint64 locked =
            m_host->add(copy(Clip::Mp4_5s, QStringLiteral("p.mp4")), QStringLiteral("P"), 0.0, true);
        OrvelaVideoPlayer* p = open(a, id_a, {id_a, missing, locked});

        // The index moves before the switch is tried; the refused entry leaves A playing.
        p->next_video();
        // The index and the current video may therefore disagree for a while. Moving the index
        // first lets the next step pass a refused entry; if it stayed at 0, the same entry would
        // be tried again and again.
        QCOMPARE(p->playlist_index(), 1);
        QCOMPARE(p->video_id(), std::optional<qint64>(id_a));
        p->next_video();
        QCOMPARE(p->playlist_index(), 2);
        QCOMPARE(p->video_id(), std::optional<qint64>(id_a));
        QCOMPARE(m_host->column(locked, QStringLiteral("play_count")).toInt(), 0);
        // A refused entry must not move the selection in the browser window either.
        QVERIFY(m_calls->selected.isEmpty());

        // Inside the unlocked protected section the protected video plays.
        m_host->state.active_filter = SectionKey::Protected;
        // Both conditions are set together, the protected section being shown and being unlocked;
        // the same id that was refused above is now accepted.
        m_host->state.protected_unlocked = true;
        p->load_video_by_id(locked, true);
        QCOMPARE(p->video_id(), std::optional<qint64>(locked));
        QCOMPARE(p->playlist_index(), 2);
        // The two refusals were silent: stepping over an entry shows no message box.
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    void keyboard_data()
    {
        // The last column names an outcome, and keyboard() picks its checks by that name.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("fullscreen");
        QTest::addColumn<QString>("effect");
        QTest::newRow("Space") << int(Qt::Key_Space) << false << "toggle";
        QTest::newRow("Left at 4 s") << int(Qt::Key_Left) << false << "left";
        QTest::newRow("Right") << int(Qt::Key_Right) << false << "right";
        QTest::newRow("Down") << int(Qt::Key_Down) << false << "next";
        QTest::newRow("N") << int(Qt::Key_N) << false << "next";
        QTest::newRow("Up") << int(Qt::Key_Up) << false << "previous";
        QTest::newRow("P") << int(Qt::Key_P) << false << "previous";
        QTest::newRow("Escape in fullscreen") << int(Qt::Key_Escape) << true << "leave";
        QTest::newRow("Escape outside fullscreen") << int(Qt::Key_Escape) << false << "close";
        QTest::newRow("another key") << int(Qt::Key_F) << false << "nothing";
    }

    void keyboard()
    {
        QFETCH(int, key);
        QFETCH(bool, fullscreen);
        QFETCH(QString, effect);
        const QString path = copy(Clip::Mp4_70s, QStringLiteral("long.mp4"));
        const qint64 a = m_host->add(path, QStringLiteral("A"));
        const qint64 b = m_host->add(copy(Clip::Mp4_5s, QStringLiteral("b.mp4")), QStringLiteral("B"));
        const qint64 c = m_host->add(copy(Clip::Mp4_NoAudio, QStringLiteral("c.mp4")), QStringLiteral("C"));
        // With three entries, next from A is B and previous wraps to C. With only two, both keys
        // would lead to B and could not be told apart.
        OrvelaVideoPlayer* p = open(path, a, {a, b, c});
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        p->player()->pause();
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->playbackState(), QMediaPlayer::PausedState, kLoadTimeoutMs);
        // The set-up's own seek: one sent while the pause still settles can be dropped by the
        // media back-end on a loaded machine, so it is sent again until it holds.
        const auto at_4_s = [p] {
            if (p->player()->position() == 4000) {
                return true;
            }
            p->player()->setPosition(4000);
            return false;
        };
        // The helper answers true only when the position is exactly 4000 and otherwise sends the
        // seek again, so repeated polling is what drives it.
        QTRY_VERIFY_WITH_TIMEOUT(at_4_s(), kLoadTimeoutMs);
        if (fullscreen) {
            p->toggle_fullscreen();
            QVERIFY(p->isFullScreen());
        }

        // Sent to the window itself and not to a button, so the window's own key handling is under
        // test.
        QTest::keyClick(p, Qt::Key(key));

        if (effect == QLatin1String("toggle")) {
            QTRY_COMPARE_WITH_TIMEOUT(p->player()->playbackState(), QMediaPlayer::PlayingState,
                                      kLoadTimeoutMs);
            // The second press must undo the first, so one row covers both directions.
            QTest::keyClick(p, Qt::Key(key));
            QTRY_COMPARE_WITH_TIMEOUT(p->player()->playbackState(), QMediaPlayer::PausedState,
                                      kLoadTimeoutMs);
        } else if (effect == QLatin1String("left")) {
            // 4 s minus 10 s would be negative, so the seek stops at 0.
            QTRY_COMPARE_WITH_TIMEOUT(p->player()->position(), qint64(0), kLoadTimeoutMs);
        } else if (effect == QLatin1String("right")) {
            // 4 s plus 10 s. The clip is paused, so the position can be compared exactly.
            QTRY_COMPARE_WITH_TIMEOUT(p->player()->position(), qint64(14000), kLoadTimeoutMs);
        } else if (effect == QLatin1String("next")) {
            QCOMPARE(p->video_id(), std::optional<qint64>(b));
        } else if (effect == QLatin1String("previous")) {
            QCOMPARE(p->video_id(), std::optional<qint64>(c));
        } else if (effect == QLatin1String("close")) {
            // Closing by key has to go through the full close sequence: a window that was only
            // hidden would still hold its media.
            QTRY_VERIFY(!p->isVisible());
            QVERIFY(p->media_released());
        } else if (effect == QLatin1String("leave")) {
            // In fullscreen, Escape only leaves that mode. The window stays open with its bars and
            // pointer back and the hiding timer stopped.
            QVERIFY(!p->isFullScreen());
            QVERIFY(!p->hide_controls_timer()->isActive());
            QVERIFY(p->player_topbar()->isVisible());
            QVERIFY(p->controls_frame()->isVisible());
            QCOMPARE(p->cursor().shape(), Qt::ArrowCursor);
        } else {
            // This branch also takes any effect name not listed above, so a misspelt name in the
            // table would be checked as "nothing".
            QCOMPARE(p->video_id(), std::optional<qint64>(a));
            QCOMPARE(p->player()->position(), qint64(4000));
            QCOMPARE(p->player()->playbackState(), QMediaPlayer::PausedState);
            QVERIFY(!p->isFullScreen());
        }
    }

    void seek_buttons_right_after_opening_land()
    {
        const QString path = copy(Clip::Mp4_70s, QStringLiteral("long.mp4"));
        const qint64 id = m_host->add(path, QStringLiteral("Long"), 30.0);
        OrvelaVideoPlayer* p = open(path, id, {id});
        // Before the media can seek, "+10s" counts from the resume point about to be reached.
        QVERIFY(!p->player()->isSeekable());
        // The resume point is 30 s, so the jump should land at 40 s. Counted from the player's own
        // position, still 0, it would land at 10 s.
        QTest::mouseClick(p->forward_btn(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        const qint64 landed = p->player()->position();
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() > landed + 500, kPlayTimeoutMs);
        // The lower bound catches a jump that was lost or counted from 0; the 5 s above it leave
        // room for the playing done since.
        QVERIFY2(p->player()->position() >= 40000 && p->player()->position() < 45000,
                 qPrintable(QString::number(p->player()->position())));
    }

    // Takes the window through fullscreen and back, checking that bars, pointer and hiding timer
    // change together: hidden bars go with a blank pointer, shown bars with an arrow.
    void fullscreen_overlay_hides_and_shows()
    {
        const QString path = copy(Clip::Mp4_70s, QStringLiteral("long.mp4"));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id, {id});
        p->hide_controls_timer()->setInterval(kQuickHideMs);
        // Without mouse tracking, Qt delivers moves to a widget only while a button is held, and a
        // plain move would not bring the bars back.
        QVERIFY(p->hasMouseTracking());
        QVERIFY(p->video()->hasMouseTracking());

        // Outside fullscreen activity changes nothing and a timeout keeps the bars shown.
        send_mouse_move(p->video());
        QVERIFY(!p->hide_controls_timer()->isActive());
        // Calls directly what the timer would call, so the case outside fullscreen is checked
        // without waiting.
        p->hide_fullscreen_controls();
        QVERIFY(p->player_topbar()->isVisible());
        QVERIFY(p->controls_frame()->isVisible());

        QTest::mouseClick(p->fullscreen_btn(), Qt::LeftButton);
        QVERIFY(p->isFullScreen());
        QVERIFY(p->player_topbar()->isVisible());
        // The count starts on entering fullscreen, so the bars also go when the mouse is never
        // touched.
        QVERIFY(p->hide_controls_timer()->isActive());

        QTRY_VERIFY_WITH_TIMEOUT(!p->controls_frame()->isVisible(), kLoadTimeoutMs);
        QVERIFY(!p->player_topbar()->isVisible());
        QCOMPARE(p->cursor().shape(), Qt::BlankCursor);
        QVERIFY(p->hide_controls_timer()->isActive()); // repeating

        const auto activities = {&send_mouse_move, &send_mouse_press};
        for (auto activity : activities) {
            // Each pass starts with hidden bars, because the pass before ended by waiting for them
            // to hide. The move and the press are thus shown to work separately.
            activity(p->video());
            QVERIFY(p->controls_frame()->isVisible());
            QVERIFY(p->player_topbar()->isVisible());
            QCOMPARE(p->cursor().shape(), Qt::ArrowCursor);
            QTRY_VERIFY_WITH_TIMEOUT(!p->controls_frame()->isVisible(), kLoadTimeoutMs);
        }
        // A key delivered to the window counts too (and still does its own work).
        QTest::keyClick(p, Qt::Key_F);
        // F has no action of its own, as the row "another key" of keyboard_data states, so only
        // its being a key press brings the bars back.
        QVERIFY(p->controls_frame()->isVisible());

        p->voice_fullscreen(); // already fullscreen: nothing
        QVERIFY(p->isFullScreen());
        // The two voice calls each go one way only, so repeating one has no effect;
        // toggle_fullscreen, by contrast, changes the mode at every call.
        p->voice_exit_fullscreen();
        QVERIFY(!p->isFullScreen());
        QVERIFY(!p->hide_controls_timer()->isActive());
        QVERIFY(p->controls_frame()->isVisible());
        QCOMPARE(p->cursor().shape(), Qt::ArrowCursor);
        p->voice_exit_fullscreen(); // already normal: nothing
        QVERIFY(!p->isFullScreen());
        p->voice_fullscreen();
        QVERIFY(p->isFullScreen());
        QVERIFY(p->hide_controls_timer()->isActive());
        p->toggle_fullscreen();
        QVERIFY(!p->isFullScreen());
    }

    void fullscreen_bars_return_on_a_move_over_the_picture()
    {
        const QString path = copy(Clip::Mp4_70s, QStringLiteral("long.mp4"));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id, {id});
        // Long enough to tell a count started again from one under way, as the 2.2 s are.
        const int hide_ms = 600;
        p->hide_controls_timer()->setInterval(hide_ms);
        // The native window has to exist before its handle is used in the search below.
        QVERIFY(QTest::qWaitForWindowExposed(p));
        p->toggle_fullscreen();
        QVERIFY(p->isFullScreen());

        // The picture is a canvas the player paints itself (so that its subtitles show over
        // it): a move over it, over any child of it, or over any native window of the player
        // counts.
        QVERIFY(qobject_cast<VideoCanvas*>(p->video()));
        // The picture comes first in the list, and the last check of this test relies on that when
        // it takes surfaces.first().
        QList<QObject*> surfaces{p->video()};
        // findChildren searches the whole tree below the picture, so nested children are included.
        for (QWidget* child : p->video()->findChildren<QWidget*>()) {
            surfaces << child;
        }
        for (QWindow* window : QGuiApplication::allWindows()) {
            // Keeps the native windows lying inside the player's own and leaves out the player's
            // window itself and those of other windows.
            if (window != p->windowHandle() && p->windowHandle()->isAncestorOf(window)) {
                surfaces << window;
            }
        }

        // A move in another window of the program changes nothing.
        QWidget elsewhere;
        elsewhere.show();
        // The bars must be hidden first, or a move that wrongly brought them back could not be
        // noticed.
        QTRY_VERIFY_WITH_TIMEOUT(!p->controls_frame()->isVisible(), kLoadTimeoutMs);
        send_mouse_move_to(&elsewhere);
        QVERIFY(!p->controls_frame()->isVisible());

        for (QObject* surface : std::as_const(surfaces)) {
            // Waits for the bars to hide again before each surface, so no surface can pass on the
            // effect of the one before.
            QTRY_VERIFY_WITH_TIMEOUT(!p->controls_frame()->isVisible(), kLoadTimeoutMs);
            QCOMPARE(p->cursor().shape(), Qt::BlankCursor);
            send_mouse_move_to(surface);
            QVERIFY2(p->controls_frame()->isVisible(), surface->metaObject()->className());
            QVERIFY(p->player_topbar()->isVisible());
            QCOMPARE(p->cursor().shape(), Qt::ArrowCursor);
            // The count starts again from the move (1.5 s of the 2.2 s left, in proportion).
            QVERIFY(p->hide_controls_timer()->isActive());
            // 600 * 1500 / 2200 gives 409, so more than 409 ms of the 600 must still remain.
            QVERIFY(p->hide_controls_timer()->remainingTime() > hide_ms * 1500 / 2200);
        }

        // Back in a window, moves are no longer watched from the whole program.
        p->toggle_fullscreen();
        QVERIFY(!p->isFullScreen());
        send_mouse_move_to(surfaces.first());
        // The picture's moves counted while in fullscreen; here the same move must leave the
        // hiding timer stopped.
        QVERIFY(!p->hide_controls_timer()->isActive());
    }

    void buttons_take_their_named_looks()
    {
        // Lasts to the end of the test, when its destructor puts the previous style sheet back,
        // also after a failed check.
        const AppLook look;
        const QString path = copy(Clip::Mp4_5s, QStringLiteral("look.mp4"));
        OrvelaVideoPlayer* p = open(path, m_host->add(path), {});
        QVERIFY(QTest::qWaitForWindowExposed(p));
        QTRY_COMPARE_WITH_TIMEOUT(p->play_btn()->text(), QStringLiteral("Pause"), kLoadTimeoutMs);
        const QImage image = p->grab().toImage();
        const auto top_middle = [&](QWidget* button) {
            // Samples a single pixel 4 px below the button's top edge, halfway along it. The grab
            // covers the whole window, so the point is first mapped from the button to the window.
            return image.pixelColor(button->mapTo(p, QPoint(button->width() / 2, 4))).name();
        };
        // The two named buttons share a colour here, and the unnamed stop button has to differ,
        // which shows that the object names select the look.
        QCOMPARE(top_middle(p->play_btn()), QStringLiteral("#7a3cff"));       // Primary
        QCOMPARE(top_middle(p->fullscreen_btn()), QStringLiteral("#7a3cff")); // Purple
        QCOMPARE(top_middle(p->stop_btn()), QStringLiteral("#272727"));       // a plain button
    }

    void audio_chooser_fits_its_longest_track()
    {
        const AppLook look;
        const QString path = copy(Clip::Mkv_TwoAudio, QStringLiteral("deux pistes.mkv"));
        OrvelaVideoPlayer* p = open(path, m_host->add(path), {});
        // Waits for the full label: measured while "Détection..." was still shown, the width would
        // prove nothing about the long names.
        QTRY_COMPARE_WITH_TIMEOUT(p->audio_combo()->itemText(0),
                                  QStringLiteral("Piste 1 • Français / Français"), kLoadTimeoutMs);
        // At the size the window opens with.
        QVERIFY(QTest::qWaitForWindowExposed(p));
        // Lets a layout change caused by the new names be carried out before the widths are read.
        QCoreApplication::processEvents();

        QComboBox* combo = p->audio_combo();
        for (int i = 0; i < combo->count(); ++i) {
            // The option is filled by hand for each entry, so an entry that is not the current one
            // can be measured without selecting it.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.currentText = combo->itemText(i);
            // The edit field is what remains for text once the style has taken off its frame and
            // arrow, so comparing with the combo's full width would be too generous.
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, combo);
            const int text_width = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
            QVERIFY2(field.width() >= text_width, qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3")
                                                                 .arg(combo->itemText(i))
                                                                 .arg(text_width)
                                                                 .arg(field.width())));
        }
    }

    void audio_chooser_lists_and_switches_tracks()
    {
        const QString path = copy(Clip::Mkv_TwoAudio, QStringLiteral("deux pistes.mkv"));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id, {id});
        // The number of entries can be right before the names are, so the labels get a wait of
        // their own below.
        QTRY_COMPARE_WITH_TIMEOUT(p->audio_combo()->count(), 2, kLoadTimeoutMs);
        // Language and title, from the player or, where it gives none, from ffmpeg's report.
        QTRY_COMPARE_WITH_TIMEOUT(p->audio_combo()->itemText(0),
                                  QStringLiteral("Piste 1 • Français / Français"), kLoadTimeoutMs);
        QCOMPARE(p->audio_combo()->itemText(1), QStringLiteral("Piste 2 • Anglais / English"));
        // The label counts from 1 and the stored data from 0: "Piste 2" carries track index 1.
        QCOMPARE(p->audio_combo()->itemData(1).toInt(), 1);
        QVERIFY(p->audio_combo()->isEnabled());
        QCOMPARE(p->audio_combo()->currentIndex(), 0);

        p->audio_combo()->setCurrentIndex(1);
        // The combo changes at once, while the player takes up the new track later, hence the
        // polling.
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->activeAudioTrack(), 1, kLoadTimeoutMs);
        // Rebuilding follows the active track and never switches it.
        p->refresh_audio_tracks();
        QCOMPARE(p->audio_combo()->currentIndex(), 1);
        QCOMPARE(p->player()->activeAudioTrack(), 1);
        // The flag marks a rebuild in progress and must be down again when the rebuild returns.
        QVERIFY(!p->audio_tracks_loading());
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    void audio_choice_is_remembered_for_the_video_and_its_series()
    {
        const QString first = copy(Clip::Mkv_TwoAudio, QStringLiteral("Serie S01E01.mkv"));
        const QString second = copy(Clip::Mkv_TwoAudio, QStringLiteral("Serie S01E02.mkv"));
        const QString film = copy(Clip::Mkv_TwoAudio, QStringLiteral("Film.mkv"));
        const qint64 a = m_host->add(first);
        const qint64 b = m_host->add(second);
        const qint64 c = m_host->add(film);
        // Only the two episodes share a media type and a clean title. The film keeps its defaults,
        // and it uses the same clip, so any difference in track comes from the library and not
        // from the file.
        m_host->db->execute(QStringLiteral("UPDATE videos SET media_type = 'Série', clean_title = 'Serie' "
                                           "WHERE id IN (?, ?)"),
                            {a, b});
        OrvelaVideoPlayer* p = open(first, a, {a});
        QTRY_COMPARE_WITH_TIMEOUT(p->audio_combo()->itemText(1),
                                  QStringLiteral("Piste 2 • Anglais / English"), kLoadTimeoutMs);
        // Nothing has been chosen yet, so the clip starts on its first track; the choice below is
        // a real change.
        QCOMPARE(p->player()->activeAudioTrack(), 0);
        p->audio_combo()->setCurrentIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->activeAudioTrack(), 1, kLoadTimeoutMs);
        QVERIFY(p->close());

        // The same video again, and the next episode: in English. A film of its own is not.
        for (const auto& [id, path, track] :
             {std::tuple{a, first, 1}, std::tuple{b, second, 1}, std::tuple{c, film, 0}}) {
            // Opening the next player also destroys the previous one, which was closed at the end
            // of the pass before.
            OrvelaVideoPlayer* again = open(path, id, {id});
            QTRY_COMPARE_WITH_TIMEOUT(again->audio_combo()->count(), 2, kLoadTimeoutMs);
            // Track 0 is also where a player starts, so for the film the opening is allowed to
            // finish first; a choice wrongly carried over would have been applied by then.
            QTRY_VERIFY_WITH_TIMEOUT(settled(again), kPlayTimeoutMs);
            QTRY_COMPARE_WITH_TIMEOUT(again->player()->activeAudioTrack(), track, kLoadTimeoutMs);
            QCOMPARE(again->audio_combo()->currentIndex(), track);
            QVERIFY(again->close());
        }
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    void audio_chooser_single_and_no_track_data()
    {
        QTest::addColumn<int>("clip");
        // The clip travels through the data table as an int and is cast back to Clip by the test.
        QTest::newRow("one track") << int(Clip::Mp4_5s);
        QTest::newRow("no audio") << int(Clip::Mp4_NoAudio);
    }

    void audio_chooser_single_and_no_track()
    {
        QFETCH(int, clip);
        const QString path = copy(Clip(clip), QStringLiteral("one.mp4"));
        OrvelaVideoPlayer* p = open(path, m_host->add(path), {});
        // A file with no sound still gets an entry starting with "Piste 1", so the list is never
        // left on its placeholder.
        QTRY_VERIFY_WITH_TIMEOUT(p->audio_combo()->itemText(0).startsWith(QStringLiteral("Piste 1")),
                                 kLoadTimeoutMs);
        QCOMPARE(p->audio_combo()->count(), 1);
        // With a single entry there is nothing to choose, so the list is shown but cannot be
        // opened.
        QVERIFY(!p->audio_combo()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
    }

    void minimising_pauses()
    {
        const QString path = copy(Clip::Mp4_70s, QStringLiteral("long.mp4"));
        OrvelaVideoPlayer* p = open(path, m_host->add(path), {});
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        p->showMinimized();
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->playbackState(), QMediaPlayer::PausedState, kLoadTimeoutMs);
        QCOMPARE(p->play_btn()->text(), QStringLiteral("Lecture"));
        p->showNormal();
        // Restoring the window does not resume: playback waits for the viewer to ask for it.
        QCOMPARE(p->player()->playbackState(), QMediaPlayer::PausedState);
    }

    void closing_releases_the_media()
    {
        const QString first = copy(Clip::Mp4_5s, QStringLiteral("first.mp4"));
        const qint64 a = m_host->add(first);
        const qint64 b = m_host->add(copy(Clip::Mp4_70s, QStringLiteral("second.mp4")));
        OrvelaVideoPlayer* p = open(first, a, {a, b});
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        // Shows that the helper sees the file as open now. Without this, the later check that it
        // is not open could pass for the wrong reason.
        QVERIFY(test::file_is_open(first));

        // Closed between the end and the step to the next video: the hidden window stays quiet.
        p->player()->setPosition(p->player()->duration() - 100);
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->mediaStatus(), QMediaPlayer::EndOfMedia, kPlayTimeoutMs);
        // The end has just been reported and the step to the next video is due within 50 ms, so
        // the window closes while that step is still pending.
        QVERIFY(p->close());
        QVERIFY(!p->isVisible());
        QVERIFY(p->media_released());
        // Dropping the source is what makes the player let go of the file; stopping alone would
        // leave it loaded.
        QVERIFY(p->player()->source().isEmpty());
        QCOMPARE(p->player()->mediaStatus(), QMediaPlayer::NoMedia);
        QVERIFY(!p->progress_save_timer()->isActive());
        QVERIFY(!p->hide_controls_timer()->isActive());
        // Polled, because the back-end may close the file a little after the source has been
        // cleared.
        QTRY_VERIFY_WITH_TIMEOUT(!test::file_is_open(first), kLoadTimeoutMs);
        QCOMPARE(m_calls->loads, 1);

        QSignalSpy sources(p->player(), &QMediaPlayer::sourceChanged);
        // The spy was attached after closing, so the clearing of the source is not counted. Only a
        // late step to the second video could make this wait succeed.
        QVERIFY(!sources.wait(kPastNextVideoMs));
        QCOMPARE(p->video_id(), std::optional<qint64>(a));
        QCOMPARE(m_host->column(b, QStringLiteral("play_count")).toInt(), 0);
    }

    void closed_host_is_left_alone()
    {
        const QString path = copy(Clip::Mp4_70s, QStringLiteral("long.mp4"));
        const qint64 a = m_host->add(path);
        const qint64 b = m_host->add(copy(Clip::Mp4_5s, QStringLiteral("b.mp4")));
        OrvelaVideoPlayer* p = open(path, a, {a, b});
        // Past the first second, so a save that did get through would leave something other than 0
        // in the row.
        QTRY_VERIFY_WITH_TIMEOUT(settled(p) && p->player()->position() > 1000, kPlayTimeoutMs);

        // The browser closes first: its connection is gone.
        m_host->db->close();
        // Both calls find a host whose database is closed. The save must write nothing, and the
        // step must keep the current video.
        p->save_progress();
        p->next_video();
        QCOMPARE(p->video_id(), std::optional<qint64>(a));
        p->close();
        // An ordinary close records one load; here there is no library left to load from, so the
        // count stays at 0.
        QCOMPARE(m_calls->loads, 0);
        QVERIFY(m_calls->selected.isEmpty());

        Database check;
        // The host's connection is closed, so the stored value is read through a second one on the
        // same file.
        check.open(DB_FILE(), true);
        QCOMPARE(check.query_value(QStringLiteral("SELECT progress_position FROM videos WHERE id=?"), {a})
                     .toDouble(),
                 0.0);
    }

    void destroyed_host_is_never_called()
    {
        const QString path = copy(Clip::Mp4_70s, QStringLiteral("long.mp4"));
        const qint64 a = m_host->add(path);
        const qint64 b = m_host->add(copy(Clip::Mp4_5s, QStringLiteral("b.mp4")));
        OrvelaVideoPlayer* p = open(path, a, {a, b});
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);

        // From here on the player runs with the host destroyed; its own pointer to the host must
        // no longer be used.
        m_host.reset();
        // Taken after the host has gone, so the comparison at the end counts only what the player
        // tries afterwards.
        const int calls = m_calls->library;
        p->save_progress();
        p->next_video();
        p->restore_saved_position();
        // The end of the media is one more path that would normally write to the library, besides
        // the save, the step, the resume and the close.
        p->player()->setPosition(p->player()->duration() - 100);
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->mediaStatus(), QMediaPlayer::EndOfMedia, kPlayTimeoutMs);
        p->close();
        QCOMPARE(m_calls->library, calls);
        QCOMPARE(m_calls->loads, 0);
    }

    void common_formats_play_data()
    {
        QTest::addColumn<int>("clip");
        QTest::addColumn<QString>("name");
        QTest::newRow("AV1 in Matroska") << int(Clip::Mkv_Av1) << "av1.mkv";
        QTest::newRow("MPEG-2 in a transport stream") << int(Clip::Ts_Mpeg2) << "mpeg2.ts";
        QTest::newRow("anamorphic H.264") << int(Clip::Mkv_Anamorphic) << "wide.mkv";
    }

    void common_formats_play()
    {
        QFETCH(int, clip);
        QFETCH(QString, name);
        const QString path = copy(Clip(clip), name);
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id, {id});
        auto* canvas = qobject_cast<VideoCanvas*>(p->video());
        QVERIFY(canvas);
        // Needs both a converted picture and a moving position: sound without a picture, or a
        // first frame that freezes, would not pass.
        QTRY_VERIFY_WITH_TIMEOUT(canvas->has_picture() && p->player()->position() > 200, kPlayTimeoutMs);
        QVERIFY(p->player()->hasVideo());
        // value(0) gives an empty box when the list is empty, where first() would need an entry.
        QVERIFY2(m_dialogs.boxes.isEmpty(), qPrintable(m_dialogs.boxes.value(0).text));
        QVERIFY(p->close());
    }

    // An anamorphic file's first picture waits for its shape, ffprobe's answer: held from the
    // opening, then shown at 16:9, never squeezed to the 5:4 of its stored frames first.
    void an_anamorphic_file_waits_for_its_shape()
    {
        const QString path = copy(Clip::Mkv_Anamorphic, QStringLiteral("wide.mkv"));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id, {id});
        auto* canvas = qobject_cast<VideoCanvas*>(p->video());
        QVERIFY(canvas);
        // Checked before the event loop has run again, so ffprobe's answer cannot have been
        // handled yet.
        QVERIFY(canvas->holding());
        auto* reports = p->findChild<StreamReportSource*>();
        QVERIFY(reports);
        // Waits for the answer and the picture together, since the picture may be shown only once
        // the shape is known.
        QTRY_VERIFY_WITH_TIMEOUT(reports->report_for(path) && canvas->has_picture(), kPlayTimeoutMs);
        QVERIFY(!canvas->holding());
        // Each stored pixel is 64/45 times as wide as it is high: 5/4 * 64/45 = 16/9, the shape to
        // be shown.
        QVERIFY(qAbs(canvas->pixel_aspect() - 64.0 / 45.0) < 1e-6);
        const QRect shown = canvas->picture_rect();
        // The rectangle has whole pixels, so its ratio can only come close to 16:9; an unstretched
        // 5:4 picture, at 1.25, is far outside the tolerance.
        QVERIFY2(qAbs(double(shown.width()) / shown.height() - 16.0 / 9.0) < 0.02,
                 qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
        QVERIFY(p->close());
    }

    void interlaced_files_show_without_combs_data()
    {
        QTest::addColumn<int>("clip");
        QTest::addColumn<bool>("interlaced");
        QTest::newRow("interlaced MPEG-2") << int(Clip::Mkv_Interlaced) << true;
        // Woven frames the file calls whole are shown as they are, never softened.
        QTest::newRow("woven frames flagged progressive") << int(Clip::Mkv_Woven) << false;
    }

    // Compares what is painted with what the file says of itself: fields marked as interlaced must
    // come out with a straight edge, while woven frames marked as whole must keep their teeth.
    void interlaced_files_show_without_combs()
    {
        QFETCH(int, clip);
        QFETCH(bool, interlaced);
        const QString path = copy(Clip(clip), QStringLiteral("fields.mkv"));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id, {id});
        auto* canvas = qobject_cast<VideoCanvas*>(p->video());
        QVERIFY(canvas);
        // The field order comes with ffprobe's answer on the file.
        auto* reports = p->findChild<StreamReportSource*>();
        QVERIFY(reports);
        QTRY_VERIFY_WITH_TIMEOUT(reports->report_for(path) && canvas->has_picture(), kPlayTimeoutMs);
        // The canvas must take the flag from the file's report; in the second row the frames are
        // woven, but the report calls them whole.
        QCOMPARE(canvas->interlaced(), interlaced);
        // Two pictures converted since the file's field order was known.
        QSignalSpy pictures(canvas, &VideoCanvas::picture_changed);
        // The spy starts counting here, so pictures converted before the report was known are left
        // out.
        QTRY_VERIFY_WITH_TIMEOUT(pictures.size() >= 2, kPlayTimeoutMs);
        p->player()->pause();
        // Only the picture's own rectangle is grabbed, as any black bars around it would take up
        // part of the rows that are measured.
        const QImage shown = canvas->grab(canvas->picture_rect()).toImage();
        QVERIFY(shown.height() > 200);
        const double teeth = edge_teeth(shown);
        // -1 would also satisfy the test for a small value below, so a missing box has to be ruled
        // out first.
        QVERIFY2(teeth >= 0.0, "no white box found");
        // The fields hold the box 12 pixels of the file apart.
        const double apart = 12.0 * shown.width() / 640.0;
        // At a shown width of 640 the fields lie 12 pixels apart, so the limit for woven frames is
        // 4. Enlarging lowers the average, since repeated rows have equal edges: with each row
        // shown twice, about half the pairs differ and 12 becomes about 6.
        if (interlaced) {
            QVERIFY2(teeth < 1.5, qPrintable(QString::number(teeth)));
        } else {
            QVERIFY2(teeth > apart / 3, qPrintable(QString::number(teeth)));
        }
        QVERIFY(p->close());
    }

    void chapters_are_listed_marked_and_jumped_through()
    {
        const QString path = copy(Clip::Mkv_Chapters, QStringLiteral("chapters.mkv"));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id, {id});
        auto* chapters = p->findChild<ChapterChooser*>(QStringLiteral("Chapters"));
        QVERIFY(chapters);
        QTRY_COMPARE_WITH_TIMEOUT(chapters->chapters().size(), 3, kLoadTimeoutMs);
        QVERIFY(chapters->isVisible());
        QCOMPARE(chapters->chapters().at(1).title, QStringLiteral("La poursuite"));
        auto* bar = qobject_cast<SeekBar*>(p->position_slider());
        QVERIFY(bar);
        // The marks on the bar are the chapters' starts in milliseconds, the same unit as the
        // slider's range.
        QCOMPARE(bar->marks(), (QList<qint64>{0, 2000, 4000}));
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kPlayTimeoutMs);

        // ] and PgDn go to the next chapter's start, [ and PgUp back.
        QTest::keyClick(p, Qt::Key_BracketRight);
        // The clip is still playing, so the check accepts the whole second chapter and not one
        // exact position.
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() >= 2000 && p->player()->position() < 4000,
                                 kPlayTimeoutMs);
        QTest::keyClick(p, Qt::Key_PageDown);
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() >= 4000, kPlayTimeoutMs);
        // Paused just after the third chapter's start, so that the position does not run on before
        // the key that goes back.
        p->player()->pause();
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->playbackState(), QMediaPlayer::PausedState, kPlayTimeoutMs);
        // Just after a start, back goes to the chapter before.
        QTest::keyClick(p, Qt::Key_PageUp);
        // Back from just after 4000 goes to 2000. Had it gone to the start of the current chapter,
        // the position would have stayed at 4000.
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() >= 2000 && p->player()->position() < 2500,
                                 kPlayTimeoutMs);
        QTest::keyClick(p, Qt::Key_BracketLeft);
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() < 500, kPlayTimeoutMs);
        QVERIFY(m_dialogs.boxes.isEmpty());
        QVERIFY(p->close());
    }

    void a_file_without_chapters_hides_the_list()
    {
        const QString path = copy(Clip::Mp4_5s, QStringLiteral("plain.mp4"));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id, {id});
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kPlayTimeoutMs);
        auto* chapters = p->findChild<ChapterChooser*>(QStringLiteral("Chapters"));
        // The chooser exists in every case and is only hidden, so it has to be found before its
        // visibility means anything.
        QVERIFY(chapters);
        QVERIFY(!chapters->isVisible());
        // With no chapters a jump has no target and answers false.
        QVERIFY(!chapters->jump(1));
        QVERIFY(qobject_cast<SeekBar*>(p->position_slider())->marks().isEmpty());
        QVERIFY(p->close());
    }

    void speed_steps_show_and_reset_for_the_next_video()
    {
        const QString first = copy(Clip::Mp4_70s, QStringLiteral("long.mp4"));
        const QString second = copy(Clip::Mp4_5s, QStringLiteral("next.mp4"));
        const qint64 a = m_host->add(first);
        const qint64 b = m_host->add(second);
        OrvelaVideoPlayer* p = open(first, a, {a, b});
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kPlayTimeoutMs);
        auto* speed = p->findChild<SpeedChooser*>(QStringLiteral("Speed"));
        QVERIFY(speed);
        QCOMPARE(speed->text(), QStringLiteral("×1"));

        QTest::keyClick(p, Qt::Key_Greater);
        QTest::keyClick(p, Qt::Key_Greater);
        // Two steps up lead from 1 to 1.5. The label writes the rate with a decimal comma, in the
        // French way.
        QCOMPARE(p->player()->playbackRate(), 1.5);
        QCOMPARE(speed->text(), QStringLiteral("×1,5"));
        QVERIFY(speed->notice()->isVisible());
        QCOMPARE(speed->notice()->text(), QStringLiteral("Vitesse ×1,5"));
        // The notice goes by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!speed->notice()->isVisible(), kLoadTimeoutMs);
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(p, Qt::Key_Less);
        }
        // The two steps up averaged 0.25; six such steps down from 1.5 would reach 0, so ending at
        // 0.5 shows that the rate stops at a lower limit.
        QCOMPARE(p->player()->playbackRate(), 0.5);
        speed->set_speed(2.0);
        QCOMPARE(p->player()->playbackRate(), 2.0);

        p->next_video();
        QTRY_COMPARE_WITH_TIMEOUT(p->video_id(), std::optional<qint64>(b), kLoadTimeoutMs);
        // The rate belongs to one video: at 2 when the step is made, it is back at 1 for the next,
        // in the player and in the label alike.
        QCOMPARE(p->player()->playbackRate(), 1.0);
        QCOMPARE(speed->text(), QStringLiteral("×1"));
        QVERIFY(p->close());
    }

    void undecodable_file_shows_the_first_error_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The buffer starts without defined contents; the loop below writes all 262144 bytes
        // before any is used.
        QByteArray noise(256 * 1024, Qt::Uninitialized);
        // A fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator generator(20240611);
        for (char& byte : noise) {
            byte = char(generator.bounded(256));
        }
        QTest::newRow("random bytes") << noise;
        // A file of no bytes fails differently from one full of noise, and both must lead to the
        // same single box.
        QTest::newRow("empty file") << QByteArray();
    }

    void undecodable_file_shows_the_first_error()
    {
        QFETCH(QByteArray, content);
        const QString path = m_videos + QStringLiteral("/broken.mp4");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closed here so that the content is on disk before the player opens the file.
        file.close();
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id, {id});
        // Attached after open() has returned, so the test counts on the first error being
        // delivered later, from the event loop.
        QSignalSpy errors(p->player(), &QMediaPlayer::errorOccurred);

        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.boxes.size(), 1, kLoadTimeoutMs);
        QVERIFY(errors.size() >= 1);
        // The signal carries the error code first and its text second, hence index 1.
        const QString first_error = errors.first().at(1).toString();
        QVERIFY(!first_error.isEmpty());
        const test::RecordingDialogService::Box box = m_dialogs.boxes.first();
        QCOMPARE(box.kind, QStringLiteral("warning"));
        QCOMPARE(box.title, QStringLiteral("Lecture impossible"));
        // The detail has to be the first error's text, as that is the one nearest to the cause.
        QCOMPARE(box.text, QStringLiteral("Qt n'arrive pas à lire ce fichier avec les codecs disponibles.\n\n"
                                          "Fichier : %1\n\nDétail : %2\n\n"
                                          "Certains formats comme MKV/H.265 peuvent dépendre des codecs "
                                          "installés sur Windows.")
                               .arg(path, first_error));
        // Later generic errors add no second box; the window stays open and usable.
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->mediaStatus(), QMediaPlayer::InvalidMedia, kLoadTimeoutMs);
        // Counted again once the media is known to be invalid, when errors that followed the first
        // have had their chance to add a box.
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QVERIFY(p->isVisible());
        p->save_progress();
        // The media never gave a usable length, so a save must not store a fraction worked out
        // from it.
        QCOMPARE(m_host->column(id, QStringLiteral("progress")).toDouble(), 0.0);
        QVERIFY(p->close());
    }

    void file_deleted_while_playing()
    {
        const QString path = copy(Clip::Mp4_5s, QStringLiteral("doomed.mp4"));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id, {id});
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        // Removed only after the opening has settled, when the player already has the file open.
        QVERIFY(QFile::remove(path));
        // Plays on from what is open (or reports), but neither hangs nor crashes: its last
        // moments, to its end.
        p->player()->setPosition(p->player()->duration() - 600);
        // Either status is a proper finish; the wait fails only if playback hangs.
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->mediaStatus() == QMediaPlayer::EndOfMedia ||
                                     p->player()->mediaStatus() == QMediaPlayer::InvalidMedia,
                                 kPlayTimeoutMs);
        // The same entry again: the file is gone, the switch is refused.
        p->next_video();
        // The playlist has one entry, so the step comes back to the same id and meets the missing
        // file there.
        QCOMPARE(p->video_id(), std::optional<qint64>(id));
        QCOMPARE(m_host->column(id, QStringLiteral("play_count")).toInt(), 0);
        QVERIFY(p->close());
    }

    void playlist_of_missing_files()
    {
        QList<qint64> ids;
        for (int i = 0; i < 3; ++i) {
            // Rows without files: the names are stored in the library and nothing is written to
            // disk.
            ids << m_host->add(m_videos + QStringLiteral("/missing-%1.mp4").arg(i));
        }
        OrvelaVideoPlayer* p = open(m_videos + QStringLiteral("/missing-0.mp4"), ids[0], ids);
        // The box comes from opening the first file directly. The steps that follow are refused
        // earlier and add none.
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.boxes.size(), 1, kLoadTimeoutMs);
        QCOMPARE(m_dialogs.boxes.first().title, QStringLiteral("Lecture impossible"));
        for (int step = 1; step <= 4; ++step) {
            p->next_video();
            // Steps 1 to 4 give the indexes 1, 2, 0 and 1. Each step moves by one entry and
            // returns, so a list with no playable file cannot send the player round in a loop.
            QCOMPARE(p->playlist_index(), step % 3);
            QCOMPARE(p->video_id(), std::optional<qint64>(ids[0]));
        }
        p->previous_video();
        // The fourth step left the index at 1, so going back gives 0.
        QCOMPARE(p->playlist_index(), 0);
        QVERIFY(m_calls->selected.isEmpty());
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QVERIFY(p->close());
    }

    void saved_position_beyond_the_end()
    {
        const QString path = copy(Clip::Mp4_5s, QStringLiteral("short.mp4"));
        // 999 s in a clip of 5 s: such a point can remain when a file has been replaced by a
        // shorter one.
        const qint64 id = m_host->add(path, QStringLiteral("Court"), 999.0);
        OrvelaVideoPlayer* p = open(path, id, {id});
        // Not resumed at its end: it plays from 0:00, and its end marks it watched.
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        // A seek clamped to the clip's length would stand at about 5000, above this bound.
        QVERIFY2(p->player()->position() < 4000, qPrintable(QString::number(p->player()->position())));
        // Its last moments play to the end.
        p->player()->setPosition(p->player()->duration() - 600);
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->mediaStatus(), QMediaPlayer::EndOfMedia, kPlayTimeoutMs);
        QCOMPARE(p->player()->position(), p->player()->duration());
        QCOMPARE(m_host->column(id, QStringLiteral("watched")).toInt(), 1);
        QCOMPARE(m_host->column(id, QStringLiteral("progress")).toDouble(), 1.0);
        QVERIFY(m_dialogs.boxes.isEmpty());
        // The saved point was dropped without a seek, and the pending flag must still come down,
        // because saves wait for it.
        QVERIFY(!p->start_position_pending());
    }

    // "Lire" on a video marked watched (its point is its end) plays that video from 0:00;
    // it used to end at once, and "Suivant auto" went on to the next one.
    void watched_video_plays_again_from_the_start_data()
    {
        QTest::addColumn<double>("saved");
        QTest::addColumn<QVariant>("stored_duration");
        // The point equals the length, so resuming would end the video at once.
        QTest::newRow("marked watched: the point is its length") << 70.0 << QVariant(70.0);
        // 64 / 70 is about 0.914, above the 90 % limit although 6 s would still be left.
        QTest::newRow("past the watched threshold") << 64.0 << QVariant(70.0);
        // An empty QVariant is stored as NULL, so the limit cannot be worked out from the row.
        // With the player's own length, 70 - 61 = 9 s remain, less than 10.
        QTest::newRow("in its last 10 s, length unknown to the library") << 61.0 << QVariant();
    }

    void watched_video_plays_again_from_the_start()
    {
        QFETCH(double, saved);
        QFETCH(QVariant, stored_duration);
        const QString first = copy(Clip::Mp4_70s, QStringLiteral("vu.mp4"));
        const qint64 a = m_host->add(first, QStringLiteral("Vu"), saved);
        m_host->db->execute(QStringLiteral("UPDATE videos SET duration=?, watched=1 WHERE id=?"),
                            {stored_duration, a});
        // A second entry gives "Suivant auto" somewhere to go, so a play that ended at once would
        // show as a change of video.
        const qint64 b = m_host->add(copy(Clip::Mp4_5s, QStringLiteral("b.mp4")), QStringLiteral("B"));
        OrvelaVideoPlayer* p = open(first, a, {a, b});

        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        // The stored point stays until this play saves one.
        QCOMPARE(m_host->column(a, QStringLiteral("progress_position")).toDouble(), saved);
        const qint64 start = p->player()->position();
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() > start + 1000, kPlayTimeoutMs);
        // Every saved value in the table is above 60 s, so a position under 10 s can only come
        // from a start at the beginning.
        QVERIFY2(p->player()->position() < 10000, qPrintable(QString::number(p->player()->position())));
        QCOMPARE(p->video_id(), std::optional<qint64>(a));
        QCOMPARE(p->player()->mediaStatus(), QMediaPlayer::BufferedMedia);
        p->save_progress();
        // Now the save replaces the old point with the new, low one, while the watched flag stays
        // raised.
        QVERIFY(m_host->column(a, QStringLiteral("progress_position")).toDouble() < 10.0);
        QCOMPARE(m_host->column(a, QStringLiteral("watched")).toInt(), 1);
    }

    // In fullscreen the bars stay while the audio list is open, a choice takes effect and
    // Escape closes the list before it leaves fullscreen.
    void fullscreen_audio_list()
    {
        const AppLook look;
        const QString path = copy(Clip::Mkv_TwoAudio, QStringLiteral("deux pistes.mkv"));
        OrvelaVideoPlayer* p = open(path, m_host->add(path), {});
        QTRY_COMPARE_WITH_TIMEOUT(p->audio_combo()->count(), 2, kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        p->toggle_fullscreen();
        QVERIFY(QTest::qWaitForWindowExposed(p));

        auto* chooser = p->findChild<QComboBox*>(QStringLiteral("AudioTracks"));
        QVERIFY(chooser);
        chooser->showPopup();
        // The open list is a popup window of its own, so Qt can name it as the active popup.
        QWidget* list = QApplication::activePopupWidget();
        QVERIFY(list);
        // The count of inactivity runs out while the list is open.
        p->hide_fullscreen_controls();
        QVERIFY(p->controls_frame()->isVisible());
        QVERIFY(p->player_topbar()->isVisible());
        QVERIFY(list->isVisible());

        // Sent to the list, which has the keyboard while it is open. The window must stay in
        // fullscreen after it.
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() == nullptr, kLoadTimeoutMs);
        QVERIFY(p->isFullScreen());

        chooser->showPopup();
        QAbstractItemView* view = chooser->view();
        // The rectangle of row 1 in the view's own coordinates; the click goes to the viewport,
        // the widget that receives a view's mouse events.
        const QRect second = view->visualRect(view->model()->index(1, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->activeAudioTrack(), 1, kLoadTimeoutMs);
        QCOMPARE(chooser->currentIndex(), 1);
        QVERIFY(p->isFullScreen());
        QVERIFY(m_dialogs.boxes.isEmpty());

        // The list closed, the bars hide again.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() == nullptr, kLoadTimeoutMs);
        // The same call that left the bars alone above now hides them, so it was the open list
        // that held them.
        p->hide_fullscreen_controls();
        QVERIFY(!p->controls_frame()->isVisible());
    }

    // Beside long track names, at the window's smallest size, the volume stays usable.
    void volume_slider_keeps_its_width()
    {
        const AppLook look;
        const QString path = copy(Clip::Mkv_TwoAudio, QStringLiteral("deux pistes.mkv"));
        OrvelaVideoPlayer* p = open(path, m_host->add(path), {});
        // The smallest allowed width is where the controls compete most for room.
        p->resize(p->minimumSize());
        QVERIFY(QTest::qWaitForWindowExposed(p));
        // The long names come after the opening and widen the list, so the slider is measured once
        // they are in place.
        QTRY_COMPARE_WITH_TIMEOUT(p->audio_combo()->itemText(0),
                                  QStringLiteral("Piste 1 • Français / Français"), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(p->volume_slider()->isVisible() && p->volume_slider()->width() >= 90,
                                 kLoadTimeoutMs);
    }
};

// Creates the QApplication that widgets need and runs the private slots in the order they are
// declared, with init() and cleanup() around each. The moc file is included below because the
// Q_OBJECT class lives in this source and has no header.
QTEST_MAIN(TestOrvelaVideoPlayer)
#include "tst_orvela_video_player.moc"
