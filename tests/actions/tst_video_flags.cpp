// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <array>
#include <atomic>
#include <thread>

#include "actions/video_flags.h"
#include "browser/section_query.h"
#include "support/library_fixture.h"

using namespace orvela;

namespace {

// Reads the row afresh at each call, so checks see what is stored and not an earlier copy. An
// unknown id gives a default VideoRow.
VideoRow row_of(Database& db, qint64 id)
{
    const QList<VideoRow> rows = db.query_rows(QStringLiteral("SELECT * FROM videos WHERE id=?"), {id});
    return rows.isEmpty() ? VideoRow() : rows.first();
}

// Goes through fetch_rows, the browser's own query, so a test checks what a section would list and
// not just the column. value() throws on a key that names no section.
QList<qint64> section_ids(Database& db, const QString& key)
{
    BrowseState state;
    state.active_filter = section_key_from_text(key).value();
    return test::ids_of(fetch_rows(db, state));
}

// Every later write to videos fails, as a full disk or a locked file would.
void break_updates(Database& db)
{
    // The trigger fires before an UPDATE, for each row about to change. Reading still works, which
    // lets a test check the old values afterwards. Call it once the rows are in place.
    db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON videos BEGIN "
                           "SELECT RAISE(ABORT, 'refused'); END"));
}

} // namespace

// Tests the favourite, watched and protected flags of a video. The functions ending in _by_id
// return an ActionOutcome and report a failed write as unchanged; set_protected_flag lets the
// DatabaseError out. The tests compare that result with the stored row and, where a flag moves a
// video between sections, with the lists the browser would show.
class TestVideoFlags : public QObject {
    Q_OBJECT

private slots:
    void favorite_flips_both_ways_and_selects()
    {
        test::LibraryFixture library(QStringLiteral("favorite"));
        Database& db = library.db();
        // Favourite is stored as null and the date is old, so the first toggle shows both how null
        // is read and that updated_at moves.
        const qint64 id =
            library.add({{"title", "Alpha"}, {"favorite", QVariant()}, {"updated_at", "2001-01-01"}});

        ActionOutcome outcome = toggle_favorite_by_id(db, id);
        QVERIFY(outcome.changed);
        QCOMPARE(outcome.select, std::optional<qint64>(id));
        // The video stays selected and the protected space keeps its state, unlike after a change
        // of the protected flag.
        QVERIFY(!outcome.clear_selection);
        QVERIFY(!outcome.lock_protected_space);
        QCOMPARE(row_of(db, id).integer("favorite"), 1); // null read as 0
        QVERIFY(row_of(db, id).text("updated_at") != QLatin1String("2001-01-01"));
        QVERIFY(section_ids(db, "favorites").contains(id));

        QVERIFY(toggle_favorite_by_id(db, id).changed);
        QCOMPARE(row_of(db, id).integer("favorite"), 0);
        QVERIFY(!section_ids(db, "favorites").contains(id));
    }

    // Favourites need no password, protected videos included.
    void favorite_on_a_protected_video()
    {
        test::LibraryFixture library(QStringLiteral("favorite-protected"));
        const qint64 id = library.add({{"title", "Secret"}, {"protected", 1}});
        QVERIFY(toggle_favorite_by_id(library.db(), id).changed);
        QCOMPARE(row_of(library.db(), id).integer("favorite"), 1);
        // The toggle leaves the protected mark as it was.
        QCOMPARE(row_of(library.db(), id).integer("protected"), 1);
    }

