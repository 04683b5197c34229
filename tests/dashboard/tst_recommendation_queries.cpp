// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <QFile>
#include <QTest>

#include "app/app_paths.h"
#include "library/browse_state.h"
#include "support/library_fixture.h"
#include "dashboard/recommendation_queries.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/metadata_guess.h"
#include "library/video_row.h"

using namespace orvela;
using orvela::test::ids_of;
using orvela::test::LibraryFixture;
using orvela::test::titles_of;

namespace {

// Runs the recommendation queries on a small library made for each test and checks which rows come
// back and in what order. Rows are written as column and value pairs, a query is called on the
// same connection, and its ids or titles are compared with an exact list. The expected orders rest
// on scores, so rows are chosen to sit just on either side of a threshold or to tie on one key and
// differ on the next. init and cleanup replace the library around each test and each data row, so
// nothing carries over.
const QString kSerie = QStringLiteral("Série");

// Leaves the other fields at their defaults; the empty default search stands for no filter.
BrowseState browsing(const QString& search = QString())
{
    BrowseState state;
    state.search_text = search;
    return state;
}

// An episode written "1x3w": season 1, episode 3, then how it was seen: w watched, p played,
// g progress 0.11, q progress 0.1 (not enough to count), - not at all.
QVariantMap episode(const QString& spec, const QString& title = QStringLiteral("Show"),
                    const QString& folder = QStringLiteral("Show"))
{
    // The x splits the numbers and the last character is the mark. For "1x10-", x is 1, so the
    // season is left(1) = "1" and the episode is mid(2, 5 - 1 - 2) = "10".
    const qsizetype x = spec.indexOf(QLatin1Char('x'));
    QVariantMap values{{"title", title},
                       {"folder", folder},
                       {"media_type", kSerie},
                       {"season", spec.left(x).toInt()},
                       {"episode", spec.mid(x + 1, spec.size() - x - 2).toInt()}};
    switch (spec.back().toLatin1()) {
    case 'w':
        values.insert("watched", 1);
        break;
    case 'p':
        values.insert("play_count", 1);
        break;
    case 'g':
        values.insert("progress", 0.11);
        break;
    case 'q':
        values.insert("progress", 0.1);
        break;
    // Covers '-', and leaves the columns for plays, progress and watched out of the map.
    default:
        break;
    }
    return values;
}

// Gives back the form used in the specs without the mark, so results can be compared with strings
// such as "1x4". A null episode prints as 0.
QString episode_label(const VideoRow& row)
{
    return QStringLiteral("%1x%2").arg(row.integer("season")).arg(row.integer("episode"));
}

} // namespace

class TestRecommendationQueries : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reference_is_the_selection();
    void reference_skips_a_protected_selection();
    void reference_without_any_opened_video();
    void similar_scoring_data();
    void similar_scoring();
    void similar_order();
    void similar_counts_a_generic_shared_folder();
    void similar_search_filter();
    void similar_keeps_eighty();
    void similar_ranks_every_shared_word_above_a_full_folder();
    void similar_finds_what_it_shares_data();
    void similar_finds_what_it_shares();

    void continue_rows();
    void recent_rows();
    void trending_rows();
    void recommended_rows();
    void series_in_progress_rows();
    void limits_are_applied_data();
    void limits_are_applied();

    void next_episode_data();
    void next_episode();
    void next_episode_groups_and_order();

    void saga_groups();
    void saga_generic_folders_data();
    void saga_generic_folders();
    void saga_size_order_and_six_per_group();
    void saga_titles_compare_by_code_point();

    void hero_order();
    void hero_pinned_pick();
    void hero_pinned_pick_whose_file_is_gone();

    void protected_videos_are_never_returned();
    void protected_videos_do_not_shape_the_lists();
    void null_columns_are_read();
    void errors_with_a_missing_column();
    void errors_with_a_missing_table();
    void list_indexes_are_made_again_at_opening();

private:
    // Held by pointer so that it can be destroyed and rebuilt between tests of the one test
    // object.
    std::unique_ptr<LibraryFixture> m_library;
    // Goes up for each test and data row and is not reset, which keeps the fixture names distinct
    // within a run.
    int m_run = 0;
};

// Qt Test calls this before each test function and before each row of a data-driven one.
void TestRecommendationQueries::init()
{
    m_library = std::make_unique<LibraryFixture>(QStringLiteral("reco_%1").arg(++m_run));
}

// Ends the library before the next init. make_unique builds the new fixture before the assignment
// would free an old one, so without this reset two of them would exist for a moment.
void TestRecommendationQueries::cleanup()
{
    m_library.reset();
}

void TestRecommendationQueries::reference_is_the_selection()
{
    LibraryFixture& f = *m_library;
    const qint64 opened = f.add({{"title", "Opened"}, {"last_opened", "2024-03-01 10:00:00"}});
    // Never opened, so it can be the reference through the selection alone.
    const qint64 chosen = f.add({{"title", "Chosen"}});

    std::optional<VideoRow> reference = last_context_row(f.db(), chosen);
    QVERIFY(reference);
    QCOMPARE(reference->id(), chosen);

    // A selection that no longer exists falls back to the video opened last.
    reference = last_context_row(f.db(), 9999);
    QVERIFY(reference);
    QCOMPARE(reference->id(), opened);

    // No selection and a selection that has vanished lead to the same fallback.
    reference = last_context_row(f.db(), std::nullopt);
    QVERIFY(reference);
    QCOMPARE(reference->id(), opened);
}

void TestRecommendationQueries::reference_skips_a_protected_selection()
{
    LibraryFixture& f = *m_library;
    f.add({{"title", "Older"}, {"folder", "Same"}, {"last_opened", "2024-01-01 10:00:00"}});
    const qint64 latest =
        f.add({{"title", "Latest"}, {"folder", "Same"}, {"last_opened", "2024-02-01 10:00:00"}});
    // Shares the folder with the other two, so it would score in the similar list if protection
    // did not keep it out.
    const qint64 secret = f.add({{"title", "Secret"}, {"folder", "Same"}, {"protected", 1}});

    const std::optional<VideoRow> reference = last_context_row(f.db(), secret);
    QVERIFY(reference);
    QCOMPARE(reference->id(), latest);

    // Built around the latest video: it is never part of its own list, nor is the secret one.
    const QList<VideoRow> similar = fetch_similar_rows(f.db(), browsing(), secret);
    // Latest is the reference and Secret is protected, which leaves Older, found through the
    // shared folder.
    QCOMPARE(titles_of(similar), QStringList{"Older"});
}

// With nothing opened, the reference is the visible video played most, and a tie goes to the one
// added later: "Five newest" over "Five first".
void TestRecommendationQueries::reference_without_any_opened_video()
{
    LibraryFixture& f = *m_library;
    f.add({{"title", "Three"}, {"play_count", 3}});
    f.add({{"title", "Five first"}, {"play_count", 5}});
    const qint64 newest = f.add({{"title", "Five newest"}, {"play_count", 5}});
    // A null play count must neither win nor break the ordering.
    f.add({{"title", "Unknown"}, {"play_count", QVariant()}});
    // Fifty plays would make this the reference if protected rows took part in the fallback.
    f.add({{"title", "Hidden"}, {"play_count", 50}, {"protected", 1}});

    const std::optional<VideoRow> reference = last_context_row(f.db(), std::nullopt);
    QVERIFY(reference);
    QCOMPARE(reference->id(), newest);
}

