// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <memory>

#include <QAudioOutput>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMediaPlayer>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QVideoWidget>

#include "app/app_paths.h"
#include "app/ui/app_style.h"
#include "app/ui/dialog_service.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "playback/short_rows.h"
#include "playback/ui/orvela_shorts_player.h"
#include "playback/player_host.h"
#include "support/fake_player_host.h"
#include "support/play_out.h"
#include "support/player_fixture.h"
#include "support/recording_dialog_service.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;
using test::Clip;

using IdList = QList<qint64>;

namespace {

// Real media work is slow on a loaded two-core machine; these bound the waits, they are
// not what is measured.
constexpr int kLoadTimeoutMs = 15000;
// A 5 s clip played to its end, then the step to the next one.
constexpr int kToTheEndTimeoutMs = 40000;
// Long enough for a step to the next short, due CONTINUATION_DELAY_MS after an end, to have
// come were it to come.
constexpr int kPastContinuationMs = 2 * OrvelaShortsPlayer::CONTINUATION_DELAY_MS + 150;

// Stands for the browser window: a window of its own, and the Shorts window's parent.
class TestHost : public QMainWindow, public test::FakePlayerHost {
public:
    using FakePlayerHost::FakePlayerHost;

    // Writes the row straight into the table and returns its id. The default length of 5 s keeps
    // the video under the one-minute limit for shorts. The path isn't checked, so tests can add a
    // row for a file that doesn't exist.
    qint64 add(const QString& path, const QString& title, double duration = 5.0)
    {
        db->execute(QStringLiteral("INSERT INTO videos (path, title, duration) VALUES (?, ?, ?)"),
                    {path, title, duration});
        return db->last_insert_id();
    }
    // Goes through the host's own connection, so it needs that connection open. A test that closes
    // it reads the count through a second Database instead.
    int play_count(qint64 id) { return column(id, QStringLiteral("play_count")).toInt(); }
    QVariant last_opened(qint64 id) { return column(id, QStringLiteral("last_opened")); }
};

bool playing(const OrvelaShortsPlayer* p)
{
    // PlayingState alone can be reported while the media is still loading and its duration is
    // still 0. Asking for a duration too means callers can compute a position near the end
    // straight afterwards.
    return p->player()->playbackState() == QMediaPlayer::PlayingState && p->player()->duration() > 0;
}

// Once the short plays, takes it to its last moments, from where it plays on to its end.
bool play_out(OrvelaShortsPlayer* p)
{
    return test::play_out(p->player(), kLoadTimeoutMs);
}

} // namespace

// Each test runs between init() and cleanup() with a fresh host and at most one Shorts window. The
// tests act on the window through its buttons, keys and voice_ methods, then compare three things:
// what it shows, what the database holds, and what the host recorded in m_calls. Index and labels
// are compared at once after a step, while source and playback state are polled because the media
// backend changes them later.
class TestOrvelaShortsPlayer : public QObject, private test::PlayerFixture {
    Q_OBJECT

private:
    // Owns the host and, when open() is told to make the window its child, that window too,
    // through Qt's parent relation.
    std::unique_ptr<TestHost> m_host;
    // Goes null by itself when the window is destroyed, whether by cleanup() or along with its
    // parent, so it can be tested where a raw pointer would dangle.
    QPointer<OrvelaShortsPlayer> m_window;
    // The three shorts "Alpha", "Bravo" and "Charlie", in this order.
    IdList m_ids;
    // Runs parallel to m_ids: m_paths.at(i) is the file of m_ids.at(i). Videos a test adds on its
    // own are in neither list.
    QStringList m_paths;

    // Hides the fixture's copy() to fix the clip, so each test file gets the same 5 s of media
    // under its own name.
    QString copy(const QString& name) { return PlayerFixture::copy(Clip::Mp4_5s, name); }

