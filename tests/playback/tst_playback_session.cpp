// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTimer>

#include <memory>
#include <optional>

#include "app/app_paths.h"
#include "library/database.h"
#include "playback/playback_session.h"
#include "support/fake_player_host.h"
#include "support/test_environment.h"

using namespace orvela;

namespace {

// A media player cannot be built without the widgets library: this one keeps what the
// session asked of it, and reports seeks as the real seeker does once the media can seek.
class RecordedMedia : public SessionMedia {
public:
    // Opening puts the position back to 0 and drops a waiting seek, so a seek asked for one video
    // cannot land in the next. The length is left alone, so a test that switches videos keeps the
    // one it set.
    void open(const QString& path) override
    {
        opened << path;
        m_position = 0;
        m_pending.reset();
    }
    void stop() override
    {
        ++stops;
        m_position = 0;
    }
    qint64 position() const override { return m_position; }
    qint64 duration() const override { return length; }
    void set_position(qint64 ms) override { m_position = ms; }
    // Only notes the request. position() keeps its old value until land() runs, so a test can hold
    // the session in the time between asking for a seek and reaching it.
    void seek(qint64 ms) override
    {
        seeks << ms;
        m_pending = ms;
    }
    // The request stays in seeks, so a cancelled seek still counts as asked for while
    // pending_seek() is empty.
    void cancel_seek() override { m_pending.reset(); }
    std::optional<qint64> pending_seek() const override { return m_pending; }

    // The media became seekable: the waiting seek lands.
    void land(PlaybackSession& session)
    {
        // The new position is in place and the wait is over before the session hears of it, so
        // whatever it reads back in seek_landed() is already the landed state. With no seek
        // waiting, the session is not called.
        if (m_pending) {
            m_position = *m_pending;
            m_pending.reset();
            session.seek_landed();
        }
    }
    // Playback went on to there.
    void play_to(qint64 ms) { m_position = ms; }

    QStringList opened;
    QList<qint64> seeks;
    int stops = 0;
    // In milliseconds. Zero stands for a length the player does not know yet.
    qint64 length = 0;

private:
    qint64 m_position = 0;
    std::optional<qint64> m_pending;
};

} // namespace

// Drives a real PlaybackSession over recorded media and a fake host with a database. The session's
// delays run on real timers, only shorter, so a test either waits with QTRY_ macros for a step to
// happen or sits out past() to show that it does not.
class TestPlaybackSession : public QObject {
    Q_OBJECT

private:
    // Shared with the host, which writes down here what the session asks of it; the tests read it
    // back.
    std::shared_ptr<test::HostCalls> m_calls;
    std::unique_ptr<test::FakePlayerHost> m_host;
    // Sessions work on this very object, and each one is a local of its test, so it is gone before
    // init() replaces the media or cleanup() drops the host.
    RecordedMedia m_media;
    QString m_videos;

    // A row for an (empty) file that exists, with its stored point and length in seconds.
    qint64 add(const QString& name, const QVariant& position = 0.0, const QVariant& duration = QVariant())
    {
        // The file has to exist even though nothing plays it: the session refuses a playlist entry
        // whose file is missing. Without a duration argument the row holds NULL, a length unknown
        // to the library.
        const QString path = QDir(m_videos).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            qFatal("cannot make a video file");
        }
        m_host->db->execute(
            QStringLiteral(
                "INSERT INTO videos (path, title, progress_position, duration) VALUES (?, ?, ?, ?)"),
            {path, name, position, duration});
        return m_host->db->last_insert_id();
    }

    // Long enough for a step scheduled step_ms ahead to have run, were it to run.
    static int past(int step_ms) { return 2 * step_ms + 150; }

    QString path_of(qint64 id) { return m_host->column(id, QStringLiteral("path")).toString(); }

    // Builds a session but does not start it, so a test can still set the media length, close the
    // database or attach a spy before start(). The shortened delays are in place by then.
    std::unique_ptr<PlaybackSession> session(qint64 id, const QList<qint64>& playlist, bool from_zero = false)
    {
        auto made = std::make_unique<PlaybackSession>(m_media, m_host.get(), path_of(id), QString(), id,
                                                      playlist, from_zero);
        // The fake media needs no time to settle: the steps keep their order (with room for
        // a library write between two of them), not their wait. The guard stays long enough
        // that a check right after a switch still sees it.
        made->set_delays({.opening_seek_to_zero_ms = 120,
                          .switch_seek_ms = 130,
                          .resume_seek_ms = 130,
                          .changing_media_guard_ms = 300,
                          .next_video_ms = 20});
        return made;
    }