// A row is listed when its score is above zero. The points at work are 120 for the folder, 100 for
// the saga key, 25 for a shared word, 8 for a favourite and one per play up to 10, less 5 once
// watched.
void TestRecommendationQueries::similar_scoring_data()
{
    // The reference is "Toy Story 3" in the folder Pixar, never played; one candidate per case.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("favorite");
    QTest::addColumn<int>("play_count");
    QTest::addColumn<int>("watched");
    QTest::addColumn<bool>("listed");

    QTest::newRow("unrelated") << "Heat"
                               << "Crime" << 0 << 0 << 0 << false;
    // The edge of the rule: a score of exactly 0 is left out, and one more play, in the next row,
    // brings the video in.
    QTest::newRow("watched, played 5 times: 5 - 5") << "Heat"
                                                    << "Crime" << 0 << 5 << 1 << false;
    QTest::newRow("watched, played 6 times: 6 - 5") << "Heat"
                                                    << "Crime" << 0 << 6 << 1 << true;
    // Scores 10 - 5 = 5. It would be listed without the cap too; the cap itself shows in
    // similar_order, where the same counts rank below a favourite's 8.
    QTest::newRow("watched, played 40 times: capped at 10") << "Heat"
                                                            << "Crime" << 0 << 40 << 1 << true;
    QTest::newRow("watched favourite never played: 8 - 5") << "Heat"
                                                           << "Crime" << 1 << 0 << 1 << true;
    QTest::newRow("played once") << "Heat"
                                 << "Crime" << 0 << 1 << 0 << true;
    // The penalty for a watched video is small beside the folder: 120 - 5 = 115.
    QTest::newRow("same folder") << "Heat"
                                 << "Pixar" << 0 << 0 << 1 << true;
    QTest::newRow("same folder, other case and spaces") << "Heat"
                                                        << "  PIXAR " << 0 << 0 << 0 << true;
    // The key leaves out the trailing number, so "Toy Story 3" and "Toy Story" belong to one saga.
    QTest::newRow("same saga key") << "Toy Story"
                                   << "Other" << 0 << 0 << 0 << true;
    // "story" is shared but the keys differ, so the word's 25 points are what lists it.
    QTest::newRow("one shared word") << "Story Time"
                                     << "Other" << 0 << 0 << 0 << true;
    QTest::newRow("one shared word, watched") << "A Story"
                                              << "Other" << 0 << 0 << 1 << true;
    // "toy" stands in both titles, but three letters are too few for it to score.
    QTest::newRow("short words are not common words") << "Toy Soldiers"
                                                      << "Other" << 0 << 0 << 0 << false;
    // Words are compared whole: "story" at the start of "storyboard" earns nothing.
    QTest::newRow("word inside a longer word") << "Storyboard"
                                               << "Other" << 0 << 0 << 0 << false;
}

void TestRecommendationQueries::similar_scoring()
{
    QFETCH(QString, title);
    QFETCH(QString, folder);
    QFETCH(int, favorite);
    QFETCH(int, play_count);
    QFETCH(int, watched);
    QFETCH(bool, listed);

    LibraryFixture& f = *m_library;
    const qint64 reference = f.add({{"title", "Toy Story 3"}, {"folder", "Pixar"}});
    const qint64 candidate = f.add({{"title", title},
                                    {"folder", folder},
                                    {"favorite", favorite},
                                    {"play_count", play_count},
                                    {"watched", watched}});

    // Looks for the candidate's id instead of comparing the list, so one test body serves listed
    // and unlisted rows alike.
    QCOMPARE(ids_of(fetch_similar_rows(f.db(), browsing(), reference)).contains(candidate), listed);
}

// Covers the ranking from 245 points down to 5. Equal scores go by title without regard to case,
// then by id, which is how four favourites at 8 come out as Alpha, Beta, beta, Zorro.
void TestRecommendationQueries::similar_order()
{
    LibraryFixture& f = *m_library;
    const qint64 reference = f.add({{"title", "Toy Story 3"}, {"folder", "Pixar"}});
    f.add({{"title", "Zorro"}, {"folder", "Z"}, {"favorite", 1}});                     // 8
    // Without the cap on plays this would be 40 - 5 = 35 and would stand above the favourites
    // instead of last.
    f.add({{"title", "Often"}, {"folder", "O"}, {"play_count", 40}, {"watched", 1}});  // 10 - 5
    // "Toys" is not the reference's "Toy", so "story" is the one word that counts.
    f.add({{"title", "A Story of Toys"}, {"folder", "Other"}});                        // shared word: 25
    f.add({{"title", "Beta"}, {"folder", "B1"}, {"favorite", 1}});                     // 8
    f.add({{"title", "Heat"}, {"folder", "Pixar"}});                                   // folder: 120
    f.add({{"title", "beta"}, {"folder", "B2"}, {"favorite", 1}});                     // 8, after Beta by id
    // Key and word together, 100 + 25, just pass the folder's 120, which puts this row ahead of
    // Heat.
    f.add({{"title", "Toy Story 2"}, {"folder", "Disney"}});                           // key and word: 125
    f.add({{"title", "Alpha"}, {"folder", "A"}, {"favorite", 1}});                     // 8
    f.add({{"title", "Toy Story"}, {"folder", "Pixar"}});                              // 120 + 100 + 25
    f.add({{"title", "Ignored"}, {"folder", "I"}, {"play_count", 5}, {"watched", 1}}); // 0
    // Would tie with "Toy Story" at 245 points if it were not protected.
    f.add({{"title", "Toy Story 4"}, {"folder", "Pixar"}, {"protected", 1}});

    const QList<VideoRow> rows = fetch_similar_rows(f.db(), browsing(), reference);
    QCOMPARE(titles_of(rows), (QStringList{"Toy Story", "Toy Story 2", "Heat", "A Story of Toys", "Alpha",
                                           "Beta", "beta", "Zorro", "Often"}));
    // Whole records come back.
    QCOMPARE(rows.first().names(),
             m_library->db().query_rows("SELECT * FROM videos LIMIT 1").first().names());
    // Reads a column that took part in the scoring, to see that its stored spelling is returned
    // and not a folded one.
    QCOMPARE(rows.first().text("folder"), QStringLiteral("Pixar"));
}

// "Films" is too general to form a saga group, yet in the similar list it still earns the folder's
// 120 points. That puts Ronin ahead of a favourite played ten times, at 8 + 10 = 18.
void TestRecommendationQueries::similar_counts_a_generic_shared_folder()
{
    LibraryFixture& f = *m_library;
    const qint64 reference = f.add({{"title", "Heat"}, {"folder", "Films"}});
    f.add({{"title", "Favourite"}, {"folder", "Elsewhere"}, {"favorite", 1}, {"play_count", 10}});
    f.add({{"title", "Ronin"}, {"folder", "films"}});

    QCOMPARE(titles_of(fetch_similar_rows(f.db(), browsing(), reference)),
             (QStringList{"Ronin", "Favourite"}));
}

// The search is trimmed, ignores case and looks in both title and folder. It narrows the scored
// list and adds no points of its own.
void TestRecommendationQueries::similar_search_filter()
{
    LibraryFixture& f = *m_library;
    const qint64 reference = f.add({{"title", "Prometheus"}, {"folder", "Ridley"}});
    f.add({{"title", "ALIEN Resurrection"}, {"folder", "Jeunet"}, {"favorite", 1}});
    // Found through its folder, since the title does not contain the search.
    f.add({{"title", "Predator"}, {"folder", "Alien Vs"}, {"favorite", 1}});
    f.add({{"title", "Heat"}, {"folder", "Mann"}, {"favorite", 1}});
    // The accent counts: "Aliénor" does not match "alien", although it is a favourite and would
    // otherwise be listed.
    f.add({{"title", "Aliénor"}, {"folder", "Histoire"}, {"favorite", 1}});
    f.add({{"title", "The Alienist"}, {"folder", "Crime"}}); // matches the search but scores 0

    QCOMPARE(titles_of(fetch_similar_rows(f.db(), browsing(QStringLiteral("  Alien ")), reference)),
             (QStringList{"ALIEN Resurrection", "Predator"}));
    // Spaces alone mean no filter, so the four favourites return; The Alienist still scores 0 and
    // stays out.
    QCOMPARE(fetch_similar_rows(f.db(), browsing(QStringLiteral("   ")), reference).size(), 4);
}