    // Taking the mark back returns the video to where it was left, unless a play has saved a
    // newer point since the mark.
    void watched_moves_the_resume_point_data()
    {
        QTest::addColumn<QVariant>("duration");
        // The position expected once marked as watched: the duration, or 0 when it is unknown.
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("start_progress");
        QTest::addColumn<bool>("played_between");
        QTest::addColumn<double>("back_progress");
        QTest::addColumn<double>("back_position");
        // Progress and position are given back as they were stored, not worked out from each
        // other: 0.4 of 5400.5 would be 2160.2, and the row expects 1200.
        QTest::newRow("known duration") << QVariant(5400.5) << 5400.5 << 0.4 << false << 0.4 << 1200.0;
        QTest::newRow("no duration") << QVariant() << 0.0 << 0.4 << false << 0.4 << 1200.0;
        // After a play, neither the kept 0.4 nor the 0.1 saved by that play remains: the unmark
        // goes back to 0.
        QTest::newRow("played since the mark") << QVariant(5400.5) << 5400.5 << 0.4 << true << 0.0 << 0.0;
        QTest::newRow("never started") << QVariant(5400.5) << 5400.5 << 0.0 << false << 0.0 << 0.0;
    }
    void watched_moves_the_resume_point()
    {
        QFETCH(QVariant, duration);
        QFETCH(double, end);
        QFETCH(double, start_progress);
        QFETCH(bool, played_between);
        QFETCH(double, back_progress);
        QFETCH(double, back_position);
        test::LibraryFixture library(QStringLiteral("watched"));
        Database& db = library.db();
        const qint64 id = library.add({{"title", "Beta"},
                                       {"duration", duration},
                                       {"progress", start_progress},
                                       {"progress_position", start_progress > 0 ? 1200.0 : 0.0}});
        // At 0.4 the video is listed under "continue", at 0 it is not.
        QCOMPARE(section_ids(db, "continue").contains(id), start_progress > 0);

        const ActionOutcome outcome = toggle_watched_by_id(db, id);
        QVERIFY(outcome.changed);
        QCOMPARE(outcome.select, std::optional<qint64>(id));
        VideoRow row = row_of(db, id);
        QCOMPARE(row.integer("watched"), 1);
        // The mark overwrites the resume point with the end, which also takes the video out of
        // "continue". The earlier point therefore has to be kept elsewhere for the unmark.
        QCOMPARE(row.real("progress"), 1.0);
        QCOMPARE(row.real("progress_position"), end);
        QVERIFY(!section_ids(db, "continue").contains(id));

        // Stands for a player saving its point while the mark is still set; watched stays 1.
        if (played_between) {
            db.execute(QStringLiteral("UPDATE videos SET progress=0.1, progress_position=540 WHERE id=?"),
                       {id});
        }
        QVERIFY(toggle_watched_by_id(db, id).changed);
        row = row_of(db, id);
        QCOMPARE(row.integer("watched"), 0);
        QCOMPARE(row.real("progress"), back_progress);
        QCOMPARE(row.real("progress_position"), back_position);
        QVERIFY(section_ids(db, "unwatched").contains(id));
        QCOMPARE(section_ids(db, "continue").contains(id), back_progress > 0);

        // The kept point is used once: marking and unmarking again after it was given back
        // keeps the same point, never an older one.
        QVERIFY(toggle_watched_by_id(db, id).changed);
        // In the row with a play the point is 0 by now, so a 0.4 left over from the first mark
        // would show up here.
        QVERIFY(toggle_watched_by_id(db, id).changed);
        QCOMPARE(row_of(db, id).real("progress"), back_progress);
        QCOMPARE(row_of(db, id).real("progress_position"), back_position);
    }

    // A library the mark was never used on, or one from before it kept points, still unmarks.
    void unwatched_without_a_kept_point()
    {
        test::LibraryFixture library(QStringLiteral("watched-old"));
        Database& db = library.db();
        // The mark is written directly, without the toggle, so no resume point was kept for it.
        const qint64 id = library.add({{"title", "Old"}, {"watched", 1}, {"progress", 1.0}});
        // Makes sure the case is the intended one: the table of kept points does not exist, and
        // the unmark has to manage without it and fall back to 0.
        QVERIFY(!db.has_table(QStringLiteral("watched_resume_points")));
        QVERIFY(toggle_watched_by_id(db, id).changed);
        QCOMPARE(row_of(db, id).integer("watched"), 0);
        QCOMPARE(row_of(db, id).real("progress"), 0.0);
    }