    // Adds the three shorts, inserted out of title order.
    void add_three()
    {
        // Ids rise in the order Charlie, alpha, Bravo, so rows sorted by id would come out wrong.
        // The lower-case "alpha" also catches a case-sensitive sort, which would put "Bravo" and
        // "Charlie" before it.
        const qint64 c = m_host->add(copy(QStringLiteral("c.mp4")), QStringLiteral("Charlie"));
        const qint64 a = m_host->add(copy(QStringLiteral("a.mp4")), QStringLiteral("alpha"));
        const qint64 b = m_host->add(copy(QStringLiteral("b.mp4")), QStringLiteral("Bravo"));
        // Reordered by title, so that an index into this list equals the window's index as long as
        // no other short is in the library.
        m_ids = {a, b, c};
        m_paths = {QDir(m_videos).filePath(QStringLiteral("a.mp4")),
                   QDir(m_videos).filePath(QStringLiteral("b.mp4")),
                   QDir(m_videos).filePath(QStringLiteral("c.mp4"))};
    }

    // Opens the window the way the browser does: the library's shorts, the browser as parent.
    OrvelaShortsPlayer* open(std::optional<qint64> start_id = std::nullopt, bool as_child = true)
    {
        // The rows are fetched once, here, so a test has to add its videos before it calls open().
        const QList<VideoRow> rows = fetch_short_rows(*m_host->db, QString());
        // The host is passed twice, as the player's host and as the parent widget. Without the
        // parent the window survives the host's destruction. A second call within a test would
        // overwrite m_window, and cleanup() would then delete just the later window.
        m_window = new OrvelaShortsPlayer(rows, start_id, m_host.get(), as_child ? m_host.get() : nullptr);
        m_window->show();
        return m_window;
    }

    // Reads what the player really has loaded, which can lag behind index() after a step. Callers
    // therefore poll it when they expect a new file.
    QString source_path() const { return m_window->player()->source().toLocalFile(); }

private slots:
    void initTestCase()
    {
        // Puts the recording service in place of real dialogs, so that a message box can be
        // counted by cleanup() instead of waiting for a click.
        DialogService::set_instance(&m_dialogs);
        check_headless_playback(kLoadTimeoutMs);
    }

    void init()
    {
        // Comes before the host is built, because the host is constructed from the fixture's
        // m_calls.
        start_fixture(QStringLiteral("shorts"));
        m_host = std::make_unique<TestHost>(m_calls);
        m_ids.clear();
        m_paths.clear();
    }

    void cleanup()
    {
        // The window goes first, while its host still exists. If the host has already taken it
        // along, the pointer is null and the delete does nothing.
        delete m_window.data();
        m_host.reset();
        // Applies to all tests: one that raised a message box fails here. It stands last because a
        // failing QCOMPARE returns at once, which would skip any teardown after it.
        QCOMPARE(m_dialogs.boxes.size(), 0);
    }