void TestRecommendationQueries::similar_keeps_eighty()
{
    LibraryFixture& f = *m_library;
    const qint64 reference = f.add({{"title", "Reference"}, {"folder", "Shared"}});
    {
        // One transaction for the 90 rows spares a commit per insert. The braces end it before the
        // list is read.
        Transaction transaction(f.db());
        for (int i = 0; i < 90; ++i) {
            f.add({{"title", QStringLiteral("Clip %1").arg(i)}, {"folder", "Shared"}});
        }
        transaction.commit();
    }
    // Ninety rows score 120 each, so it is the limit that sets the size.
    QCOMPARE(fetch_similar_rows(f.db(), browsing(), reference).size(), SIMILAR_ROWS_LIMIT);
    // Eighty and more rows share the folder: a favourite played ten times stays out.
    const qint64 liked =
        f.add({{"title", "Liked"}, {"folder", "Other"}, {"favorite", 1}, {"play_count", 10}});
    // At 8 + 10 = 18 points it ranks below the ninety rows worth 120, so it cannot reach the first
    // eighty.
    QVERIFY(!ids_of(fetch_similar_rows(f.db(), browsing(), reference)).contains(liked));
}

// Eighty and more rows share the reference's folder, and none its saga key: a row elsewhere
// that shares its five title words scores more than each of them and heads the list.
void TestRecommendationQueries::similar_ranks_every_shared_word_above_a_full_folder()
{
    LibraryFixture& f = *m_library;
    const QString title = QStringLiteral("Alpha Bravo Charlie Delta Echo");
    const QString reordered = QStringLiteral("Echo Delta Charlie Bravo Alpha");
    // A shared key would add 100 points and explain the first place by itself; the test needs the
    // words to do it alone.
    QVERIFY(smart_title_key(title) != smart_title_key(reordered));
    const qint64 reference = f.add({{"title", title}, {"folder", "Shared"}});
    {
        Transaction transaction(f.db());
        // Eighty-five rows at 120 points are enough to fill the list, so a search that stopped at
        // the folder's rows would not see the one added below.
        for (int i = 0; i < 85; ++i) {
            f.add({{"title", QStringLiteral("Clip %1").arg(i)}, {"folder", "Shared"}});
        }
        transaction.commit();
    }
    // Five words give 5 x 25 = 125, just above the folder's 120. Four would give 100 and leave the
    // row out, so each word has to be counted, the four-letter "Echo" included.
    const qint64 words = f.add({{"title", reordered}, {"folder", "Elsewhere"}});
    const QList<qint64> ids = ids_of(fetch_similar_rows(f.db(), browsing(), reference));
    // One place goes to the row with the words and the remaining 79 to rows of the folder.
    QCOMPARE(ids.size(), SIMILAR_ROWS_LIMIT);
    QCOMPARE(ids.first(), words);
}

// The rows set apart what counts as the same folder, key or word once case, accents and spaces
// vary. Folder, key and word are worth at least 25 points, so a listed candidate comes before the
// favourite at 8 that the test adds.
void TestRecommendationQueries::similar_finds_what_it_shares_data()
{
    // The reference's title and folder, and one candidate's title (null: its file's name),
    // path and folder; the candidate is never played nor a favourite.
    QTest::addColumn<QVariant>("reference_title");
    QTest::addColumn<QString>("reference_folder");
    QTest::addColumn<QVariant>("title");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("listed");
    const QVariant none;

    // Lower-casing has to reach beyond ASCII, which SQLite's built-in lower() does not: É must
    // equal é.
    QTest::newRow("folder in other case, accents and spaces")
        << QVariant("Heat") << "Été Pixar" << QVariant("Ronin") << "/v/1.mkv"
        << "  ÉTÉ PIXAR " << true;
    // Full case folding turns ß into ss and would make these equal; the folder comparison must
    // keep them apart.
    QTest::newRow("folder folded alike but not the same")
        << QVariant("Heat") << "Straße" << QVariant("Ronin") << "/v/1.mkv"
        << "STRASSE" << false;
    // The folder is compared whole, so a common beginning is not enough.
    QTest::newRow("a longer folder") << QVariant("Heat") << "Pixar" << QVariant("Ronin") << "/v/1.mkv"
                                     << "Pixar Films" << false;
    // The minimum length for title words does not apply to folders; two letters still match.
    QTest::newRow("folder of two letters") << QVariant("Heat") << "TV" << QVariant("Ronin") << "/v/1.mkv"
                                           << "tv" << true;
    QTest::newRow("folder of two letters, another")
        << QVariant("Heat") << "TV" << QVariant("Ronin") << "/v/1.mkv"
        << "tv2" << false;
    // Double quotes are part of the name and must come through the lookup as ordinary characters.
    QTest::newRow("quotes in the folder")
        << QVariant("Heat") << "Le \"Cri\"" << QVariant("Ronin") << "/v/1.mkv"
        << "le \"cri\"" << true;
    // With a null title the words come from the file's name without its extension. The folders and
    // the keys differ here, so the match rests on one accented word.
    QTest::newRow("a word of the file's name")
        << QVariant("Alien Résurrection") << "A" << none << "/v/RÉSURRECTION.mkv"
        << "B" << true;
    // Folders are compared with folders and titles with titles: the candidate's folder is a word
    // of the reference's title and still counts for nothing.
    QTest::newRow("a word of the folder is not a title word")
        << QVariant("Alien Résurrection") << "A" << QVariant("Ronin") << "/v/1.mkv"
        << "Résurrection" << false;
    // The number is dropped from "Amélie 2", and both spellings fold to one key.
    QTest::newRow("the saga key, accents and case")
        << QVariant("Amélie 2") << "A" << QVariant("AMÉLIE") << "/v/1.mkv"
        << "B" << true;
    QTest::newRow("no folder, no word: nothing shared")
        << QVariant("Heat") << "" << QVariant("Heat") << "/v/1.mkv"
        << "" << true;
    // The fallback works on the reference's side as well: its words come from "Résurrection
    // Heat.mkv", the path the test gives it.
    QTest::newRow("untitled reference") << none << "" << QVariant("Résurrection") << "/v/1.mkv"
                                        << "B" << true;
}

// Whatever the reference shares with a row (its folder, saga key or title words), spelt in
// other letters, the list finds it as if every row were read.
void TestRecommendationQueries::similar_finds_what_it_shares()
{
    QFETCH(QVariant, reference_title);
    QFETCH(QString, reference_folder);
    QFETCH(QVariant, title);
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, listed);

    LibraryFixture& f = *m_library;
    const qint64 reference = f.add(
        {{"title", reference_title}, {"path", "/ref/Résurrection Heat.mkv"}, {"folder", reference_folder}});
    // Has neither plays nor a favourite mark, so it is listed through what it shares or not at
    // all.
    const qint64 candidate = f.add({{"title", title}, {"path", path}, {"folder", folder}});
    // Rows that score only by being favourites or played come after every row that shares
    // something, and are read only when those are fewer than the list holds.
    const qint64 liked = f.add({{"title", "Zorro"}, {"folder", "Z"}, {"favorite", 1}});
    const QList<qint64> ids = ids_of(fetch_similar_rows(f.db(), browsing(), reference));
    QCOMPARE(ids.contains(candidate), listed);
    // Holds in both cases: a listed candidate has more than 8 points and comes first, and an
    // unlisted one leaves this row by itself.
    QCOMPARE(ids.last(), liked);
}

void TestRecommendationQueries::continue_rows()
{
    LibraryFixture& f = *m_library;
    // Both bounds are exclusive. This row, the next one and the one without progress carry the
    // newest date of the test, so any of them let in by mistake would head the list.
    f.add({{"title", "Lower bound"}, {"progress", 0.02}, {"updated_at", "2024-09-01 00:00:00"}});
    f.add({{"title", "Upper bound"}, {"progress", 0.90}, {"updated_at", "2024-09-01 00:00:00"}});
    f.add({{"title", "No progress"}, {"progress", QVariant()}, {"updated_at", "2024-09-01 00:00:00"}});
    f.add({{"title", "Half"}, {"progress", 0.5}, {"updated_at", "2024-01-01 00:00:00"}});
    f.add({{"title", "Third"}, {"progress", 0.3}, {"updated_at", "2024-02-01 00:00:00"}});
    // Just above the lower bound, hence listed, and last because its update is the oldest.
    f.add({{"title", "Just started"}, {"progress", 0.0201}, {"updated_at", "2023-01-01 00:00:00"}});
    // This title and the next tie on both dates, so they are ordered by title without regard to
    // case: A before b.
    f.add({{"title", "b never opened"}, {"progress", 0.4}, {"updated_at", "2024-03-01 00:00:00"}});
    f.add({{"title", "A never opened"}, {"progress", 0.4}, {"updated_at", "2024-03-01 00:00:00"}});
    f.add({{"title", "Opened"},
           {"progress", 0.4},
           {"updated_at", "2024-03-01 00:00:00"},
           {"last_opened", "2024-03-01 00:00:00"}});

    QCOMPARE(titles_of(fetch_continue_rows(f.db())),
             (QStringList{"Opened", "A never opened", "b never opened", "Third", "Half", "Just started"}));
}

