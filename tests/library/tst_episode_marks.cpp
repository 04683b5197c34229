// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "app/process_launcher.h"
#include "library/content_key.h"
#include "library/episode_mark_scanner.h"
#include "library/episode_marks_store.h"
#include "support/library_fixture.h"
#include "support/season_clips.h"
#include "support/test_environment.h"

using namespace orvela;

namespace {

// Describes the season that the tests scan: 45 s of titles and 30 s of credits in each 420 s
// episode. The expected times further down come from these numbers, so a change here has to be
// carried into them.
test::SeasonRecipe four_episodes()
{
    test::SeasonRecipe recipe;
    recipe.titles_seconds = 45.0;
    recipe.credits_seconds = 30.0;
    // The titles begin at a different time in most episodes. For the second one they run from 31.7
    // s to 31.7 + 45 = 76.7 s, the values that the scanner test looks for.
    for (const double cold_open : {0.0, 31.7, 12.2, 0.0}) {
        test::EpisodeRecipe episode;
        episode.length = 420.0;
        episode.cold_open = cold_open;
        recipe.episodes.push_back(episode);
    }
    return recipe;
}

} // namespace

// Checks the path from catalogued episodes to stored marks, first through the store functions
// alone, then through the scanner that runs them in passes. Each test opens a library under its
// own name and fills it with catalogue(), so the tests share nothing but the made clips.
class TestEpisodeMarks : public QObject {
    Q_OBJECT

private:
    // Filled once in initTestCase and then only copied from or pointed at. It holds four episodes,
    // so catalogue() must not be asked for a count above 4.
    std::vector<test::MadeEpisode> m_made;
    QString m_library_dir;

    // Copies of the made episodes in a season folder of their own, catalogued as series
    // episodes of season 1: episodes first + 1 to count.
    QList<qint64> catalogue(test::LibraryFixture& library, const QString& name, int count, int first = 0)
    {
        // The name keeps the copies of one test out of the season folder of another, which matters
        // because seasons are grouped by folder.
        const QString folder = QDir(test::sandbox_root()).filePath(name + QStringLiteral("/Saison 1"));
        QDir().mkpath(folder);
        QList<qint64> ids;
        // Here first is a zero-based index and count is the end, not a number of files to add:
        // first = 3 with count = 4 adds episode 4 alone.
        for (int i = first; i < count; ++i) {
            const QString path =
                QDir(folder).filePath(QStringLiteral("Serie.S01E%1.mkv").arg(i + 1, 2, 10, QLatin1Char('0')));
            if (!QFile::exists(path)) {
                QFile::copy(m_made[size_t(i)].path, path);
            }
            // The ids come back in episode order, so with first = 0, ids[1] is episode 2.
            ids << library.add({{"path", path},
                                {"title", "Serie"},
                                {"clean_title", "serie"},
                                {"media_type", QStringLiteral("Série")},
                                {"season", 1},
                                {"episode", i + 1},
                                {"duration", 420.0}});
        }
        return ids;
    }