    void builds_the_window()
    {
        add_three();
        OrvelaShortsPlayer* p = open(m_ids.at(1));

        QCOMPARE(p->windowTitle(), QStringLiteral("ORVELA Shorts"));
        // 520 x 860 where the screen has room (its placement is checked below).
        QCOMPARE(p->width(), 520);
        QVERIFY(p->height() <= 860);
        // boundedTo() takes the smaller value of each dimension. With a window 520 x 860 the
        // minimum is 420 x 680; on a low screen that leaves it 520 x 600, the expected minimum is
        // 420 x 600.
        QCOMPARE(p->minimumSize(), QSize(420, 680).boundedTo(p->size()));
        // A window of its own, above the browser that opened it.
        QVERIFY(p->isWindow());
        QCOMPARE(p->parentWidget(), static_cast<QWidget*>(m_host.get()));

        QCOMPARE(p->top_bar()->objectName(), QStringLiteral("TopBar"));
        QCOMPARE(p->top_bar()->height(), 58);
        QCOMPARE(p->top_bar()->layout()->contentsMargins(), QMargins(14, 8, 14, 8));
        // The cast gives null if the first item isn't a label, which the next check reports before
        // the pointer is used.
        auto* heading = qobject_cast<QLabel*>(p->top_bar()->layout()->itemAt(0)->widget());
        QVERIFY(heading);
        QCOMPARE(heading->text(), QStringLiteral("⚡ ORVELA SHORTS"));
        QCOMPARE(heading->styleSheet(), QStringLiteral("font-size:13pt; font-weight:900; color:#f1f1f1;"));
        QCOMPARE(p->counter_label()->styleSheet(), QStringLiteral("color:#aaaaaa; font-weight:700;"));
        QCOMPARE(p->video()->styleSheet(), QStringLiteral("background:#000000;"));
        QCOMPARE(
            p->bottom_frame()->styleSheet(),
            QStringLiteral("QFrame#ShortsControls { background:#181818; border-top:1px solid #2a2a2a; }"));
        QCOMPARE(p->bottom_frame()->layout()->contentsMargins(), QMargins(14, 10, 14, 12));
        QCOMPARE(p->bottom_frame()->layout()->spacing(), 8);
        QVERIFY(p->title_label()->wordWrap());
        QCOMPARE(p->title_label()->styleSheet(), QStringLiteral("font-size:12pt; font-weight:800;"));
        QCOMPARE(p->previous_btn()->text(), QStringLiteral("▲ Précédent"));
        QCOMPARE(p->play_btn()->objectName(), QStringLiteral("Primary"));
        QCOMPARE(p->next_btn()->text(), QStringLiteral("Suivant ▼"));
        QCOMPARE(p->continuous_check()->text(), QStringLiteral("Lecture continue"));
        QVERIFY(p->continuous_check()->isChecked());
        QCOMPARE(p->continuous_check()->styleSheet(), QStringLiteral("color:#f1f1f1; font-weight:700;"));
        QCOMPARE(p->fullscreen_btn()->text(), QStringLiteral("Plein écran"));
        QCOMPARE(p->fullscreen_btn()->objectName(), QStringLiteral("Purple"));
        // The keys belong to the window: no control takes the focus from it.
        QCOMPARE(p->play_btn()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(p->continuous_check()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(p->audio()->volume(), 0.75f);

        // It starts on the requested short and plays it at once.
        QCOMPARE(p->index(), 1);
        // Index, counter and title are compared without waiting: they have to be right as soon as
        // the window is open, before the media has loaded. The counter is the index plus one, so
        // index 1 of three rows reads "2/3".
        QCOMPARE(p->current_row().id(), m_ids.at(1));
        QCOMPARE(p->counter_label()->text(), QStringLiteral("2/3"));
        QCOMPARE(p->title_label()->text(), QStringLiteral("Bravo"));
        QTRY_COMPARE_WITH_TIMEOUT(source_path(), m_paths.at(1), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
        QCOMPARE(p->play_btn()->text(), QStringLiteral("Pause"));
        QCOMPARE(m_host->play_count(m_ids.at(1)), 1);
        QVERIFY(!m_host->last_opened(m_ids.at(1)).isNull());
        QCOMPARE(m_calls->selected, IdList{m_ids.at(1)});

        // Pausing goes through the method and resuming through the button, so both routes are
        // covered. The caption is polled because it follows the player's state.
        p->toggle_play();
        QTRY_COMPARE_WITH_TIMEOUT(p->play_btn()->text(), QStringLiteral("Lecture"), kLoadTimeoutMs);
        QCOMPARE(p->player()->playbackState(), QMediaPlayer::PausedState);
        p->play_btn()->click();
        QTRY_COMPARE_WITH_TIMEOUT(p->play_btn()->text(), QStringLiteral("Pause"), kLoadTimeoutMs);
    }

    void starts_on_the_requested_short_data()
    {
        QTest::addColumn<int>("start"); // index into m_ids, -1: none, 9: an id not among the rows
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << -1 << 0;
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("last") << 2 << 2;
        QTest::newRow("not among the rows") << 9 << 0;
    }

    void starts_on_the_requested_short()
    {
        QFETCH(int, start);
        QFETCH(int, expected);
        add_three();
        // A video of exactly one minute is no short: asked for, it is not found.
        const qint64 minute = m_host->add(copy(QStringLiteral("minute.mp4")), QStringLiteral("Aaa"), 60.0);
        std::optional<qint64> start_id;
        // Tested before the lookup below, since 9 is only a marker and is out of range for m_ids.
        if (start == 9) {
            start_id = minute;
        } else if (start >= 0) {
            start_id = m_ids.at(start);
        }
        OrvelaShortsPlayer* p = open(start_id);

        // The one-minute video is titled "Aaa" and would sort first if it were let in. Three rows
        // starting with "alpha" show that it was left out, and its id then falls back to index 0.
        QCOMPARE(p->rows().size(), 3);
        QCOMPARE(p->rows().at(0).title(), QStringLiteral("alpha"));
        QCOMPARE(p->index(), expected);
        QCOMPARE(p->counter_label()->text(), QStringLiteral("%1/3").arg(expected + 1));
        QTRY_COMPARE_WITH_TIMEOUT(source_path(), m_paths.at(expected), kLoadTimeoutMs);
        QCOMPARE(m_calls->selected, IdList{m_ids.at(expected)});
    }

    void steps_wrap_both_ways()
    {
        add_three();
        OrvelaShortsPlayer* p = open();
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);

        // From index 0 a step back wraps to 2, the last of the three.
        p->previous_btn()->click();
        QCOMPARE(p->index(), 2);
        // The short playing is only paused by the click: stopped within it, it would hold the
        // window while its streaming thread hands over its frame.
        QCOMPARE(p->player()->playbackState(), QMediaPlayer::PausedState);
        // Compared without polling on purpose: right after the click the old file is still loaded
        // although index and labels already show the new short. The source follows a little later.
        QCOMPARE(source_path(), m_paths.at(0));
        QCOMPARE(p->counter_label()->text(), QStringLiteral("3/3"));
        QCOMPARE(p->title_label()->text(), QStringLiteral("Charlie"));
        QTRY_COMPARE_WITH_TIMEOUT(source_path(), m_paths.at(2), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);

        p->next_btn()->click();
        QCOMPARE(p->index(), 0);
        QCOMPARE(p->counter_label()->text(), QStringLiteral("1/3"));
        QTRY_COMPARE_WITH_TIMEOUT(source_path(), m_paths.at(0), kLoadTimeoutMs);
        p->voice_next();
        QCOMPARE(p->index(), 1);
        // Two steps in a row, 1 to 0 and then 0 to 2, with no wait for a load between them. The
        // short passed over still counts as a play.
        p->voice_previous();
        p->voice_previous();
        QCOMPARE(p->index(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);

        // Every short loaded counted one play and became the browser's selection.
        const IdList order{m_ids.at(0), m_ids.at(2), m_ids.at(0), m_ids.at(1), m_ids.at(0), m_ids.at(2)};
        // The visits are index 0 on opening, 2, 0, 1, 0 and 2. That makes three plays for the
        // first short, one for the second and two for the third.
        QCOMPARE(m_calls->selected, order);
        QCOMPARE(m_host->play_count(m_ids.at(0)), 3);
        QCOMPARE(m_host->play_count(m_ids.at(1)), 1);
        QCOMPARE(m_host->play_count(m_ids.at(2)), 2);
    }

    void the_same_short_counts_again()
    {
        const qint64 id = m_host->add(copy(QStringLiteral("seul.mp4")), QStringLiteral("Seul"));
        OrvelaShortsPlayer* p = open(id);
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
        // With a single row both directions wrap back to index 0. Each step still counts as a new
        // play, so opening, next and previous give 3, and the count is in the database as soon as
        // the step returns.
        p->next_short();
        p->previous_short();
        QCOMPARE(p->index(), 0);
        QCOMPARE(p->counter_label()->text(), QStringLiteral("1/1"));
        QCOMPARE(m_host->play_count(id), 3);
        QCOMPARE(m_calls->selected, (IdList{id, id, id}));
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
    }

    void continues_after_the_end()
    {
        add_three();
        // Opens on the last row so that the automatic step has to wrap, from index 2 to 0, just as
        // a click would.
        OrvelaShortsPlayer* p = open(m_ids.at(2));
        // The last short really plays to its end, then the first one follows.
        QVERIFY(play_out(p));
        QTRY_COMPARE_WITH_TIMEOUT(p->index(), 0, kToTheEndTimeoutMs);
        QCOMPARE(p->counter_label()->text(), QStringLiteral("1/3"));
        QTRY_COMPARE_WITH_TIMEOUT(source_path(), m_paths.at(0), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
        QCOMPARE(m_host->play_count(m_ids.at(0)), 1);
        QCOMPARE(m_calls->selected, (IdList{m_ids.at(2), m_ids.at(0)}));
    }

    // A short marked watched (its point is its length) plays from 0:00, and the window stays
    // on it while it plays.
    void a_watched_short_plays_from_its_start()
    {
        add_three();
        // There is no WHERE clause, so all three shorts are marked, with a saved position of 5.0
        // on clips of 5 s. A player that resumed there would start at the end and move straight on
        // to another short.
        m_host->db->execute(
            QStringLiteral("UPDATE videos SET watched=1, progress=1.0, progress_position=5.0"));
        OrvelaShortsPlayer* p = open(m_ids.at(1));
        // Past 300 ms shows that the short is really advancing, and the check below 4000 ms that
        // it didn't start near its end.
        QTRY_VERIFY_WITH_TIMEOUT(playing(p) && p->player()->position() > 300, kLoadTimeoutMs);
        QVERIFY2(p->player()->position() < 4000, qPrintable(QString::number(p->player()->position())));
        QCOMPARE(p->index(), 1);
        QCOMPARE(p->player()->mediaStatus(), QMediaPlayer::BufferedMedia);
        // Playing from the start leaves the saved position as it was.
        QCOMPARE(m_host->column(m_ids.at(1), QStringLiteral("progress_position")).toDouble(), 5.0);
    }

    void a_single_short_loops()
    {
        const qint64 id = m_host->add(copy(QStringLiteral("boucle.mp4")), QStringLiteral("Boucle"));
        OrvelaShortsPlayer* p = open();
        QVERIFY(play_out(p));
        // The index stays 0 when a lone short follows itself, so the second play is recognised by
        // its count going from 1 to 2.
        QTRY_COMPARE_WITH_TIMEOUT(m_host->play_count(id), 2, kToTheEndTimeoutMs);
        QCOMPARE(p->index(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() > 500, kLoadTimeoutMs);
    }

    void no_continuation_when_unticked()
    {
        add_three();
        OrvelaShortsPlayer* p = open();
        p->continuous_check()->setChecked(false);
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
        // Jumps to 300 ms before the end, 4700 ms on a 5000 ms clip, and lets the clip reach its
        // end by itself. The duration has to be known by then, hence the wait above.
        p->player()->setPosition(p->player()->duration() - 300);
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->mediaStatus(), QMediaPlayer::EndOfMedia, kToTheEndTimeoutMs);

        // Made after the end, so it sees later changes of source only. The wait returns false when
        // it times out, which is the wanted result: with a 350 ms delay it lasts 2 * 350 + 150 =
        // 850 ms.
        QSignalSpy sources(p->player(), &QMediaPlayer::sourceChanged);
        QVERIFY(!sources.wait(kPastContinuationMs));
        QCOMPARE(p->index(), 0);
        QCOMPARE(p->play_btn()->text(), QStringLiteral("Lecture"));
        QCOMPARE(m_host->play_count(m_ids.at(1)), 0);
    }

    void a_step_of_the_user_cancels_the_pending_continuation()
    {
        add_three();
        OrvelaShortsPlayer* p = open();
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
        p->player()->setPosition(p->player()->duration() - 300);
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->mediaStatus(), QMediaPlayer::EndOfMedia, kToTheEndTimeoutMs);
        // Within the 350 ms: the user's own step replaces the automatic one.
        p->previous_short();
        QCOMPARE(p->index(), 2);
        // Made after the user's step, so the wait passes only if that step's own change of source
        // is already done and no other follows.
        QSignalSpy sources(p->player(), &QMediaPlayer::sourceChanged);
        QVERIFY(!sources.wait(kPastContinuationMs));
        QCOMPARE(p->index(), 2);
        // A leftover automatic step could go to index 1 from the old short, or wrap from 2 to 0.
        // The unchanged index excludes both, and this count shows that the second short wasn't
        // loaded in passing.
        QCOMPARE(m_host->play_count(m_ids.at(1)), 0);
    }

    void a_missing_short_is_shown_but_not_played()
    {
        add_three();
        // No title: the file name without its extension stands for it.
        const qint64 gone = m_host->add(m_videos + QStringLiteral("/disparu.le.film.mp4"), QString());
        OrvelaShortsPlayer* p = open(m_ids.at(2));
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
        QCOMPARE(p->rows().at(0).id(), gone); // an empty title sorts first

        // From index 3 of four rows this wraps to 0, the missing short.
        p->next_short();
        QCOMPARE(p->index(), 0);
        QCOMPARE(p->counter_label()->text(), QStringLiteral("1/4"));
        // Only the last suffix is dropped; cutting at the first dot would leave just "disparu".
        QCOMPARE(p->title_label()->text(), QStringLiteral("disparu.le.film"));
        // The previous short goes on; nothing is counted, selected or said.
        QTRY_COMPARE_WITH_TIMEOUT(source_path(), m_paths.at(2), kLoadTimeoutMs);
        QCOMPARE(p->player()->playbackState(), QMediaPlayer::PlayingState);
        QCOMPARE(m_host->play_count(gone), 0);
        QCOMPARE(m_calls->selected, IdList{m_ids.at(2)});
        QCOMPARE(m_dialogs.boxes.size(), 0);

        // The short still playing ends: the chain walks on from the missing one.
        QVERIFY(play_out(p));
        // The next step is counted from the index shown, 0, and not from the short that was
        // playing, 3. It lands on 1, which is "alpha" and so m_paths.at(0).
        QTRY_COMPARE_WITH_TIMEOUT(p->index(), 1, kToTheEndTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(source_path(), m_paths.at(0), kLoadTimeoutMs);
        QCOMPARE(m_host->play_count(m_ids.at(0)), 1);
    }

    void the_chain_stops_at_a_missing_short()
    {
        const qint64 here = m_host->add(copy(QStringLiteral("here.mp4")), QStringLiteral("A"));
        const qint64 gone = m_host->add(m_videos + QStringLiteral("/gone.mp4"), QStringLiteral("B"));
        OrvelaShortsPlayer* p = open(here);
        QVERIFY(play_out(p));
        // The window moves to the missing short but loads nothing, so no further end of media
        // arrives to trigger another step. If the chain went on, it would wrap to index 0 and
        // count a second play for the first short.
        QTRY_COMPARE_WITH_TIMEOUT(p->index(), 1, kToTheEndTimeoutMs);
        QCOMPARE(p->title_label()->text(), QStringLiteral("B"));

        QSignalSpy sources(p->player(), &QMediaPlayer::sourceChanged);
        QVERIFY(!sources.wait(kPastContinuationMs));
        QCOMPARE(p->index(), 1);
        QCOMPARE(m_host->play_count(here), 1);
        QCOMPARE(m_host->play_count(gone), 0);
    }

    void keys_data()
    {
        // Each row gives the key, whether the window is in fullscreen beforehand, and what is
        // expected afterwards. Where closes is true the test returns early, so the index and the
        // two columns on playback and fullscreen aren't read.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("fullscreen");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("still_playing");
        QTest::addColumn<bool>("fullscreen_after");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Up: previous, wrapping")
            << int(Qt::Key_Up) << false << true << 2 << true << false << false;
        QTest::newRow("Down: next") << int(Qt::Key_Down) << false << true << 1 << true << false << false;
        QTest::newRow("Space: pause") << int(Qt::Key_Space) << false << true << 0 << false << false << false;
        QTest::newRow("Escape outside fullscreen: closes")
            << int(Qt::Key_Escape) << false << true << 0 << false << false << true;
        QTest::newRow("Escape in fullscreen: leaves it first")
            << int(Qt::Key_Escape) << true << true << 0 << true << false << false;
        QTest::newRow("Down in fullscreen")
            << int(Qt::Key_Down) << true << true << 1 << true << true << false;
        QTest::newRow("another key") << int(Qt::Key_N) << false << false << 0 << true << false << false;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, fullscreen);
        QFETCH(bool, accepted);
        QFETCH(int, index);
        QFETCH(bool, still_playing);
        QFETCH(bool, fullscreen_after);
        QFETCH(bool, closes);
        add_three();
        OrvelaShortsPlayer* p = open();
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
        if (fullscreen) {
            p->toggle_fullscreen();
            QTRY_VERIFY(p->isFullScreen());
        }

        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Delivered directly and synchronously to the window, so the result doesn't depend on
        // keyboard focus, and the event on the stack can be asked right away whether it was
        // accepted.
        QCoreApplication::sendEvent(p, &press);
        QCOMPARE(press.isAccepted(), accepted);
        if (closes) {
            // Closed, its media released: nothing plays on behind the user's back.
            QTRY_VERIFY(!m_window || !m_window->isVisible());
            // Goes through m_window instead of p because the check allows for a close that
            // destroys the window as well as one that hides it.
            QVERIFY(!m_window || m_window->player()->source().isEmpty() ||
                    m_window->player()->playbackState() != QMediaPlayer::PlayingState);
            return;
        }
        QCOMPARE(p->index(), index);
        // Reduced to playing or not, so paused and stopped count alike. It is polled because a
        // step pauses the old short until the new one starts.
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->playbackState() == QMediaPlayer::PlayingState, still_playing,
                                  kLoadTimeoutMs);
        QTRY_COMPARE(p->isFullScreen(), fullscreen_after);
        QVERIFY(p->isVisible());
    }

    void opens_centred_on_the_browsers_screen()
    {
        add_three();
        // A small browser window in the corner has its own centre far from the screen's, so
        // centring on the browser instead of on its screen would show.
        m_host->move(0, 0);
        m_host->resize(300, 200);
        OrvelaShortsPlayer* p = open();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        const QRect area = m_host->screen()->availableGeometry();
        // Placed again once its real frame is known.
        QTRY_VERIFY((p->frameGeometry().center() - area.center()).manhattanLength() <= 2);
        // manhattanLength() is |x| + |y|, so an offset of one pixel each way passes and 2 by 1
        // fails. The margin absorbs the rounding of centres to whole pixels.
        const QPoint offset = p->frameGeometry().center() - area.center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("off by %1, %2").arg(offset.x()).arg(offset.y())));
        // Whole on the screen, title bar and button rows included, whatever the screen's size.
        QVERIFY2(area.contains(p->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 on a %5x%6 area")
                                                                   .arg(p->frameGeometry().x())
                                                                   .arg(p->frameGeometry().y())
                                                                   .arg(p->frameGeometry().width())
                                                                   .arg(p->frameGeometry().height())
                                                                   .arg(area.width())
                                                                   .arg(area.height())));
    }