// Newest first by creation date, the higher id first on equal dates, and a row without a date at
// the end.
void TestRecommendationQueries::recent_rows()
{
    LibraryFixture& f = *m_library;
    f.add({{"title", "Undated"}, {"created_at", QVariant()}});
    f.add({{"title", "Old"}, {"created_at", "2024-01-01 00:00:00"}});
    f.add({{"title", "New, first id"}, {"created_at", "2024-05-01 00:00:00"}});
    f.add({{"title", "New, last id"}, {"created_at", "2024-05-01 00:00:00"}});

    QCOMPARE(titles_of(fetch_recent_rows(f.db())),
             (QStringList{"New, last id", "New, first id", "Old", "Undated"}));
}

// The keys apply in turn: play count, favourite, last opening, creation date. The three rows at
// two plays are split by the second and third keys.
void TestRecommendationQueries::trending_rows()
{
    LibraryFixture& f = *m_library;
    // Added first and still last: its null count ranks no higher than the zero of the row created
    // a month later.
    f.add({{"title", "Never counted"}, {"play_count", QVariant()}, {"created_at", "2024-06-01 00:00:00"}});
    f.add({{"title", "Two, opened earlier"}, {"play_count", 2}, {"last_opened", "2024-01-01 00:00:00"}});
    f.add({{"title", "Five"}, {"play_count", 5}});
    f.add({{"title", "Two, favourite"}, {"play_count", 2}, {"favorite", 1}});
    f.add({{"title", "Two, opened later"}, {"play_count", 2}, {"last_opened", "2024-02-01 00:00:00"}});
    f.add({{"title", "Zero, newer"}, {"play_count", 0}, {"created_at", "2024-07-01 00:00:00"}});

    QCOMPARE(titles_of(fetch_trending_rows(f.db())),
             (QStringList{"Five", "Two, favourite", "Two, opened later", "Two, opened earlier", "Zero, newer",
                          "Never counted"}));
}

// The points differ from the similar list: 30 for a favourite, 18 for a video in progress, 8 for
// one not yet watched, and here 20 for five plays. Equal scores go to the latest update.
void TestRecommendationQueries::recommended_rows()
{
    LibraryFixture& f = *m_library;
    // Marked as watched to lose the 8 points; at 0 it is still listed, since this list sets no
    // minimum score.
    f.add({{"title", "Watched"}, {"watched", 1}, {"updated_at", "2024-09-01 00:00:00"}}); // 0
    f.add({{"title", "Plain, older"}, {"updated_at", "2024-01-01 00:00:00"}});            // 8
    f.add({{"title", "Played"}, {"play_count", 5}, {"watched", 1}});                      // 20
    f.add({{"title", "Favourite"}, {"favorite", 1}, {"watched", 1}});                     // 30
    // 18 + 8 = 26, which falls between the favourite at 30 and the played video at 20.
    f.add({{"title", "In progress"}, {"progress", 0.5}});                                 // 18 + 8
    f.add({{"title", "Plain, newer"}, {"updated_at", "2024-02-01 00:00:00"}});            // 8
    // At exactly 0.9 the 18 points are gone. With them it would rank above the two plain rows;
    // without them it ties with Watched at 0 and follows it by date.
    f.add(
        {{"title", "At 0.9"}, {"progress", 0.9}, {"watched", 1}, {"updated_at", "2024-08-01 00:00:00"}}); // 0

    QCOMPARE(titles_of(fetch_recommended_rows(f.db())),
             (QStringList{"Favourite", "In progress", "Played", "Plain, newer", "Plain, older", "Watched",
                          "At 0.9"}));
}

// A series episode counts as begun through its progress, its plays or an opening. The latest
// opening comes first, and rows that were not opened follow by folder.
void TestRecommendationQueries::series_in_progress_rows()
{
    LibraryFixture& f = *m_library;
    f.add({{"title", "Started"}, {"media_type", kSerie}, {"folder", "B"}, {"progress", 0.5}});
    f.add({{"title", "Played"},
           {"media_type", kSerie},
           {"play_count", 1},
           {"last_opened", "2024-01-01 00:00:00"}});
    f.add({{"title", "Opened"}, {"media_type", kSerie}, {"last_opened", "2024-02-01 00:00:00"}});
    f.add({{"title", "Untouched"}, {"media_type", kSerie}});
    // 0.01 is too little to count as begun.
    f.add({{"title", "Barely"}, {"media_type", kSerie}, {"progress", 0.01}});
    // Opened last of all the rows, so it would head the list if the media type were not checked.
    f.add({{"title", "Film"},
           {"media_type", "Film"},
           {"play_count", 3},
           {"last_opened", "2024-03-01 00:00:00"}});
    // No upper bound here: 0.95 is still in progress. Its folder "a" comes before "B", which a
    // case-sensitive order would turn round.
    f.add({{"title", "Finished"}, {"media_type", kSerie}, {"folder", "a"}, {"progress", 0.95}});

    QCOMPARE(titles_of(fetch_series_in_progress_rows(f.db())),
             (QStringList{"Opened", "Played", "Finished", "Started"}));
}

void TestRecommendationQueries::limits_are_applied_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("expected");

    // Used in the tags alone. The positions must match the array of lambdas in limits_are_applied,
    // or a failure would be reported under another list's name.
    const char* const names[] = {"continue", "recent", "trending", "recommended", "series", "next", "saga"};
    for (int list = 0; list < 7; ++list) {
        QTest::addRow("%s, 2", names[list]) << list << 2 << 2;
        QTest::addRow("%s, 0", names[list]) << list << 0 << 0;
        // SQLite takes a negative LIMIT as no limit, so -1 passed straight to it would return rows
        // instead of none.
        QTest::addRow("%s, negative", names[list]) << list << -1 << 0;
    }
}

void TestRecommendationQueries::limits_are_applied()
{
    QFETCH(int, list);
    QFETCH(int, limit);
    QFETCH(int, expected);

    LibraryFixture& f = *m_library;
    const QStringList titles{"Alpha", "Bravo", "Charlie", "Delta"};
    // The values let a row enter the seven lists at once. Progress 0.05 is enough for the lists in
    // progress but below the 0.1 that marks an episode as seen, and i / 2 puts the four videos in
    // two folders of two.
    for (int i = 0; i < titles.size(); ++i) {
        // Each video is a series of its own, barely started (not yet seen), and shares a saga
        // folder with another.
        f.add({{"title", titles.at(i)},
               {"folder", QStringLiteral("Saga %1").arg(i / 2)},
               {"media_type", kSerie},
               {"season", 1},
               {"episode", 1},
               {"progress", 0.05}});
    }
    // Indexed by the "list" column, in the order of the names in limits_are_applied_data.
    const std::function<QList<VideoRow>(int)> lists[] = {
        [&](int n) { return fetch_continue_rows(f.db(), n); },
        [&](int n) { return fetch_recent_rows(f.db(), n); },
        [&](int n) { return fetch_trending_rows(f.db(), n); },
        [&](int n) { return fetch_recommended_rows(f.db(), n); },
        [&](int n) { return fetch_series_in_progress_rows(f.db(), n); },
        [&](int n) { return fetch_next_episode_rows(f.db(), n); },
        [&](int n) { return fetch_saga_rows(f.db(), n); },
    };
    // Shows that four rows qualify before the limit is tried, so a shorter result comes from the
    // limit.
    QCOMPARE(lists[list](100).size(), 4);
    QCOMPARE(lists[list](limit).size(), expected);
}