    void unknown_id_changes_nothing()
    {
        test::LibraryFixture library(QStringLiteral("unknown"));
        Database& db = library.db();
        const qint64 id = library.add({{"title", "Gamma"}, {"updated_at", "2001-01-01"}});
        // The library holds one video, so id + 1 belongs to none.
        QVERIFY(!toggle_favorite_by_id(db, id + 1).changed);
        QVERIFY(!toggle_watched_by_id(db, id + 1).changed);
        // No value at all, which a caller can tell from 0 and 1.
        QCOMPARE(next_protected_value(db, id + 1), std::nullopt);
        // The old date is still on the only row, so a wrong id did not touch another video.
        QCOMPARE(
            db.query_value(QStringLiteral("SELECT COUNT(*) FROM videos WHERE updated_at != '2001-01-01'"))
                .toInt(),
            0);
    }

    void failed_write_changes_nothing()
    {
        test::LibraryFixture library(QStringLiteral("failing"));
        Database& db = library.db();
        const qint64 id = library.add({{"title", "Delta"}, {"progress", 0.5}, {"progress_position", 30.0}});
        // Comes after the add, so the row starts with known values.
        break_updates(db);
        const ActionOutcome favorite = toggle_favorite_by_id(db, id);
        QVERIFY(!favorite.changed);
        // A failure asks for no selection either.
        QCOMPARE(favorite.select, std::nullopt);
        QVERIFY(!toggle_watched_by_id(db, id).changed);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, set_protected_flag(db, id, 1));
        const VideoRow row = row_of(db, id);
        QCOMPARE(row.integer("favorite"), 0);
        QCOMPARE(row.integer("watched"), 0);
        // Marking as watched changes the flag and the resume point together; when the write is
        // refused, both keep their old values.
        QCOMPARE(row.real("progress"), 0.5);
        QCOMPARE(row.integer("protected"), 0);
    }

    void concurrent_toggles_end_in_a_value_some_order_gives_data()
    {
        QTest::addColumn<bool>("write_ahead_log");
        QTest::newRow("wal") << true;
        QTest::newRow("plain journal") << false;
    }
    void concurrent_toggles_end_in_a_value_some_order_gives()
    {
        // Two connections, as two programs on one library, toggle the same five videos at
        // once. Whatever the order, each flag ends flipped as many times as toggles were
        // acknowledged: a toggle that read before the other's write and wrote after it would
        // undo that one.
        QFETCH(bool, write_ahead_log);
        test::LibraryFixture library(QStringLiteral("concurrent-toggles"));
        std::array<qint64, 5> ids{};
        for (qint64& id : ids) {
            // The two flags start from opposite values, which is why the final checks differ.
            id = library.add({{"title", "Zeta"}, {"favorite", 0}, {"watched", 1}});
        }
        const QString path = library.db().path();
        // SQLite keeps this mode in the file, so the connections opened later use it too.
        if (write_ahead_log) {
            QVERIFY(library.db().enable_write_ahead_log());
        }
        constexpr int kToggles = 1500;
        std::atomic<int> failures{0};
        std::array<std::atomic<int>, 5> favorite_done{};
        std::array<std::atomic<int>, 5> watched_done{};
        std::atomic<int> ready{0};
        // Runs in two threads, each with its own connection. The counters are shared by reference
        // and atomic; they must outlive both runs, which the join below ensures.
        auto toggler = [&](int seed) {
            Database db;
            db.open(path);
            // Thrown away after: no need to wait for the disk at each commit.
            db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
            ++ready;
            // Each side waits for the other to have opened the library, so that the loops really
            // overlap and one does not finish before the other begins.
            while (ready.load() < 2) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kToggles; ++i) {
                // Steps of 7 modulo 5 reach all five videos in turn: seed 0 gives 0, 2, 4, 1, 3
                // and seed 1 gives 1, 3, 0, 2, 4.
                const int k = (i * 7 + seed) % int(ids.size());
                try {
                    // One toggle in three is for watched: i = 0, 3, 6 with seed 0 and i = 2, 5, 8
                    // with seed 1. That makes 500 watched and 1000 favourite toggles on each side.
                    if ((i + seed) % 3 == 0) {
                        // Counted only when the call says the flag was changed, since the final
                        // check relies on acknowledged toggles.
                        if (toggle_watched_flag(db, ids[k])) {
                            ++watched_done[k];
                        }
                    } else if (toggle_favorite_flag(db, ids[k])) {
                        ++favorite_done[k];
                    }
                } catch (const DatabaseError& e) {
                    qWarning() << "toggle failed:" << e.message();
                    // Errors are counted here and compared after the join, as an exception leaving
                    // the second thread would end the program.
                    ++failures;
                }
            }
        };
        std::thread other(toggler, 1);
        toggler(0);
        // The counters are final only once the other thread has ended.
        other.join();

        QCOMPARE(failures.load(), 0);
        for (size_t k = 0; k < ids.size(); ++k) {
            // An even number of toggles returns to the start, an odd one flips it. If both sides
            // read 0 and both wrote 1, two toggles would be acknowledged and the flag would be 1
            // where 2 % 2 gives 0.
            QCOMPARE(library.column(ids[k], "favorite").toInt(), favorite_done[k].load() % 2);
            // Watched began at 1, so three toggles give 1 - 1 = 0 and four give 1 - 0 = 1.
            QCOMPARE(library.column(ids[k], "watched").toInt(), 1 - watched_done[k].load() % 2);
        }
    }

    void protected_flag_round_trip()
    {
        test::LibraryFixture library(QStringLiteral("protect"));
        Database& db = library.db();
        const qint64 id = library.add({{"title", "Epsilon"}});
        // next_protected_value gives the value to write, the opposite of the stored one, and
        // set_protected_flag writes it. A protected video leaves the "all" section and comes back
        // when released.
        QCOMPARE(next_protected_value(db, id), std::optional<int>(1));
        set_protected_flag(db, id, 1);
        QVERIFY(!section_ids(db, "all").contains(id));
        QCOMPARE(next_protected_value(db, id), std::optional<int>(0));
        set_protected_flag(db, id, 0);
        QVERIFY(section_ids(db, "all").contains(id));
    }

    void protected_outcome_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("filter");
        // True when a video is protected from outside the protected section; inside it the space
        // stays open, for protecting as for releasing.
        QTest::addColumn<bool>("lock");
        QTest::addColumn<QString>("status");
        QTest::newRow("protect from a section") << 1 << "all" << true << "Vidéo placée en section protégée.";
        QTest::newRow("protect from home") << 1 << "smart" << true << "Vidéo placée en section protégée.";
        QTest::newRow("protect inside the space")
            << 1 << "protected" << false << "Vidéo placée en section protégée.";
        QTest::newRow("release inside the space")
            << 0 << "protected" << false << "Vidéo retirée de la section protégée.";
    }
    void protected_outcome()
    {
        QFETCH(int, value);
        QFETCH(QString, filter);
        QFETCH(bool, lock);
        QFETCH(QString, status);
        // Needs no library: the outcome depends on the written value and the section on screen.
        const ActionOutcome outcome = protected_flag_outcome(value, section_key_from_text(filter).value());
        QVERIFY(outcome.changed);
        // Unlike the favourite and watched toggles, this one drops the selection and names no
        // video to select.
        QVERIFY(outcome.clear_selection);
        QCOMPARE(outcome.select, std::nullopt);
        QCOMPARE(outcome.lock_protected_space, lock);
        QCOMPARE(outcome.status, status);
    }
};

QTEST_GUILESS_MAIN(TestVideoFlags)
#include "tst_video_flags.moc"