    void buttons_take_their_named_looks()
    {
        const QString before = qApp->styleSheet();
        // The style sheet belongs to the whole application and would carry over into later tests.
        // It is put back right after the picture is taken, ahead of the colour comparisons, which
        // return from the test when they fail.
        qApp->setStyleSheet(STYLE());
        add_three();
        OrvelaShortsPlayer* p = open();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
        const QImage image = p->grab().toImage();
        qApp->setStyleSheet(before);
        const auto top_middle = [&](QWidget* button) {
            // Samples the background at mid-width, 4 pixels below the button's top edge, converted
            // to window coordinates because the picture shows the whole window.
            return image.pixelColor(button->mapTo(p, QPoint(button->width() / 2, 4))).name();
        };
        QCOMPARE(top_middle(p->play_btn()), QStringLiteral("#7a3cff"));       // Primary
        QCOMPARE(top_middle(p->fullscreen_btn()), QStringLiteral("#7a3cff")); // Purple
        QCOMPARE(top_middle(p->next_btn()), QStringLiteral("#272727"));       // a plain button
    }

    void fullscreen_keeps_both_bars()
    {
        add_three();
        OrvelaShortsPlayer* p = open();
        // The voice methods ask for a state and don't flip it: leaving fullscreen while outside
        // it, and entering it while inside, further down, both change nothing. The button and
        // toggle_fullscreen() do flip it.
        p->voice_exit_fullscreen();
        QVERIFY(!p->isFullScreen());
        p->fullscreen_btn()->click();
        QTRY_VERIFY(p->isFullScreen());
        QVERIFY(p->top_bar()->isVisible());
        QVERIFY(p->bottom_frame()->isVisible());
        p->voice_fullscreen();
        QVERIFY(p->isFullScreen());
        p->voice_exit_fullscreen();
        QTRY_VERIFY(!p->isFullScreen());
        p->voice_fullscreen();
        QTRY_VERIFY(p->isFullScreen());
        p->toggle_fullscreen();
        QTRY_VERIFY(!p->isFullScreen());
    }