// An episode counts as seen when it is watched, played or past 0.1 in progress. The suggestion is
// the first unseen one after the last seen, by season and then episode; the empty string stands
// for no suggestion.
void TestRecommendationQueries::next_episode_data()
{
    QTest::addColumn<QStringList>("episodes");
    QTest::addColumn<QString>("suggested");

    // Added out of order, so the answer must come from the numbers and not from the ids.
    QTest::newRow("none seen: the first") << QStringList{"1x2-", "2x1-", "1x1-"} << "1x1";
    // 1x2 was skipped, but the search starts after 1x3, the last one seen.
    QTest::newRow("after the last seen") << QStringList{"1x1w", "1x2-", "1x3w", "1x4-", "1x5-"} << "1x4";
    QTest::newRow("earlier ones skipped") << QStringList{"1x1-", "1x2-", "1x3p", "1x4-"} << "1x4";
    // 1x8 is unseen too but lies before 1x9; the next in order is the first of season 2.
    QTest::newRow("into the next season") << QStringList{"1x9w", "2x1-", "1x8-"} << "2x1";
    // The gap at 1x2 is not offered in its place: nothing follows the last seen episode.
    QTest::newRow("last one seen: nothing") << QStringList{"1x1w", "1x2-", "1x3g"} << "";
    QTest::newRow("progress 0.1 is not seen") << QStringList{"1x1p", "1x2q", "1x3-"} << "1x2";
    QTest::newRow("progress above 0.1 is seen") << QStringList{"1x1p", "1x2g", "1x3-"} << "1x3";
    QTest::newRow("a single unseen episode") << QStringList{"3x7-"} << "3x7";
    // Numbers are compared as numbers; as text, "10" would come before "9".
    QTest::newRow("episode 10 after 9") << QStringList{"1x10-", "1x9w", "1x2-"} << "1x10";
}

// Each row of the table is one series in one folder, together with two rows that must not
// influence the result.
void TestRecommendationQueries::next_episode()
{
    QFETCH(QStringList, episodes);
    QFETCH(QString, suggested);

    LibraryFixture& f = *m_library;
    for (const QString& spec : episodes) {
        f.add(episode(spec));
    }
    // Shares title and folder with the series, so the media type alone keeps it out.
    f.add({{"title", "Show"}, {"folder", "Show"}, {"media_type", "Film"}}); // not an episode
    f.add({{"title", "Show"},
           {"folder", "Show"},
           {"media_type", kSerie},
           {"season", QVariant()},
           {"episode", 4}});

    const QList<VideoRow> rows = fetch_next_episode_rows(f.db());
    // An empty expectation means no row at all, not a row with an empty label.
    if (suggested.isEmpty()) {
        QVERIFY(rows.isEmpty());
    } else {
        QCOMPARE(rows.size(), 1);
        QCOMPARE(episode_label(rows.first()), suggested);
    }
}

// A series is a folder, compared without regard to case, together with a saga key. Each gives at
// most one row, and the rows are ordered by folder and then by season and episode.
void TestRecommendationQueries::next_episode_groups_and_order()
{
    LibraryFixture& f = *m_library;
    // Folders compare case-sensitively when the candidates are ordered: Zeta before alpha.
    f.add(episode(QStringLiteral("2x1-"), QStringLiteral("Alpha Show"), QStringLiteral("alpha")));
    f.add(episode(QStringLiteral("1x1-"), QStringLiteral("Zeta Show"), QStringLiteral("Zeta")));
    // One folder, two series: each has its own candidate, ordered by season then episode.
    f.add(episode(QStringLiteral("1x1w"), QStringLiteral("Dark"), QStringLiteral("Mixed")));
    f.add(episode(QStringLiteral("1x2-"), QStringLiteral("Dark"), QStringLiteral("Mixed")));
    // Nothing of Lost has been seen, so its first episode is the candidate. 1x1 precedes Dark's
    // 1x2, which shows that the titles do not decide the order.
    f.add(episode(QStringLiteral("1x1-"), QStringLiteral("Lost"), QStringLiteral("Mixed")));
    // The folder's case does not split a series; a leading space does.
    f.add(episode(QStringLiteral("1x1w"), QStringLiteral("Fargo"), QStringLiteral("Fargo")));
    // The watched 1x1 is under "Fargo" and this one under "FARGO". Were they two series, both 1x2
    // and the order of folders would still look alike, but the seen episode would no longer count
    // for this one.
    f.add(episode(QStringLiteral("1x2-"), QStringLiteral("Fargo"), QStringLiteral("FARGO")));
    // A series of its own with nothing seen, so 1x3 is suggested. Joined to the others, it would
    // be passed over in favour of 1x2.
    f.add(episode(QStringLiteral("1x3-"), QStringLiteral("Fargo"), QStringLiteral(" Fargo")));
    // Episodes named S01E01 etc. share the saga key of their series.
    f.add(episode(QStringLiteral("1x1w"), QStringLiteral("Kaamelott 1x1"), QStringLiteral("K")));
    // The keys must leave out "1x1" and "1x2"; otherwise each title would be its own series and
    // the watched episode would be unable to advance this one.
    f.add(episode(QStringLiteral("1x2-"), QStringLiteral("Kaamelott 1x2"), QStringLiteral("K")));

    QStringList got;
    for (const VideoRow& row : fetch_next_episode_rows(f.db())) {
        // The folder is printed as stored, which keeps the leading space and the capitals visible
        // in the comparison.
        got << row.text("folder") + QLatin1Char('/') + row.title() + QLatin1Char('/') + episode_label(row);
    }
    // A space sorts before letters and capitals before small letters, hence " Fargo" first and
    // "alpha" last.
    QCOMPARE(got, (QStringList{" Fargo/Fargo/1x3", "FARGO/Fargo/1x2", "K/Kaamelott 1x2/1x2", "Mixed/Lost/1x1",
                               "Mixed/Dark/1x2", "Zeta/Zeta Show/1x1", "alpha/Alpha Show/2x1"}));
}

// Rows are grouped by folder when it has a name of its own and by saga key otherwise, and a group
// needs at least two rows to be listed.
void TestRecommendationQueries::saga_groups()
{
    LibraryFixture& f = *m_library;
    // A named folder groups whatever its titles.
    f.add({{"title", "Iron Man"}, {"folder", "Marvel"}});
    // The trailing space here and the small letter in the next row are both ignored, which brings
    // Marvel to three rows.
    f.add({{"title", "Thor"}, {"folder", "Marvel "}});
    f.add({{"title", "Hulk"}, {"folder", "marvel"}});
    // Generic folders fall back to the saga key.
    f.add({{"title", "Rocky"}, {"folder", " MOVIES "}});
    // The Roman numeral is left out of the key like a digit would be, and the two generic folders,
    // though different, do not separate the pair.
    f.add({{"title", "Rocky II"}, {"folder", "Films"}});
    // A folder named like a saga key stays its own group of one.
    f.add({{"title", "Unrelated"}, {"folder", "rocky"}});
    // Two named folders never share a group, whatever their titles.
    f.add({{"title", "Matrix"}, {"folder", "Wachowski A"}});
    // Each of the two folders holds a single row, so neither reaches the size of two.
    f.add({{"title", "Matrix Reloaded"}, {"folder", "Wachowski B"}});
    // Titles made of a year only, in a generic folder: the group of the empty key.
    f.add({{"title", "1999"}, {"folder", "Films"}});
    // The year is dropped from both titles, which leaves an empty key; the generic folder still
    // allows it to form a group.
    f.add({{"title", "2004"}, {"folder", "films"}});
    // Neither key nor folder: no group at all.
    f.add({{"title", "2001"}, {"folder", ""}});
    // The same empty key as above, but with no folder on either row there is nothing to group by.
    f.add({{"title", "1984"}, {"folder", QVariant()}});
    // No title: the file name gives the key; no folder: the title group.
    f.add({{"title", QVariant()}, {"path", "/x/Dune.mkv"}, {"folder", QVariant()}});
    // The number is dropped, so this row meets the untitled one on the key taken from "Dune.mkv".
    f.add({{"title", "Dune 2"}, {"folder", ""}});

    QStringList got;
    for (const VideoRow& row : fetch_saga_rows(f.db())) {
        // A null title reads as an empty string here, even though the file's name was used for the
        // key.
        got << row.title();
    }
    // Marvel (3) first; then groups of two by the lower-cased title of their first row:
    // "" (null title of Dune) < "1999" < "rocky".
    QCOMPARE(got,
             (QStringList{"Hulk", "Iron Man", "Thor", "", "Dune 2", "1999", "2004", "Rocky", "Rocky II"}));
}