    // Runs one pass and returns false if it has not finished within two minutes. The spy's wait()
    // counts only signals that arrive after it begins, so this relies on pass_finished coming from
    // the event loop and not from inside run_soon().
    static bool wait_for_pass(EpisodeMarkScanner& scanner)
    {
        QSignalSpy finished(&scanner, &EpisodeMarkScanner::pass_finished);
        scanner.run_soon(0);
        return finished.wait(120'000);
    }

private slots:
    void initTestCase()
    {
        // The folder of the other season tests: the episodes they share are made once.
        m_made = test::make_season(QStringLiteral(ORVELA_TEST_CLIPS_DIR "/season"), four_episodes());
    }

    void seasons_are_grouped_by_folder_and_season_and_left_once_marked()
    {
        test::LibraryFixture library(QStringLiteral("marks-groups"));
        const QList<qint64> ids = catalogue(library, QStringLiteral("groups"), 3);
        // Another season in the same folder, a film, and an episode whose file is gone.
        const QString folder = QFileInfo(library.column(ids[0], "path").toString()).absolutePath();
        QFile::copy(m_made[3].path, QDir(folder).filePath(QStringLiteral("Serie.S02E01.mkv")));
        library.add({{"path", QDir(folder).filePath(QStringLiteral("Serie.S02E01.mkv"))},
                     {"media_type", QStringLiteral("Série")},
                     {"season", 2},
                     {"episode", 1}});
        // This file exists, so its media type is what has to keep it out of the seasons.
        library.add({{"path", m_made[0].path}, {"media_type", QStringLiteral("Film")}});
        // Same folder and season as the three real episodes: if the missing file were not left
        // out, the first group would have four files.
        library.add({{"path", QDir(folder).filePath(QStringLiteral("gone.mkv"))},
                     {"media_type", QStringLiteral("Série")},
                     {"season", 1},
                     {"episode", 9}});

        std::vector<SeasonToMark> seasons = fetch_seasons_to_mark(library.db());
        QCOMPARE(seasons.size(), size_t(2));
        QCOMPARE(seasons[0].season.toInt(), 1);
        QCOMPARE(seasons[0].files.size(), size_t(3));
        QCOMPARE(seasons[0].files[1].id, ids[1]);
        QCOMPARE(seasons[0].files[1].content_key, file_content_key(seasons[0].files[1].path));
        QVERIFY(seasons[0].files[1].new_key); // catalogued without its key: it is worked out
        QCOMPARE(seasons[1].season.toInt(), 2);

        // Marked: neither is asked for again, and the keys the library lacked are kept.
        for (const SeasonToMark& season : seasons) {
            // One empty EpisodeMarks per file. A season where nothing was found must still count
            // as marked, or it would be compared again on every pass.
            store_season_marks(library.db(), season, std::vector<EpisodeMarks>(season.files.size()));
        }
        QVERIFY(fetch_seasons_to_mark(library.db()).empty());
        QCOMPARE(
            library.db().query_value("SELECT content_key FROM video_files WHERE id = ?", {ids[1]}).toString(),
            seasons[0].files[1].content_key);

        // A new episode in the season has the whole season compared again.
        catalogue(library, QStringLiteral("groups"), 4, 3);
        // The three episodes already marked come back along with the new one, 3 + 1 = 4 files.
        // Season 2 did not change and stays out.
        seasons = fetch_seasons_to_mark(library.db());
        QCOMPARE(seasons.size(), size_t(1));
        QCOMPARE(seasons[0].files.size(), size_t(4));
    }

    void marks_are_read_back_for_the_video_and_nothing_found_reads_as_none()
    {
        test::LibraryFixture library(QStringLiteral("marks-read"));
        const QList<qint64> ids = catalogue(library, QStringLiteral("read"), 2);
        const std::vector<SeasonToMark> seasons = fetch_seasons_to_mark(library.db());
        QCOMPARE(seasons.size(), size_t(1));
        // Marks are matched to the season's files by position: marks[0] belongs to ids[0], and
        // marks[1] stays empty for ids[1].
        std::vector<EpisodeMarks> marks(2);
        marks[0].intro = MarkedPart{31.7, 76.7, 0.9};
        marks[0].credits = MarkedPart{390.0, 420.0, 0.8};
        store_season_marks(library.db(), seasons[0], marks);

        const EpisodeMarks first = fetch_episode_marks(library.db(), ids[0]);
        QCOMPARE(first.intro, marks[0].intro);
        QCOMPARE(first.credits, marks[0].credits);
        const EpisodeMarks second = fetch_episode_marks(library.db(), ids[1]);
        QVERIFY(!second.intro && !second.credits);
        // An id that was never catalogued reads as having no marks.
        QVERIFY(!fetch_episode_marks(library.db(), 9999).intro);
    }

    void the_skip_choice_is_kept_per_series()
    {
        test::LibraryFixture library(QStringLiteral("marks-choice"));
        const QList<qint64> ids = catalogue(library, QStringLiteral("choice"), 2);
        const qint64 film = library.add({{"title", "Un film"}, {"media_type", "Film"}});
        const QString series = series_key_of(library.db(), ids[0]);
        QVERIFY(!series.isEmpty());
        // Both episodes give the same key, which is what lets a choice made on one apply to the
        // other.
        QCOMPARE(series_key_of(library.db(), ids[1]), series);
        QVERIFY(series_key_of(library.db(), film).isEmpty());
        // Before any choice is stored, the answer is no.
        QVERIFY(!series_skips_credits(library.db(), series));
        set_series_skips_credits(library.db(), series, true);
        QVERIFY(series_skips_credits(library.db(), series));
        set_series_skips_credits(library.db(), series, false);
        QVERIFY(!series_skips_credits(library.db(), series));
    }

    void the_scanner_marks_the_seasons_once_then_costs_nothing()
    {
        test::LibraryFixture library(QStringLiteral("marks-scanner"));
        library.db().enable_write_ahead_log();
        const QList<qint64> ids = catalogue(library, QStringLiteral("scanner"), 4);
        EpisodeMarkScanner scanner;
        scanner.set_library(&library.db());
        QSignalSpy marked(&scanner, &EpisodeMarkScanner::season_marked);
        QVERIFY(wait_for_pass(scanner));
        QCOMPARE(marked.size(), 1);
        // Episode 2 is the telling one, because its titles do not start at zero. Each edge may be
        // off by up to one second, so a start from 30.7 to 32.7 passes.
        const EpisodeMarks second = fetch_episode_marks(library.db(), ids[1]);
        QVERIFY(second.intro.has_value());
        QVERIFY(std::abs(second.intro->start - 31.7) <= 1.0);
        QVERIFY(std::abs(second.intro->end - 76.7) <= 1.0);
        QVERIFY(second.credits.has_value());

        // Unchanged files: the next pass starts no child at all.
        const quint64 children = orvela_subprocess_started_count();
        QVERIFY(wait_for_pass(scanner));
        // The spy keeps counting across passes, so a size still at 1 means the second pass marked
        // no season.
        QCOMPARE(marked.size(), 1);
        QCOMPARE(orvela_subprocess_started_count(), children);
    }

    void a_season_played_from_waits_for_the_player_and_a_stopped_pass_resumes_later()
    {
        test::LibraryFixture library(QStringLiteral("marks-busy"));
        library.db().enable_write_ahead_log();
        const QList<qint64> ids = catalogue(library, QStringLiteral("busy"), 3);
        const QString folder = QFileInfo(library.column(ids[0], "path").toString()).absolutePath();
        // The scanner's callback captures this list by reference, so clearing it later changes
        // what the scanner is told. It is declared outside the block so that it outlives the
        // scanner.
        QStringList busy{folder};
        {
            EpisodeMarkScanner scanner;
            scanner.set_library(&library.db());
            scanner.set_busy_folders([&busy] { return busy; });
            QSignalSpy marked(&scanner, &EpisodeMarkScanner::season_marked);
            // The pass still finishes when its one season is busy; the season is passed over, not
            // waited for.
            QVERIFY(wait_for_pass(scanner));
            QCOMPARE(marked.size(), 0);
            QVERIFY(!fetch_episode_marks(library.db(), ids[0]).intro);

            // The player opens while the season is being worked on: its work stops unwritten.
            busy.clear();
            scanner.run_soon(0);
            // stop() has to land while a pass is under way, so the event loop is run until the
            // pass has begun.
            QTRY_VERIFY_WITH_TIMEOUT(scanner.is_running(), 10'000);
            scanner.stop();
            // Checked with no event loop in between: the pass must be over by the time stop()
            // returns.
            QVERIFY(!scanner.is_running());
        }
        QVERIFY(!fetch_episode_marks(library.db(), ids[0]).intro);
        // The interrupted season is still listed as a whole, which is what lets a later scanner
        // take it up.
        QCOMPARE(fetch_seasons_to_mark(library.db()).size(), size_t(1));

        // The next program goes on with it.
        EpisodeMarkScanner next;
        // This scanner shares only the library with the first one, and no busy folders are set on
        // it.
        next.set_library(&library.db());
        QSignalSpy marked(&next, &EpisodeMarkScanner::season_marked);
        QVERIFY(wait_for_pass(next));
        QCOMPARE(marked.size(), 1);
        QVERIFY(fetch_episode_marks(library.db(), ids[0]).intro.has_value());
        QVERIFY(fetch_seasons_to_mark(library.db()).empty());
    }
};

// Supplies a main() with an event loop but no GUI, which the signal waits above depend on.
QTEST_GUILESS_MAIN(TestEpisodeMarks)
#include "tst_episode_marks.moc"