private slots:
    // Runs before each test and before each row of a data-driven one, so rows and recorded calls
    // do not carry over.
    void init()
    {
        test::make_app_dir(QStringLiteral("session"));
        m_videos = test::sandbox_root() + QStringLiteral("/session-videos");
        // Clears the files left by the test before, since most tests reuse names such as a.mp4.
        QDir(m_videos).removeRecursively();
        QDir().mkpath(m_videos);
        m_calls = std::make_shared<test::HostCalls>();
        m_host = std::make_unique<test::FakePlayerHost>(m_calls);
        // Assigning a new object clears opened, seeks, stops, the length and the position in one
        // go.
        m_media = RecordedMedia();
    }

    void cleanup() { m_host.reset(); }

    // Where the first video starts, from its stored point and length; the player's own
    // length, once known, has the last word.
    void start_position_data()
    {
        // Library values are in seconds, player values and seeks in milliseconds: a stored 35.0 is
        // expected as a seek to 35000. An empty list means that no seek is asked for at all, which
        // differs from the seek to 0 in the last row.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("stored_duration");
        QTest::addColumn<qint64>("player_duration");
        QTest::addColumn<bool>("from_zero");
        QTest::addColumn<QList<qint64>>("seeks");
        const QVariant none;
        QTest::newRow("half way") << QVariant(35.0) << QVariant(70.0) << qint64(70000) << false
                                  << QList<qint64>{35000};
        QTest::newRow("5 s is not resumed")
            << QVariant(5.0) << QVariant(70.0) << qint64(70000) << false << QList<qint64>{};
        QTest::newRow("marked watched: the point is the end")
            << QVariant(70.0) << QVariant(70.0) << qint64(70000) << false << QList<qint64>{};
        // 63 / 70 is exactly 0.9, so the threshold itself already counts as watched.
        QTest::newRow("at the watched threshold")
            << QVariant(63.0) << QVariant(70.0) << qint64(70000) << false << QList<qint64>{};
        // 61 / 70 is about 0.87, under the watched threshold, so the 9 s left decide this row
        // alone.
        QTest::newRow("in the last 10 s")
            << QVariant(61.0) << QVariant(70.0) << qint64(70000) << false << QList<qint64>{};
        // 59 / 70 is about 0.84 and 11 s are left, so neither rule applies and the point is
        // resumed.
        QTest::newRow("just before both")
            << QVariant(59.0) << QVariant(70.0) << qint64(70000) << false << QList<qint64>{59000};
        QTest::newRow("length unknown to the library, known to the player")
            << QVariant(66.0) << none << qint64(70000) << false << QList<qint64>{};
        // A player length of 0 must not hide the stored one: 66 of 70 s is still the end.
        QTest::newRow("length known to the library, not yet to the player")
            << QVariant(66.0) << QVariant(70.0) << qint64(0) << false << QList<qint64>{};
        // Against the stored 600 s the point would be at 11 percent and resumed. The player's 70 s
        // puts it at 94 percent instead.
        QTest::newRow("the player's length puts the point at the end")
            << QVariant(66.0) << QVariant(600.0) << qint64(70000) << false << QList<qint64>{};
        // With no length there is no end to measure against, so the point is taken as it is.
        QTest::newRow("length unknown everywhere: resumed")
            << QVariant(66.0) << none << qint64(0) << false << QList<qint64>{66000};
        QTest::newRow("from zero") << QVariant(35.0) << QVariant(70.0) << qint64(70000) << true
                                   << QList<qint64>{0};
    }

    void start_position()
    {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, stored_duration);
        QFETCH(qint64, player_duration);
        QFETCH(bool, from_zero);
        QFETCH(QList<qint64>, seeks);
        const qint64 id = add(QStringLiteral("a.mp4"), stored, stored_duration);
        const auto s = session(id, {id}, from_zero);
        s->start();
        // The player learns the length only once the media has loaded.
        m_media.length = player_duration;
        QCOMPARE(m_media.opened, QStringList{path_of(id)});
        QVERIFY(s->progress_save_timer()->isActive());
        // Ends on either outcome: a seek was asked for, or the session settled on none. While a
        // seek waits to land the start stays pending, so the second condition alone would run into
        // the timeout.
        QTRY_VERIFY(!m_media.seeks.isEmpty() || !s->start_position_pending());
        QCOMPARE(m_media.seeks, seeks);
        // Does nothing in the rows without a seek, where the start is already settled.
        m_media.land(*s);
        QVERIFY(!s->start_position_pending());
    }

    // The stored point stays until the new play saves one.
    void a_watched_video_keeps_its_point_until_the_next_save_data()
    {
        QTest::addColumn<QVariant>("stored_duration");
        QTest::newRow("length in the library") << QVariant(70.0);
        QTest::newRow("length known only to the player") << QVariant();
    }

    void a_watched_video_keeps_its_point_until_the_next_save()
    {
        QFETCH(QVariant, stored_duration);
        const qint64 id = add(QStringLiteral("vu.mp4"), 70.0, stored_duration);
        m_host->db->execute(QStringLiteral("UPDATE videos SET watched=1, progress=1.0 WHERE id=?"), {id});
        const auto s = session(id, {id});
        s->start();
        m_media.length = 70000;
        m_media.play_to(300);
        // Whether the start is still open at this moment is not fixed by the test, so the early
        // save is tried only while it is. Writing 0.3 s here would wipe out the stored 70.0 before
        // it had been judged.
        if (s->start_position_pending()) {
            // Not decided yet: a save now writes nothing.
            s->save_progress();
            QCOMPARE(m_host->column(id, QStringLiteral("progress_position")).toDouble(), 70.0);
        }
        QTRY_VERIFY(!s->start_position_pending());
        QVERIFY(m_media.seeks.isEmpty());
        QCOMPARE(m_host->column(id, QStringLiteral("progress_position")).toDouble(), 70.0);
        QCOMPARE(m_host->column(id, QStringLiteral("progress")).toDouble(), 1.0);

        m_media.play_to(3000);
        s->save_progress();
        QCOMPARE(m_host->column(id, QStringLiteral("progress_position")).toDouble(), 3.0);
        // 3 of 70 s is about 4 percent, yet a video once watched stays watched.
        QCOMPARE(m_host->column(id, QStringLiteral("watched")).toInt(), 1);
    }

    // A switch without start-from-zero resumes by the same rule.
    void a_switch_resumes_by_the_same_rule_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QList<qint64>>("seeks");
        QTest::newRow("watched") << 70.0 << QList<qint64>{};
        QTest::newRow("half way") << 35.0 << QList<qint64>{35000};
    }

    void a_switch_resumes_by_the_same_rule()
    {
        QFETCH(double, stored);
        QFETCH(QList<qint64>, seeks);
        const qint64 a = add(QStringLiteral("a.mp4"));
        const qint64 b = add(QStringLiteral("b.mp4"), stored, 70.0);
        const auto s = session(a, {a, b}, true);
        m_media.length = 70000;
        s->start();
        // The opening seek of the first video has to come and land before the list is cleared;
        // otherwise it could be taken for a seek of the switch.
        QTRY_COMPARE(m_media.seeks, QList<qint64>{0});
        m_media.land(*s);
        m_media.seeks.clear();

        // The signal is sent from within load_video_by_id(), so the spy must be attached first and
        // the count can be checked without waiting.
        QSignalSpy switched(s.get(), &PlaybackSession::switched);
        s->load_video_by_id(b);
        QCOMPARE(switched.size(), 1);
        QCOMPARE(s->video_id(), std::optional<qint64>(b));
        QCOMPARE(s->title(), QStringLiteral("b.mp4"));
        QCOMPARE(m_calls->selected, QList<qint64>{b});
        // The switch reads the point 700 ms later, and seeks 700 ms after that.
        QTRY_VERIFY(!m_media.seeks.isEmpty() || !s->start_position_pending());
        // The watched row proves something only because the start is pending again once the switch
        // returns; if it were not, the wait above would end before the point had been judged.
        QCOMPARE(m_media.seeks, seeks);
    }

    void end_of_media_marks_watched_and_steps_on()
    {
        const qint64 a = add(QStringLiteral("a.mp4"));
        const qint64 b = add(QStringLiteral("b.mp4"), 30.0, 70.0);
        const auto s = session(a, {a, b}, true);
        m_media.length = 5000;
        s->start();
        m_media.play_to(5000);
        // The finished state is written within this call, while the step to b is left to a timer.
        // That is why the row of a is checked at once and the current video is still a.
        s->media_ended(true);
        QCOMPARE(m_host->column(a, QStringLiteral("watched")).toInt(), 1);
        QCOMPARE(m_host->column(a, QStringLiteral("progress")).toDouble(), 1.0);
        QCOMPARE(m_host->column(a, QStringLiteral("progress_position")).toDouble(), 5.0);
        QCOMPARE(s->video_id(), std::optional<qint64>(a));
        QTRY_COMPARE(s->video_id(), std::optional<qint64>(b));
        QCOMPARE(s->playlist_index(), 1);
        QCOMPARE(m_media.opened.last(), path_of(b));
        // The guard lasts 300 ms here and the step comes after 20 ms, so it is still up when the
        // wait above ends.
        QVERIFY(s->changing_media());
        QCOMPARE(m_host->column(b, QStringLiteral("play_count")).toInt(), 1);

        // An end reported right after the switch belongs to the media left.
        s->media_ended(true);
        // Without the guard this late end would mark b as watched though it had hardly begun.
        QCOMPARE(m_host->column(b, QStringLiteral("watched")).toInt(), 0);
        QTRY_VERIFY(!s->changing_media());
        // A playlist step starts from 0:00, whatever the stored point.
        QTRY_COMPARE(m_media.seeks, QList<qint64>{0});
    }

    void end_of_media_without_continuation_data()
    {
        QTest::addColumn<bool>("continuation");
        QTest::addColumn<int>("entries");
        QTest::newRow("unticked") << false << 2;
        // Continuation is on, but a playlist of one has no other entry to go to, and the video
        // must not start over.
        QTest::newRow("one entry") << true << 1;
    }

    void end_of_media_without_continuation()
    {
        QFETCH(bool, continuation);
        QFETCH(int, entries);
        const qint64 a = add(QStringLiteral("a.mp4"));
        const qint64 b = add(QStringLiteral("b.mp4"));
        // mid(0, 1) leaves {a}, mid(0, 2) keeps both entries.
        const QList<qint64> playlist = QList<qint64>{a, b}.mid(0, entries);
        const auto s = session(a, playlist);
        m_media.length = 5000;
        s->start();
        s->media_ended(continuation);
        // The watched mark does not depend on continuation.
        QCOMPARE(m_host->column(a, QStringLiteral("watched")).toInt(), 1);
        QSignalSpy switched(s.get(), &PlaybackSession::switched);
        // wait() returns false when no signal came in time; past(20) gives 190 ms, well over the
        // 20 ms of the step.
        QVERIFY(!switched.wait(past(s->delays().next_video_ms)));
        // The spy was attached after media_ended(), so it would miss a switch made within that
        // call. The count of opened files would show it.
        QCOMPARE(m_media.opened.size(), 1);
    }

    void steps_wrap_and_refused_entries_keep_the_video()
    {
        const qint64 a = add(QStringLiteral("a.mp4"));
        const qint64 gone = add(QStringLiteral("gone.mp4"));
        // Only the file goes; the row stays, so the entry is still known to the library.
        QVERIFY(QFile::remove(path_of(gone)));
        const qint64 locked = add(QStringLiteral("locked.mp4"));
        m_host->db->execute(QStringLiteral("UPDATE videos SET protected=1 WHERE id=?"), {locked});
        const qint64 c = add(QStringLiteral("c.mp4"));
        // The entries have indexes 0 to 3, and the two in the middle will be refused.
        const auto s = session(a, {a, gone, locked, c});
        s->start();

        s->previous_video(); // from the first entry to the last
        QCOMPARE(s->playlist_index(), 3);
        QCOMPARE(s->video_id(), std::optional<qint64>(c));
        // Index 3 plus one wraps to 0.
        s->next_video(); // and on to the first
        QCOMPARE(s->video_id(), std::optional<qint64>(a));
        s->next_video(); // a missing file: the index moves, the video stays
        // The index has to move even when the entry is refused, or each further step would try the
        // same missing file and never get past it.
        QCOMPARE(s->playlist_index(), 1);
        QCOMPARE(s->video_id(), std::optional<qint64>(a));
        s->next_video(); // protected, outside the unlocked protected section
        QCOMPARE(s->playlist_index(), 2);
        QCOMPARE(s->video_id(), std::optional<qint64>(a));
        // Refused entries are not selected in the host, and neither is the video that start()
        // opens.
        QCOMPARE(m_calls->selected, (QList<qint64>{c, a}));
        // The three are a at the start, then c, then a again.
        QCOMPARE(m_media.opened.size(), 3);
    }

    // The length arrives after the point was scheduled, or while its seek waits.
    void a_late_length_drops_a_point_at_the_end_data()
    {
        QTest::addColumn<bool>("seek_waiting");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("scheduled, at the end") << false << qint64(70000) << true;
        QTest::newRow("waiting, at the end") << true << qint64(70000) << true;
        // 66 of 140 s is about 47 percent with 74 s left, so the waiting seek is kept.
        QTest::newRow("waiting, half way") << true << qint64(140000) << false;
    }

    void a_late_length_drops_a_point_at_the_end()
    {
        QFETCH(bool, seek_waiting);
        QFETCH(qint64, length);
        QFETCH(bool, dropped);
        const qint64 id = add(QStringLiteral("a.mp4"), 66.0);
        const auto s = session(id, {id});
        s->start();
        // Lets the seek be asked for but does not land it. In the other case the length arrives
        // while the resume is still on its timer.
        if (seek_waiting) {
            QTRY_COMPARE(m_media.seeks, QList<qint64>{66000});
        }
        // Set before the session is told, so that duration() and the reported value agree.
        m_media.length = length;
        s->duration_changed(length);
        QCOMPARE(s->start_position_pending(), !dropped);
        // Dropping must also cancel the seek held by the media, or it would land at the end later
        // on.
        QCOMPARE(m_media.pending_seek().has_value(), seek_waiting && !dropped);
        QSignalSpy never(s.get(), &PlaybackSession::switched);
        // The spy serves as a timed wait that keeps the event loop running: past(130) gives 410
        // ms.
        QVERIFY(!never.wait(past(s->delays().resume_seek_ms))); // past the scheduled seek
        // No seek is asked for after the drop.
        QCOMPARE(m_media.seeks.size(), seek_waiting || !dropped ? 1 : 0);
    }

    void user_moves_replace_the_start()
    {
        const qint64 id = add(QStringLiteral("a.mp4"), 30.0, 70.0);
        const auto s = session(id, {id});
        m_media.length = 70000;
        s->start();
        // Before the resume is even scheduled, "+10s" counts from the point about to be reached.
        s->seek_relative(10000);
        // The media is still at 0, so the target is the stored 30 s plus 10 s, not 10 s.
        QCOMPARE(m_media.seeks, QList<qint64>{40000});
        m_media.land(*s);
        QVERIFY(!s->start_position_pending());
        QSignalSpy never(s.get(), &PlaybackSession::switched);
        QVERIFY(!never.wait(
            past(s->delays().resume_seek_ms))); // the resume scheduled at opening does nothing now
        QCOMPARE(m_media.seeks, QList<qint64>{40000});

        s->seek_relative(-60000);
        // 40000 - 60000 is below zero and is held at 0.
        QCOMPARE(m_media.seeks.last(), qint64(0));
        s->stop();
        QCOMPARE(m_media.stops, 1);
        // The seek to 0 has not landed and the media's stop() leaves it waiting, yet no start may
        // stay pending after a stop.
        QVERIFY(!s->start_position_pending());
        s->move_to(12000);
        // move_to() sets the position directly, so it is there without a landing.
        QCOMPARE(m_media.position(), qint64(12000));
    }

    void closing_saves_and_stops_everything()
    {
        const qint64 a = add(QStringLiteral("a.mp4"));
        const qint64 b = add(QStringLiteral("b.mp4"));
        const auto s = session(a, {a, b}, true);
        m_media.length = 70000;
        s->start();
        // Gets the opening seek out of the way, so that the position saved on closing comes from
        // play_to().
        QTRY_COMPARE(m_media.seeks, QList<qint64>{0});
        m_media.land(*s);
        m_media.play_to(20000);
        s->media_ended(true); // the step to b is scheduled...
        s->close();           // ...and dropped
        QVERIFY(s->closed());
        QVERIFY(!s->progress_save_timer()->isActive());
        // Closing saves 20000 ms as 20.0 s.
        QCOMPARE(m_host->column(a, QStringLiteral("progress_position")).toDouble(), 20.0);
        QSignalSpy switched(s.get(), &PlaybackSession::switched);
        QVERIFY(!switched.wait(past(s->delays().next_video_ms)));
        // The timer of the step had time to fire, 190 ms against 20 ms, and the session still
        // holds a.
        QCOMPARE(s->video_id(), std::optional<qint64>(a));
    }

    void without_a_library_nothing_is_read_or_written()
    {
        const qint64 a = add(QStringLiteral("a.mp4"), 30.0, 70.0);
        const qint64 b = add(QStringLiteral("b.mp4"));
        const auto s = session(a, {a, b});
        // Closed only after the session is built, since add() and path_of() need the database.
        m_host->db->close();
        m_media.length = 70000;
        s->start();
        QVERIFY(!s->start_position_pending()); // no point to wait for
        m_media.play_to(20000);
        s->save_progress();
        s->next_video();
        // The row of b cannot be read, so the step leaves the current video in place.
        QCOMPARE(s->video_id(), std::optional<qint64>(a));
        // Saving, stepping and ending must all return normally here: an exception from the closed
        // database would fail the test.
        s->media_ended(true);
        QVERIFY(m_calls->selected.isEmpty());
    }
};

// Runs without a GUI application but with a core one, whose event loop the session's timers need.
QTEST_GUILESS_MAIN(TestPlaybackSession)
#include "tst_playback_session.moc"