// Generic folders are recognised by their whole name, after trimming and without regard to case.
void TestRecommendationQueries::saga_generic_folders_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("grouped");

    QTest::newRow("Films") << "Films" << false;
    QTest::newRow("movies, spaces and capitals") << "  MoViEs " << false;
    QTest::newRow("videos") << "videos" << false;
    QTest::newRow("Video") << "Video" << false;
    // The accent makes a different word, so this folder is a name and groups its videos.
    QTest::newRow("Vidéos is a name") << "Vidéos" << true;
    QTest::newRow("Film is a name") << "Film" << true;
    // Containing a generic word is not enough to be generic.
    QTest::newRow("My Movies is a name") << "My Movies" << true;
}

void TestRecommendationQueries::saga_generic_folders()
{
    QFETCH(QString, folder);
    QFETCH(bool, grouped);

    LibraryFixture& f = *m_library;
    f.add({{"title", "Heat"}, {"folder", folder}});
    f.add({{"title", "Ronin"}, {"folder", folder}});
    // The two titles have no key in common, so the folder alone can bring them together: two rows
    // when it counts as a name, none when it is generic.
    QCOMPARE(fetch_saga_rows(f.db()).size(), grouped ? 2 : 0);
}

void TestRecommendationQueries::saga_size_order_and_six_per_group()
{
    LibraryFixture& f = *m_library;
    // Alpha would come first by folder name or by id; it ends up after Gamma because groups of
    // equal size go by title.
    f.add({{"title", "Zulu"}, {"folder", "Alpha"}, {"media_type", "Film"}});
    f.add({{"title", "Zed"}, {"folder", "Alpha"}, {"media_type", "Film"}});
    f.add({{"title", "apple"}, {"folder", "Gamma"}, {"media_type", "Film"}});
    f.add({{"title", "Axe"}, {"folder", "Gamma"}, {"media_type", "Film"}});
    // A group of one, which is not listed.
    f.add({{"title", "Alone"}, {"folder", "Solo"}, {"media_type", "Film"}});
    // QVariant pairs let one episode number be null. With the film added below, the folder holds
    // nine rows.
    const QList<std::pair<QVariant, QVariant>> episodes{{1, 2}, {1, 1}, {2, 1}, {1, 10},
                                                        {3, 1}, {2, 2}, {1, 3}, {1, QVariant()}};
    for (const auto& [season, number] : episodes) {
        f.add({{"title", "Saga"},
               {"folder", "Beta"},
               {"media_type", kSerie},
               {"season", season},
               {"episode", number}});
    }
    // "Film" sorts before "Série", so this row leads the group. With the five episodes of season 1
    // it fills the six places, and seasons 2 and 3 are cut off.
    f.add({{"title", "Saga Origins"}, {"folder", "Beta"}, {"media_type", "Film"}});

    QStringList got;
    for (const VideoRow& row : fetch_saga_rows(f.db())) {
        // The films have no season, so they are shown by title alone and not with a misleading
        // "0x0".
        got << (row.title() +
                (row.is_null_value("season") ? QString() : QLatin1Char(' ') + episode_label(row)));
    }
    // Beta (9 rows) gives its first six by type, title, season, episode (a null episode as 0);
    // then Gamma before Alpha ("apple" < "zed"), each sorted case-sensitively; Solo is alone.
    QCOMPARE(got, (QStringList{"Saga Origins", "Saga 1x0", "Saga 1x1", "Saga 1x2", "Saga 1x3", "Saga 1x10",
                               "Axe", "apple", "Zed", "Zulu"}));

    // The limit counts rows and not groups: six from Beta and one from Gamma, whose second row is
    // cut off although it belongs to a pair.
    QCOMPARE(fetch_saga_rows(f.db(), 7).size(), 7);
    QCOMPARE(fetch_saga_rows(f.db(), 7).last().title(), QStringLiteral("Axe"));
}

// Comparing by code point puts U+FF21 before U+1F600. QString's own operator compares UTF-16
// units, where the surrogate 0xD83D comes before 0xFF21 and would turn the two groups round.
void TestRecommendationQueries::saga_titles_compare_by_code_point()
{
    LibraryFixture& f = *m_library;
    // U+1F600 is stored as two UTF-16 surrogates, which sort before U+FF21 unit by unit.
    f.add({{"title", QString::fromUtf8("\xF0\x9F\x98\x80 one")}, {"folder", "Emoji"}});
    f.add({{"title", QString::fromUtf8("\xF0\x9F\x98\x80 two")}, {"folder", "Emoji"}});
    // The wide pair is added after the emoji pair, and "two" before "one", so the order of
    // insertion cannot produce the expected list.
    f.add({{"title", QString::fromUtf8("\xEF\xBC\xA1 two")}, {"folder", "Wide"}});
    f.add({{"title", QString::fromUtf8("\xEF\xBC\xA1 one")}, {"folder", "Wide"}});

    QCOMPARE(
        titles_of(fetch_saga_rows(f.db())),
        (QStringList{QString::fromUtf8("\xEF\xBC\xA1 one"), QString::fromUtf8("\xEF\xBC\xA1 two"),
                     QString::fromUtf8("\xF0\x9F\x98\x80 one"), QString::fromUtf8("\xF0\x9F\x98\x80 two")}));
}

// Adds rows of rising priority and asks again after each: a favourite over the newest video, the
// last opened over a favourite, and a video in progress over both.
void TestRecommendationQueries::hero_order()
{
    LibraryFixture& f = *m_library;
    std::optional<qint64> pin;
    // An empty library gives no candidate, not an empty row.
    QVERIFY(!fetch_hero_candidate_row(f.db(), pin));

    f.add({{"title", "Newest"}, {"created_at", "2024-09-01 00:00:00"}});
    // Four years older than Newest, so the favourite mark is what puts it first.
    f.add({{"title", "Liked"}, {"favorite", 1}, {"created_at", "2020-01-01 00:00:00"}});
    QCOMPARE(fetch_hero_candidate_row(f.db(), pin)->title(), QStringLiteral("Liked"));

    // Finished and watched, and still ahead of the favourite: having been opened is enough.
    const qint64 finished = f.add(
        {{"title", "Finished"}, {"progress", 1.0}, {"watched", 1}, {"last_opened", "2024-05-01 00:00:00"}});
    QCOMPARE(fetch_hero_candidate_row(f.db(), pin)->id(), finished);

    // Opened four months before Finished, so progress outweighs the later opening.
    const qint64 started =
        f.add({{"title", "Started"}, {"progress", 0.5}, {"last_opened", "2024-01-01 00:00:00"}});
    QCOMPARE(fetch_hero_candidate_row(f.db(), pin)->id(), started);

    // 0.9 is no longer in progress. The choice goes back to the last opening, where Finished has
    // the later date.
    f.db().execute("UPDATE videos SET progress=0.9 WHERE id=?", {started});
    QCOMPARE(fetch_hero_candidate_row(f.db(), pin)->id(), finished);
    // The calls without a pin leave it empty; the video they choose is not pinned by being chosen.
    QVERIFY(!pin);
}

void TestRecommendationQueries::hero_pinned_pick()
{
    LibraryFixture& f = *m_library;
    const QString file = APP_DIR() + QStringLiteral("/pinned.mkv");
    // A pin holds while its file exists on disk, so an empty one is created for the pinned row.
    QFile touch(file);
    QVERIFY(touch.open(QIODevice::WriteOnly));
    touch.close();

    f.add({{"title", "Started"}, {"progress", 0.5}, {"last_opened", "2024-01-01 00:00:00"}});
    // Without the pin it would lose to Started, as it has neither progress nor an opening.
    const qint64 pinned = f.add({{"title", "Pinned"}, {"path", file}});
    std::optional<qint64> pin = pinned;
    QCOMPARE(fetch_hero_candidate_row(f.db(), pin)->id(), pinned);
    QVERIFY(pin && *pin == pinned);

    // Moved into the protected space: unpinned for good.
    f.db().execute("UPDATE videos SET protected=1 WHERE id=?", {pinned});
    // The pin goes in by reference: the query falls back to the usual order and also clears the
    // caller's variable.
    QCOMPARE(fetch_hero_candidate_row(f.db(), pin)->title(), QStringLiteral("Started"));
    QVERIFY(!pin);
    // The row is eligible again, but the pin was emptied by the call before, so nothing points to
    // it any more.
    f.db().execute("UPDATE videos SET protected=0 WHERE id=?", {pinned});
    QCOMPARE(fetch_hero_candidate_row(f.db(), pin)->title(), QStringLiteral("Started"));

    // An id that is not in the library.
    pin = 4242;
    QCOMPARE(fetch_hero_candidate_row(f.db(), pin)->title(), QStringLiteral("Started"));
    QVERIFY(!pin);
}