    void voice_drives_playback()
    {
        add_three();
        OrvelaShortsPlayer* p = open();
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
        p->voice_pause();
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->playbackState(), QMediaPlayer::PausedState, kLoadTimeoutMs);
        QCOMPARE(p->play_btn()->text(), QStringLiteral("Lecture"));
        p->voice_play();
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->playbackState(), QMediaPlayer::PlayingState, kLoadTimeoutMs);
        QCOMPARE(p->play_btn()->text(), QStringLiteral("Pause"));
        // The player is also in StoppedState after a short has ended, so that state alone can't be
        // what starts the continuation.
        p->voice_stop();
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->playbackState(), QMediaPlayer::StoppedState, kLoadTimeoutMs);
        QCOMPARE(p->play_btn()->text(), QStringLiteral("Lecture"));
        // A stop is no end of the short: nothing follows.
        QSignalSpy sources(p->player(), &QMediaPlayer::sourceChanged);
        QVERIFY(!sources.wait(kPastContinuationMs));
        QCOMPARE(p->index(), 0);
    }

    void closing_releases_the_media()
    {
        add_three();
        OrvelaShortsPlayer* p = open();
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
        // Shows that the helper does see the open file, which gives meaning to the later check
        // that it is closed.
        QVERIFY(test::file_is_open(m_paths.at(0)));

        // Closed between the end and the step to the next short: the hidden window stays quiet.
        p->player()->setPosition(p->player()->duration() - 300);
        QTRY_COMPARE_WITH_TIMEOUT(p->player()->mediaStatus(), QMediaPlayer::EndOfMedia, kToTheEndTimeoutMs);
        // Closing falls into the delay after the end, while the automatic step is still due. That
        // step has to be dropped, or it would load the next short into the hidden window.
        QVERIFY(p->close());
        QVERIFY(!p->isVisible());
        QVERIFY(m_window); // hidden, not destroyed
        QVERIFY(p->media_released());
        QVERIFY(p->player()->source().isEmpty());
        QCOMPARE(p->player()->mediaStatus(), QMediaPlayer::NoMedia);
        QCOMPARE(p->player()->playbackState(), QMediaPlayer::StoppedState);
        QTRY_VERIFY_WITH_TIMEOUT(!test::file_is_open(m_paths.at(0)), kLoadTimeoutMs);
        QCOMPARE(m_calls->loads, 1);

        QSignalSpy sources(p->player(), &QMediaPlayer::sourceChanged);
        QVERIFY(!sources.wait(kPastContinuationMs));
        QCOMPARE(p->index(), 0);
        QCOMPARE(m_host->play_count(m_ids.at(1)), 0);
    }

    void closed_connection_is_left_alone()
    {
        add_three();
        OrvelaShortsPlayer* p = open();
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);

        // The browser has closed its connection; the shorts still play.
        m_host->db->close();
        p->next_short();
        QCOMPARE(p->index(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(source_path(), m_paths.at(1), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
        p->close();
        QCOMPARE(m_calls->loads, 0);
        QCOMPARE(m_calls->selected, IdList{m_ids.at(0)});

        // Uses a connection of its own, since the host's is closed.
        Database check;
        check.open(DB_FILE(), true);
        QCOMPARE(check.query_value(QStringLiteral("SELECT play_count FROM videos WHERE id=?"), {m_ids.at(1)})
                     .toInt(),
                 0);
    }

    void destroyed_host_is_never_called()
    {
        add_three();
        // A window that outlives its host (here: not its child).
        OrvelaShortsPlayer* p = open(std::nullopt, false);
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);

        m_host.reset();
        // Taken after the host is gone, so any later call to it would raise the number. m_calls
        // can still be read because it belongs to the fixture.
        const int calls = m_calls->library;
        // Steps from 0 to 1 and back to 0, so the continuation after the end is expected at index
        // 1.
        p->next_short();
        p->previous_short();
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
        p->player()->setPosition(p->player()->duration() - 300);
        QTRY_COMPARE_WITH_TIMEOUT(p->index(), 1, kToTheEndTimeoutMs);
        p->close();
        QCOMPARE(m_calls->library, calls);
        QCOMPARE(m_calls->loads, 0);
        QCOMPARE(m_calls->selected, IdList{m_ids.at(0)});
    }

    void closing_the_browser_takes_the_window_along()
    {
        add_three();
        OrvelaShortsPlayer* p = open();
        QTRY_VERIFY_WITH_TIMEOUT(playing(p), kLoadTimeoutMs);
        const int loads = m_calls->loads;
        // Destroying the parent deletes the window at once, so p dangles from here on and only
        // m_window may be asked. Unlike close(), this route leaves the host's load count
        // unchanged.
        m_host.reset();
        QVERIFY(m_window.isNull());
        QCOMPARE(m_calls->loads, loads);
        QTRY_VERIFY_WITH_TIMEOUT(!test::file_is_open(m_paths.at(0)), kLoadTimeoutMs);
    }
};

// Supplies main() with the application object that widgets need. The generated moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestOrvelaShortsPlayer)
#include "tst_orvela_shorts_player.moc"
