// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <memory>

#include "app/app_paths.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/video_row.h"
#include "playback/playback_store.h"
#include "support/test_environment.h"

using namespace orvela;

// Checks the storage functions against a real database file. Each test starts from one fresh row,
// and most write through a function and read the row back.
class TestPlaybackStore : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Database> m_db;
    qint64 m_id = 0;

    // Reads from the database on each call, so a check after a write must call it again rather
    // than reuse an earlier VideoRow.
    VideoRow row() { return fetch_player_row(*m_db, m_id); }

private slots:
    void init()
    {
        test::make_app_dir(QStringLiteral("playback-store"));
        m_db = std::make_unique<Database>();
        // The app directory is set first so that this path falls within the test's own one, and
        // the tables must exist before the insert below.
        m_db->open(DB_FILE());
        setup_database(*m_db);
        // The old updated_at lets a test see that a write refreshed it without waiting for the
        // clock. The 12 s differ from the lengths saved later, so a replaced duration shows.
        m_db->execute(QStringLiteral("INSERT INTO videos (path, title, duration, updated_at) "
                                     "VALUES (?, ?, ?, '2001-01-01 00:00:00')"),
                      {QStringLiteral("/films/a.mkv"), QStringLiteral("A"), 12.0});
        m_id = m_db->last_insert_id();
    }

    void cleanup() { m_db.reset(); }

    void reads_row_and_position()
    {
        QCOMPARE(row().path(), QStringLiteral("/films/a.mkv"));
        QVERIFY(fetch_player_row(*m_db, m_id + 100).is_null());

        QCOMPARE(fetch_saved_position(*m_db, m_id).toDouble(), 0.0);
        // A missing row gives an invalid QVariant, a NULL column a valid one that is null. Callers
        // can tell the two apart, so both are checked.
        QVERIFY(!fetch_saved_position(*m_db, m_id + 100).isValid());
        m_db->execute(QStringLiteral("UPDATE videos SET progress_position=NULL WHERE id=?"), {m_id});
        const QVariant null = fetch_saved_position(*m_db, m_id);
        QVERIFY(null.isValid());
        QVERIFY(null.isNull());
    }

    void progress_save_raises_watched_but_never_lowers_it()
    {
        store_progress(*m_db, m_id, *progress_sample(66500, 70000));
        VideoRow r = row();
        // 66500 / 70000 is 0.95, above the 0.9 from which a save marks the video as watched.
        QCOMPARE(r.real("progress"), 0.95);
        QCOMPARE(r.real("progress_position"), 66.5);
        QCOMPARE(r.real("duration"), 70.0); // the player's figure replaces the stored one
        QCOMPARE(r.integer("watched"), 1);
        QVERIFY(r.text("updated_at") != QStringLiteral("2001-01-01 00:00:00"));

        // Back to 10 percent: progress and position follow the player down, the watched mark does
        // not.
        store_progress(*m_db, m_id, *progress_sample(7000, 70000));
        r = row();
        QCOMPARE(r.real("progress"), 0.1);
        QCOMPARE(r.real("progress_position"), 7.0);
        QCOMPARE(r.integer("watched"), 1);

        // Zero is a real position and is written like any other, not skipped as empty.
        store_progress(*m_db, m_id, *progress_sample(0, 70000));
        r = row();
        QCOMPARE(r.real("progress"), 0.0);
        QCOMPARE(r.real("progress_position"), 0.0);
        QCOMPARE(r.integer("watched"), 1);
    }

    void progress_save_below_90_keeps_unwatched()
    {
        // 0.8999 is not rounded up, while 9000 / 10000 is exactly 0.9 and counts.
        store_progress(*m_db, m_id, *progress_sample(8999, 10000));
        QCOMPARE(row().integer("watched"), 0);
        store_progress(*m_db, m_id, *progress_sample(9000, 10000));
        QCOMPARE(row().integer("watched"), 1);
    }

    void end_of_media_marks_finished_without_touching_duration()
    {
        store_finished(*m_db, m_id, 5.0);
        const VideoRow r = row();
        // Set to 1.0 outright; 5 of the stored 12 s would give about 0.42.
        QCOMPARE(r.real("progress"), 1.0);
        QCOMPARE(r.real("progress_position"), 5.0);
        QCOMPARE(r.integer("watched"), 1);
        QCOMPARE(r.real("duration"), 12.0);
        QVERIFY(r.text("updated_at") != QStringLiteral("2001-01-01 00:00:00"));
    }

    void play_count_from_null()
    {
        // In SQL, NULL + 1 is NULL, so the count must treat NULL as 0 to reach 1.
        m_db->execute(QStringLiteral("UPDATE videos SET play_count=NULL WHERE id=?"), {m_id});
        QVERIFY(row().is_null_value(QStringLiteral("last_opened")));
        count_play(*m_db, m_id);
        QCOMPARE(row().integer("play_count"), 1);
        count_play(*m_db, m_id);
        QCOMPARE(row().integer("play_count"), 2);
        QVERIFY(!row().is_null_value(QStringLiteral("last_opened")));
    }

    void writes_are_committed_at_once()
    {
        store_progress(*m_db, m_id, *progress_sample(35000, 70000));
        // A second connection sees the write: nothing waits in an open transaction.
        Database other;
        other.open(DB_FILE(), true);
        // 35000 / 70000 is 0.5.
        QCOMPARE(
            other.query_value(QStringLiteral("SELECT progress FROM videos WHERE id=?"), {m_id}).toDouble(),
            0.5);
    }

    void closed_connection_throws()
    {
        m_db->close();
        // The store reports a closed database to its caller instead of dropping the write
        // silently.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, store_progress(*m_db, m_id, *progress_sample(1, 2)));
    }
};

QTEST_GUILESS_MAIN(TestPlaybackStore)
#include "tst_playback_store.moc"