void TestRecommendationQueries::hero_pinned_pick_whose_file_is_gone()
{
    LibraryFixture& f = *m_library;
    const QString file = APP_DIR() + QStringLiteral("/gone.mkv");
    QFile touch(file);
    QVERIFY(touch.open(QIODevice::WriteOnly));
    touch.close();

    // The one video that was opened, which makes it the fallback once the pin is gone.
    const qint64 other = f.add({{"title", "Other"}, {"last_opened", "2024-01-01 00:00:00"}});
    const qint64 pinned = f.add({{"title", "Pinned"}, {"path", file}});
    std::optional<qint64> pin = pinned;
    // Confirms that the pin holds while the file is there, so the change below comes from the
    // removal.
    QCOMPARE(fetch_hero_candidate_row(f.db(), pin)->id(), pinned);

    QVERIFY(QFile::remove(file));
    QCOMPARE(fetch_hero_candidate_row(f.db(), pin)->id(), other);
    // The row is still in the library; the missing file is enough to clear the pin.
    QVERIFY(!pin);

    // The file coming back does not restore the pin.
    QVERIFY(touch.open(QIODevice::WriteOnly));
    touch.close();
    // The caller's variable was emptied at the previous call, so this one has no pin left to
    // check.
    QCOMPARE(fetch_hero_candidate_row(f.db(), pin)->id(), other);
    QVERIFY(!pin);
}

// The protected rows are made to win on each criterion, with 99 plays, a favourite mark and dates
// in 2030. Two public rows share their folder, so a list that forgets the condition would show a
// protected video.
void TestRecommendationQueries::protected_videos_are_never_returned()
{
    LibraryFixture& f = *m_library;
    QList<qint64> secret;
    for (int i = 1; i <= 3; ++i) {
        secret << f.add(QVariantMap{{"title", "Secret Show"},
                                    {"folder", "Secret"},
                                    {"media_type", kSerie},
                                    {"season", 1},
                                    {"episode", i},
                                    {"progress", 0.5},
                                    {"favorite", 1},
                                    {"play_count", 99},
                                    {"last_opened", "2030-01-01 00:00:00"},
                                    {"created_at", "2030-01-01 00:00:00"},
                                    {"updated_at", "2030-01-01 00:00:00"},
                                    {"protected", 1}});
    }
    // A null in the protected column counts as not protected. Played once, this episode also makes
    // the next one the suggestion.
    f.add({{"title", "Public Show"},
           {"folder", "Secret"},
           {"media_type", kSerie},
           {"season", 1},
           {"episode", 1},
           {"play_count", 1},
           {"protected", QVariant()}});
    // Progress 0.05 brings it into the lists in progress while leaving it unseen, so the continue
    // and next-episode lists have something to return.
    f.add({{"title", "Public Show"},
           {"folder", "Secret"},
           {"media_type", kSerie},
           {"season", 1},
           {"episode", 2},
           {"progress", 0.05},
           {"protected", 0}});

    // Even with the protected space open and unlocked, the recommendation lists stay public.
    BrowseState state;
    state.active_filter = SectionKey::Protected;
    state.protected_unlocked = true;
    // The pin also names a protected video; the hero query in the list below has to refuse it and
    // clear it.
    std::optional<qint64> pin = secret.first();
    const QList<QList<VideoRow>> lists{
        fetch_similar_rows(f.db(), state, secret.first()),
        fetch_similar_rows(f.db(), state, std::nullopt),
        fetch_continue_rows(f.db()),
        fetch_recent_rows(f.db()),
        fetch_trending_rows(f.db()),
        fetch_recommended_rows(f.db()),
        fetch_series_in_progress_rows(f.db()),
        fetch_next_episode_rows(f.db()),
        fetch_saga_rows(f.db()),
        {*last_context_row(f.db(), secret.first())},
        {*fetch_hero_candidate_row(f.db(), pin)},
    };
    for (const QList<VideoRow>& rows : lists) {
        // An empty list would go through the inner loop without checking anything.
        QVERIFY(!rows.isEmpty());
        for (const VideoRow& row : rows) {
            QVERIFY2(!secret.contains(row.id()), qPrintable(row.title()));
            // Reads 0 for the null as well as for the stored zero.
            QCOMPARE(row.integer("protected"), 0);
        }
    }
    // Must come after the lists are built, since the hero query there is what empties the pin.
    QVERIFY(!pin);
}

// Hiding protected rows from the results is not enough: they must not count in group sizes, in
// what has been seen, or in the places a limit allows.
void TestRecommendationQueries::protected_videos_do_not_shape_the_lists()
{
    LibraryFixture& f = *m_library;
    // A saga folder whose second video is protected: a group of one, not listed.
    f.add({{"title", "Lonely"}, {"folder", "Pair"}});
    f.add({{"title", "Hidden twin"}, {"folder", "Pair"}, {"protected", 1}});
    // A series whose last, watched episode is protected: its first episode is still next.
    const qint64 first =
        f.add(episode(QStringLiteral("1x1-"), QStringLiteral("Guarded"), QStringLiteral("Guarded")));
    // If this watched 1x2 counted, it would be the last one seen and nothing would be left to
    // suggest.
    QVariantMap hidden =
        episode(QStringLiteral("1x2w"), QStringLiteral("Guarded"), QStringLiteral("Guarded"));
    hidden.insert("protected", 1);
    f.add(hidden);
    // Eighty protected favourites do not take the places of the similar list.
    const qint64 reference = f.add({{"title", "Reference"}, {"folder", "Reference"}});
    const qint64 liked = f.add({{"title", "Liked"}, {"folder", "Liked"}, {"favorite", 1}});
    {
        Transaction transaction(f.db());
        // Each scores 8 + 9 = 17 against Liked's 8, and there are as many as the list holds.
        // Cutting to the limit before leaving out the protected ones would push Liked off.
        for (int i = 0; i < SIMILAR_ROWS_LIMIT; ++i) {
            f.add({{"title", QStringLiteral("Secret %1").arg(i)},
                   {"favorite", 1},
                   {"play_count", 9},
                   {"protected", 1}});
        }
        transaction.commit();
    }

    QVERIFY(!titles_of(fetch_saga_rows(f.db())).contains(QStringLiteral("Lonely")));
    QCOMPARE(ids_of(fetch_next_episode_rows(f.db())), QList<qint64>{first});
    QVERIFY(ids_of(fetch_similar_rows(f.db(), browsing(), reference)).contains(liked));
}

void TestRecommendationQueries::null_columns_are_read()
{
    LibraryFixture& f = *m_library;
    // The path is not among these columns; each row gets its own, and titles, words and keys then
    // have to come from it.
    const QStringList nullable{"title",      "clean_title", "year",        "media_type", "season",
                               "episode",    "folder",      "poster_path", "duration",   "progress",
                               "favorite",   "watched",     "protected",   "play_count", "last_opened",
                               "created_at", "updated_at"};
    QVariantMap nothing;
    for (const QString& column : nullable) {
        // An explicit null is stored as such, whereas a column left out of an insert would take
        // its default.
        nothing.insert(column, QVariant());
    }
    // Each row starts as a copy of the empty map, so the values set below are the only ones it
    // has.
    QVariantMap first = nothing;
    first.insert("path", "/x/Dune.mkv");
    QVariantMap second = nothing;
    second.insert("path", "/y/Dune.Part.Two.mkv");
    QVariantMap third = nothing;
    third.insert("path", "/z/.hidden");
    const qint64 reference = f.add(first);
    const qint64 sequel = f.add(second);
    f.add(third);
    // A series row without folder or timestamps, seen by nothing.
    QVariantMap series = nothing;
    series.insert("path", "/s/Show.S01E01.mkv");
    series.insert("media_type", kSerie);
    series.insert("season", 1);
    series.insert("episode", 1);
    // Enough to be in progress and too little to be seen, so this row is the single answer of
    // three lists below.
    series.insert("progress", 0.05);
    const qint64 episode_id = f.add(series);

    // Found through "dune", read from both file names. The row with the hidden file and the series
    // share nothing with the reference.
    QCOMPARE(ids_of(fetch_similar_rows(f.db(), browsing(), reference)), QList<qint64>{sequel});
    // With title and folder null, the search can match this row through its file's name alone.
    QCOMPARE(ids_of(fetch_similar_rows(f.db(), browsing(QStringLiteral("part")), reference)),
             QList<qint64>{sequel});
    // Null dates, counts and marks do not remove a row from these lists: the four come back.
    QCOMPARE(fetch_recent_rows(f.db()).size(), 4);
    QCOMPARE(fetch_trending_rows(f.db()).size(), 4);
    QCOMPARE(fetch_recommended_rows(f.db()).size(), 4);
    QCOMPARE(ids_of(fetch_continue_rows(f.db())), QList<qint64>{episode_id});
    QCOMPARE(ids_of(fetch_series_in_progress_rows(f.db())), QList<qint64>{episode_id});
    QCOMPARE(ids_of(fetch_next_episode_rows(f.db())), QList<qint64>{episode_id});
    // "Dune" and "Dune.Part.Two" share the key dune; ".hidden" has its own. Equal on every
    // sorting key, the two may come in either order.
    QList<qint64> saga = ids_of(fetch_saga_rows(f.db()));
    // Sorted by id so that the comparison does not depend on how ties fall.
    std::sort(saga.begin(), saga.end());
    QCOMPARE(saga, (QList<qint64>{reference, sequel}));
    std::optional<qint64> pin;
    QCOMPARE(fetch_hero_candidate_row(f.db(), pin)->id(), episode_id);
    // Nothing has been opened or played, and a reference is still found.
    QVERIFY(last_context_row(f.db(), std::nullopt));
}

// Takes a column away from a working library and separates the queries that pass the database's
// error on from the one that answers with an empty list.
void TestRecommendationQueries::errors_with_a_missing_column()
{
    LibraryFixture& f = *m_library;
    const qint64 reference = f.add({{"title", "Show"},
                                    {"folder", "Show"},
                                    {"media_type", kSerie},
                                    {"season", 1},
                                    {"episode", 1},
                                    {"play_count", 1}});
    f.add({{"title", "Show"}, {"folder", "Show"}, {"media_type", kSerie}, {"season", 1}, {"episode", 2}});
    // Taken before the damage: one episode was in progress, so the empty answer later on comes
    // from the missing column.
    QCOMPARE(fetch_series_in_progress_rows(f.db()).size(), 1);
    // A damaged library: its folder column went, and the indexes and triggers built on it with it.
    f.db().exec("DROP INDEX idx_videos_folder_title; DROP INDEX idx_videos_series_folder; "
                "DROP INDEX idx_videos_series_in_progress; "
                "DROP TRIGGER video_keys_insert; DROP TRIGGER video_keys_update;");
    // SQLite refuses to drop a column that an index or a trigger still uses, which is why those go
    // first.
    f.db().exec("ALTER TABLE videos DROP COLUMN folder");

    // The reference still reads; the lists that need the folder report the error.
    QVERIFY(last_context_row(f.db(), reference));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, fetch_similar_rows(f.db(), browsing(), reference));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, fetch_next_episode_rows(f.db()));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, fetch_saga_rows(f.db()));
    // ... except the series in progress, which answers with nothing.
    QVERIFY(fetch_series_in_progress_rows(f.db()).isEmpty());
    // Ordered by date and id, this list does not need the folder and still returns both rows.
    QCOMPARE(fetch_recent_rows(f.db()).size(), 2);
}

// Without the table, four lists report the error. The others, the reference and the hero treat it
// as having nothing to show, and callers have to tell these two habits apart.
void TestRecommendationQueries::errors_with_a_missing_table()
{
    LibraryFixture& f = *m_library;
    const qint64 id = f.add({{"title", "Only"}, {"favorite", 1}, {"progress", 0.5}});
    // Renaming keeps the rows but leaves no table called videos, so a query fails on the name and
    // not for want of data.
    f.db().exec("ALTER TABLE videos RENAME TO archived_videos");

    QVERIFY_THROWS_EXCEPTION(DatabaseError, fetch_continue_rows(f.db()));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, fetch_recent_rows(f.db()));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, fetch_next_episode_rows(f.db()));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, fetch_saga_rows(f.db()));
    QVERIFY(fetch_trending_rows(f.db()).isEmpty());
    QVERIFY(fetch_recommended_rows(f.db()).isEmpty());
    QVERIFY(fetch_series_in_progress_rows(f.db()).isEmpty());
    QVERIFY(!last_context_row(f.db(), id));
    // Without a reference the similar list is simply empty.
    QVERIFY(fetch_similar_rows(f.db(), browsing(), id).isEmpty());
    // Names a row that existed a moment ago; when it can no longer be read, the pin is cleared as
    // if the video had gone.
    std::optional<qint64> pin = id;
    QVERIFY(!fetch_hero_candidate_row(f.db(), pin));
    QVERIFY(!pin);
}

// The lists in progress, series in progress and recommended are read in the order of indexes
// of their own: a library written by an earlier version, which lacks them, gets them when it is
// opened, and the lists answer as before.
void TestRecommendationQueries::list_indexes_are_made_again_at_opening()
{
    LibraryFixture& f = *m_library;
    const qint64 started = f.add({{"title", "Started"}, {"progress", 0.5}, {"last_opened", "2024-03-01"}});
    // This local name hides the episode() helper for the rest of the test.
    const qint64 episode = f.add({{"title", "Show"},
                                  {"media_type", kSerie},
                                  {"season", 1},
                                  {"episode", 1},
                                  {"play_count", 2},
                                  {"last_opened", "2024-02-01"}});
    const QStringList names{"idx_videos_continue", "idx_videos_hero_in_progress",
                            "idx_videos_series_in_progress", "idx_videos_recommended"};
    // Collects the names in the order of the list, so comparing the result with names checks all
    // four at once.
    const auto present = [&f, &names] {
        QStringList found;
        for (const QString& name : names) {
            if (f.db()
                    .query_value("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name=?", {name})
                    .toInt() == 1) {
                found << name;
            }
        }
        return found;
    };
    // Shows that a new library has the indexes; otherwise finding them later would not prove that
    // they were made again.
    QCOMPARE(present(), names);
    // Kept from before the indexes are dropped and compared in order, because a list read along an
    // index could change its order with it.
    const QList<qint64> recommended = ids_of(fetch_recommended_rows(f.db()));
    for (const QString& name : names) {
        // An identifier cannot be bound as a parameter in SQL, so the name is joined to the
        // statement.
        f.db().exec("DROP INDEX " + name);
    }
    QVERIFY(present().isEmpty());

    // Runs on a library that already holds its tables and rows: it has to add what is missing and
    // keep the rest.
    setup_database(f.db());
    QCOMPARE(present(), names);
    QCOMPARE(ids_of(fetch_continue_rows(f.db())), QList<qint64>{started});
    QCOMPARE(ids_of(fetch_series_in_progress_rows(f.db())), QList<qint64>{episode});
    QCOMPARE(ids_of(fetch_recommended_rows(f.db())), recommended);
    std::optional<qint64> none;
    const std::optional<VideoRow> hero = fetch_hero_candidate_row(f.db(), none);
    QVERIFY(hero);
    // The episode was played but has no progress, so the video at 0.5 is the candidate.
    QCOMPARE(hero->id(), started);
}

// Runs the tests on a QCoreApplication, with no display needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestRecommendationQueries)
#include "tst_recommendation_queries.moc"
