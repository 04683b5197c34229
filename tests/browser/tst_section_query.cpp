// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "library/browse_state.h"
#include "browser/section_query.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/video_row.h"
#include "support/test_environment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace orvela;

using IdList = QList<qint64>;

namespace {

// Stamps counted back from the run keep a video on its side of the 45-day limit of the featured
// section, whatever the day the test is run.
QString days_ago(int days)
{
    // SQLite's datetime('now') is UTC, in this text form.
    return QDateTime::currentDateTimeUtc().addDays(-days).toString("yyyy-MM-dd HH:mm:ss");
}

// Column names are joined into the text while the values are bound. The three lists grow in the
// same pass, so the nth mark belongs to the nth name: {id: 1, title: "A"} gives "INSERT INTO
// videos (id, title) VALUES (?, ?)". Columns left out take the table's defaults.
void insert_video(Database& db, const QVariantMap& columns)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        names << it.key();
        marks << "?";
        values << it.value();
    }
    db.execute("INSERT INTO videos (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")", values);
}

// Paths are relative to the test's working folder, so that no random part of a temporary
// folder name can take part in the searches.
void touch(const QString& relative_path)
{
    // QFile does not create folders, so the parents come first: "lib/bravo/s01e02.mkv" needs
    // "lib/bravo". The file itself stays empty, as only its existence matters.
    QDir().mkpath(QFileInfo(relative_path).path());
    QFile file(relative_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// A library of its own in the application folder, its videos given column by column.
void open_library_of(Database& db, const QString& name, const QStringList& columns,
                     const QList<QVariantList>& videos)
{
    const QString file = APP_DIR() + "/" + name;
    // The data-driven tests call this once per data row with the same name. A file left from the
    // row before would still hold the same ids.
    QFile::remove(file);
    db.open(file);
    setup_database(db);
    // Each list of values must follow the order of the columns and have the same length, since
    // both are matched by position alone.
    for (const QVariantList& values : videos) {
        QStringList marks(columns.size(), "?");
        db.execute("INSERT INTO videos (" + columns.join(", ") + ") VALUES (" + marks.join(", ") + ")",
                   values);
    }
}

// The order of the rows is kept, so comparing two lists checks the sorting as well as the
// selection.
IdList ids_of(const QList<VideoRow>& rows)
{
    IdList ids;
    for (const VideoRow& row : rows) {
        ids << row.id();
    }
    return ids;
}

// Builds the state a user would reach by picking a section, a letter and a search. An unknown key
// makes value() throw, so a mistyped key in a data row fails instead of falling back to another
// section. The default limit of 240 is far above the fifteen videos, which keeps paging out of the
// tests that are not about it.
BrowseState make_state(const QString& key, const QString& letter = QString(),
                       const QString& search = QString(), bool unlocked = false, int limit = 240)
{
    BrowseState state;
    state.active_filter = section_key_from_text(key).value();
    state.active_letter = letter;
    state.search_text = search;
    state.protected_unlocked = unlocked;
    state.display_limit = limit;
    return state;
}

} // namespace

// Checks the path from a browse state to the rows of a page. The shared library is filled once,
// then each data-driven test turns its row into a state with make_state() and compares either the
// rows of fetch_rows(), the statement of build_section_query() or the title. Tests that need other
// videos, a damaged path or a failing database open one of their own, so the shared fifteen rows
// stay as they were for the tests that follow.
class TestSectionQuery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void rows_data();
    void rows();
    void section_table();
    void section_titles_data();
    void section_titles();
    void exact_statement_data();
    void exact_statement();
    void awkward_search_texts_data();
    void awkward_search_texts();
    void overlong_search_finds_nothing();
    void search_ignores_accents_case_and_width_data();
    void search_ignores_accents_case_and_width();
    void search_finds_every_word_data();
    void search_finds_every_word();
    void recommendation_sections();
    void page_size_asks_for_one_more_data();
    void page_size_asks_for_one_more();
    void missing_looks_only_at_the_fetched_page();
    void database_errors_reach_the_caller();
    void pages_are_read_in_index_order_data();
    void pages_are_read_in_index_order();

private:
    // Filled in initTestCase() and only read afterwards. A test that added or changed a row here
    // would shift the expected ids of the others.
    Database m_db;
    QString m_previous_dir;
};

// Fifteen videos, two of them protected (11, 12). Files of 8, 10 and 12 do not exist.
void TestSectionQuery::initTestCase()
{
    // The working folder belongs to the whole process, so the old one is kept for
    // cleanupTestCase() to put back.
    m_previous_dir = QDir::currentPath();
    const QString dir = test::make_app_dir("section_query");
    // This must come before the files are created, because the stored paths are relative and both
    // touch() and the existence check resolve them against the working folder.
    QVERIFY(QDir::setCurrent(dir));
    m_db.open(DB_FILE());
    setup_database(m_db);

    // A typed null, bound as SQL NULL. Video 8 has a NULL title and video 10 an empty one, two
    // cases that sort differently but share the letter "#".
    const QVariant null = QVariant::fromValue(nullptr);
    // Many values sit right on a limit that a section tests: durations of 0, 59.9 and 60, progress
    // of 0.02 and 0.90, creation 44 and 46 days ago. Videos 3 and 4 share a title and a creation
    // date, so only the episode or the id can order them. Changing one value can move ids in
    // several expected lists.
    const QList<QVariantMap> videos{
        {{"id", 1},
         {"title", "Alpha"},
         {"media_type", "Film"},
         {"folder", "Films"},
         {"duration", 5400},
         {"watched", 1},
         {"play_count", 1},
         {"last_opened", "2024-05-01 20:00:00"},
         {"year", "2001"},
         {"genres", "Action"},
         {"created_at", "2020-01-10 10:00:00"},
         {"path", "lib/alpha.mkv"}},
        {{"id", 2},
         {"title", "alpine"},
         {"media_type", "Film"},
         {"folder", "docs"},
         {"duration", 45},
         {"genres", "🎬 Court"},
         {"created_at", "2020-01-11 10:00:00"},
         {"path", "lib/alpine.mp4"}},
        {{"id", 3},
         {"title", "Bravo"},
         {"media_type", "Série"},
         {"season", 1},
         {"episode", 2},
         {"folder", "Bravo"},
         {"duration", 1500},
         {"progress", 0.5},
         {"play_count", 1},
         {"last_opened", "2024-06-01 21:00:00"},
         {"created_at", "2020-02-01 10:00:00"},
         {"path", "lib/bravo/s01e02.mkv"}},
        {{"id", 4},
         {"title", "Bravo"},
         {"media_type", "Série"},
         {"season", 1},
         {"episode", 1},
         {"folder", "Bravo"},
         {"duration", 1500},
         {"progress", 0.95},
         {"watched", 1},
         {"play_count", 3},
         {"last_opened", "2024-05-20 21:00:00"},
         {"created_at", "2020-02-01 10:00:00"},
         {"path", "lib/bravo/s01e01.mkv"}},
        {{"id", 5},
         {"title", "1984"},
         {"media_type", "Film"},
         {"folder", "classiques"},
         {"duration", 6000},
         {"favorite", 1},
         {"year", "1984"},
         {"created_at", "2020-03-01 10:00:00"},
         {"path", "lib/1984.avi"}},
        {{"id", 6},
         {"title", "Été indien"},
         {"media_type", "Film"},
         {"folder", "Zeta"},
         {"duration", 5000},
         {"summary", "une histoire 50% vraie"},
         {"created_at", "2020-03-02 10:00:00"},
         {"path", "lib/ete.mkv"}},
        {{"id", 7},
         {"title", "école"},
         {"media_type", "Film"},
         {"folder", "ecole"},
         {"duration", 60},
         {"play_count", 1},
         {"last_opened", "2024-07-01 20:00:00"},
         {"created_at", "2020-03-03 10:00:00"},
         {"path", "lib/ecole.mkv"}},
        {{"id", 8},
         {"title", null},
         {"media_type", "Film"},
         {"folder", "sans titre"},
         {"duration", 0},
         {"created_at", "2020-03-04 10:00:00"},
         {"path", "lib/perdu.mkv"}},
        {{"id", 9},
         {"title", "   charlie"},
         {"media_type", "Film"},
         {"folder", "Charlie"},
         {"duration", 59.9},
         {"genres", "Comédie"},
         {"created_at", days_ago(10)},
         {"path", "lib/cachette/charlie.mkv"}},
        {{"id", 10},
         {"title", ""},
         {"media_type", null},
         {"folder", "vide"},
         {"duration", 0},
         {"created_at", "2020-03-05 10:00:00"},
         {"path", "lib/disparu.mkv"}},
        {{"id", 11},
         {"title", "Delta"},
         {"media_type", "Film"},
         {"folder", "secret"},
         {"duration", 40},
         {"progress", 0.3},
         {"favorite", 1},
         {"protected", 1},
         {"created_at", "2020-03-06 10:00:00"},
         {"path", "lib/delta.mkv"}},
        {{"id", 12},
         {"title", "Alpha secret"},
         {"media_type", "Série"},
         {"season", 2},
         {"episode", 1},
         {"folder", "secret"},
         {"duration", 1200},
         {"protected", 1},
         {"created_at", days_ago(1)},
         {"path", "lib/alpha_secret.mkv"}},
        {{"id", 13},
         {"title", "Echo"},
         {"media_type", "Film"},
         {"folder", "Echo"},
         {"duration", 3000},
         {"summary", "L'écho d'un \"cri\" \\ final"},
         {"created_at", days_ago(44)},
         {"path", "lib/echo.mkv"}},
        {{"id", 14},
         {"title", "Foxtrot"},
         {"media_type", "Film"},
         {"folder", "Foxtrot"},
         {"duration", 3000},
         {"progress", 0.02},
         {"created_at", days_ago(46)},
         {"path", "lib/foxtrot_50.mkv"}},
        {{"id", 15},
         {"title", "Golf"},
         {"media_type", "Film"},
         {"folder", "Golf"},
         {"duration", 30},
         {"progress", 0.90},
         {"year", "1950"},
         {"created_at", "2020-04-01 10:00:00"},
         {"path", "lib/golf.mkv"}},
    };
    for (const QVariantMap& video : videos) {
        insert_video(m_db, video);
        const qint64 id = video.value("id").toLongLong();
        // Video 12 is both protected and without a file, which lets the missing section prove that
        // it hides protected videos. Videos 8 and 10 are the ones it should show.
        if (id != 8 && id != 10 && id != 12) {
            touch(video.value("path").toString());
        }
    }
}

void TestSectionQuery::cleanupTestCase()
{
    m_db.close();
    QDir::setCurrent(m_previous_dir);
}

void TestSectionQuery::rows_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<IdList>("expected");

    // Default order: media_type (null first), title without ASCII case (null, then spaces,
    // digits, letters, then "É" before "é" by their bytes), season, episode.
    const IdList all_unprotected{10, 8, 9, 5, 1, 2, 13, 14, 15, 6, 7, 4, 3};

    // Traced by id: 10 has no media type; among the films 8 has no title, 9 starts with spaces, 5
    // is "1984", then come the letters; the series close the list, with episode 1 (id 4) before
    // episode 2 (id 3).
    QTest::newRow("all") << "all"
                         << ""
                         << "" << false << all_unprotected;
    QTest::newRow("smart queried") << "smart"
                                   << ""
                                   << "" << false << all_unprotected;
    // The unlock flag has an effect in the protected section only; elsewhere 11 and 12 stay
    // hidden.
    QTest::newRow("all, unlock flag ignored") << "all"
                                              << ""
                                              << "" << true << all_unprotected;
    // Both limits are strict. Of the progress values 0.5, 0.95, 0.3, 0.02 and 0.90, three fail the
    // range, and 0.3 belongs to the protected video 11, which leaves video 3.
    QTest::newRow("continue: 0.02 and 0.90 excluded") << "continue"
                                                      << ""
                                                      << "" << false << IdList{3};
    // The full list less videos 1 and 4, the two marked as watched.
    QTest::newRow("unwatched") << "unwatched"
                               << ""
                               << "" << false << IdList{10, 8, 9, 5, 2, 13, 14, 15, 6, 7, 3};
    QTest::newRow("favorites without protected") << "favorites"
                                                 << ""
                                                 << "" << false << IdList{5};
    // A duration of 0 means unknown here and is not a short video. Video 11 would fit with 40 s
    // but is protected.
    QTest::newRow("shorts: 0 and 60 excluded, 59.9 kept") << "shorts"
                                                          << ""
                                                          << "" << false << IdList{9, 2, 15};
    // Folders compare without ASCII case: Bravo, Charlie, classiques, docs, Echo, ecole, Films and
    // so on to Zeta. A plain byte order would put "Zeta" before "classiques".
    QTest::newRow("folders") << "folders"
                             << ""
                             << "" << false << IdList{4, 3, 9, 5, 2, 13, 7, 1, 14, 15, 8, 10, 6};
    // Videos 3 and 4 were created at the same second, so the larger id goes first. Without that
    // second key their order would be left to SQLite.
    QTest::newRow("recent") << "recent"
                            << ""
                            << "" << false << IdList{9, 13, 14, 15, 10, 8, 7, 6, 5, 4, 3, 2, 1};
    // Favourite, in progress, then play count, last opening, creation; 46 days old and
    // progress exactly 0.02 is not featured, 44 days old is.
    QTest::newRow("featured") << "featured"
                              << ""
                              << "" << false << IdList{5, 3, 4, 7, 1, 9, 13, 15};
    // Video 10 drops out because its media type is NULL, while video 8, with only its title
    // missing, stays.
    QTest::newRow("films") << "films"
                           << ""
                           << "" << false << IdList{8, 9, 5, 1, 2, 13, 14, 15, 6, 7};
    QTest::newRow("series") << "series"
                            << ""
                            << "" << false << IdList{4, 3};
    // Video 10 leads because NULL media types sort first.
    QTest::newRow("missing, protected one hidden") << "missing"
                                                   << ""
                                                   << "" << false << IdList{10, 8};
    QTest::newRow("protected unlocked") << "protected"
                                        << ""
                                        << "" << true << IdList{11, 12};
    // Asking for the protected space while it is locked gives the ordinary unprotected list,
    // neither an empty page nor an error.
    QTest::newRow("protected locked shows none of them") << "protected"
                                                         << ""
                                                         << "" << false << all_unprotected;

    // "#": digits, empty and missing titles; accented letters go under their letter.
    QTest::newRow("letter #") << "all"
                              << "#"
                              << "" << false << IdList{10, 8, 5};
    // "Alpha secret" also starts with A but is protected, so the letter does not bring it back.
    QTest::newRow("letter A, lower case included") << "all"
                                                   << "A"
                                                   << "" << false << IdList{1, 2};
    // The title is stored as "   charlie"; the letter is taken from the first character that is
    // not a space.
    QTest::newRow("letter C after leading spaces") << "all"
                                                   << "C"
                                                   << "" << false << IdList{9};
    QTest::newRow("letter E, accents folded") << "all"
                                              << "E"
                                              << "" << false << IdList{13, 6, 7};
    QTest::newRow("letter Z") << "all"
                              << "Z"
                              << "" << false << IdList{};
    // A section's condition and a letter are both applied: video 5 is a favourite and its title
    // starts with a digit.
    QTest::newRow("favorites and #") << "favorites"
                                     << "#"
                                     << "" << false << IdList{5};
    QTest::newRow("favorites and A") << "favorites"
                                     << "A"
                                     << "" << false << IdList{};
    // The letter narrows the list but leaves the section's order alone: created on 5, 4 and 1
    // March.
    QTest::newRow("recent and #") << "recent"
                                  << "#"
                                  << "" << false << IdList{10, 8, 5};
    QTest::newRow("protected unlocked and A") << "protected"
                                              << "A"
                                              << "" << true << IdList{12};

    QTest::newRow("search in titles") << "all"
                                      << ""
                                      << "alp" << false << IdList{1, 2};
    QTest::newRow("search trimmed") << "all"
                                    << ""
                                    << "  alp  " << false << IdList{1, 2};
    // Neither video is a favourite. A search covers the whole unprotected library, and the section
    // keeps only its order.
    QTest::newRow("search drops favorites condition") << "favorites"
                                                      << ""
                                                      << "alp" << false << IdList{1, 2};
    // The same two videos as in the other sections, turned round because alpine was created a day
    // after Alpha.
    QTest::newRow("search keeps recent order") << "recent"
                                               << ""
                                               << "alp" << false << IdList{2, 1};
    // Video 14 is the one that just misses the featured condition, so finding it proves that the
    // condition is gone.
    QTest::newRow("search drops featured condition") << "featured"
                                                     << ""
                                                     << "Foxtrot" << false << IdList{14};
    QTest::newRow("search keeps the letter") << "all"
                                             << "E"
                                             << "lib/e" << false << IdList{13, 6, 7};
    QTest::newRow("search on the dashboard") << "smart"
                                             << ""
                                             << "golf" << false << IdList{15};
    QTest::newRow("search in path") << "all"
                                    << ""
                                    << "cachette" << false << IdList{9};
    QTest::newRow("search in genres, ASCII case") << "all"
                                                  << ""
                                                  << "ACTION" << false << IdList{1};
    QTest::newRow("search in genres, accent") << "all"
                                              << ""
                                              << "coméd" << false << IdList{9};
    QTest::newRow("search in summary") << "all"
                                       << ""
                                       << "histoire" << false << IdList{6};
    // The word matches the media type "Film" whatever its case. Video 10 has no type and its
    // folder is "vide", so it is not found.
    QTest::newRow("search in media type and folder")
        << "all"
        << ""
        << "film" << false << IdList{8, 9, 5, 1, 2, 13, 14, 15, 6, 7};
    // The percent sign is not escaped, so the pattern means "contains 50". It matches the path
    // "foxtrot_50.mkv", the year 1950 and the summary "50% vraie".
    QTest::newRow("50% is a wildcard") << "all"
                                       << ""
                                       << "50%" << false << IdList{14, 15, 6};
    QTest::newRow("_ is a wildcard") << "all"
                                     << ""
                                     << "g_lf" << false << IdList{15};
    QTest::newRow("search skips protected") << "all"
                                            << ""
                                            << "Delta" << false << IdList{};
    // A search in the unlocked space stays inside it: video 1 also contains "Alpha" but is not
    // protected.
    QTest::newRow("search in protected space") << "protected"
                                               << ""
                                               << "Alpha" << true << IdList{12};
    QTest::newRow("search in protected space, title") << "protected"
                                                      << ""
                                                      << "Delta" << true << IdList{11};
    QTest::newRow("search outside protected space") << "all"
                                                    << ""
                                                    << "Alpha" << false << IdList{1};
    // The title is NULL, so the match has to come from the path, and a NULL column must not spoil
    // the whole condition.
    QTest::newRow("search in missing") << "missing"
                                       << ""
                                       << "perdu" << false << IdList{8};
    // Unlike favorites, the missing section keeps its test during a search: video 1 matches but
    // its file exists. Video 12 matches and has no file, but is protected.
    QTest::newRow("search in missing, file present") << "missing"
                                                     << ""
                                                     << "alpha" << false << IdList{};
}

void TestSectionQuery::rows()
{
    QFETCH(QString, key);
    QFETCH(QString, letter);
    QFETCH(QString, search);
    QFETCH(bool, unlocked);
    QFETCH(IdList, expected);

    QCOMPARE(ids_of(fetch_rows(m_db, make_state(key, letter, search, unlocked))), expected);
}

void TestSectionQuery::section_table()
{
    // The keys are gathered in table order, so the list below fixes the order of the sections as
    // well as their names.
    QStringList keys;
    for (const SectionDefinition& section : section_definitions()) {
        keys << section_key_text(section.key);
        // Each text names its section back.
        QCOMPARE(section_key_from_text(keys.last()), std::optional<SectionKey>(section.key));
    }
    // The inner parentheses keep the commas of the braces from being read as further arguments of
    // the macro.
    QCOMPARE(keys, (QStringList{"smart", "all", "continue", "unwatched", "favorites", "shorts", "folders",
                                "recent", "next_episode", "sagas", "featured", "similar", "films", "series",
                                "missing", "protected"}));

    const SectionDefinition* featured = find_section(SectionKey::Featured);
    // Stops the test on a null result, since the pointer is followed on the next lines.
    QVERIFY(featured);
    QCOMPARE(featured->nav_label, QString("⭐  À l'affiche"));
    QCOMPARE(featured->order, SectionOrder::Featured);
    // The condition is a piece of SQL placed as it is in the WHERE clause, so its exact spelling
    // matters.
    QCOMPARE(find_section(SectionKey::Series)->condition, QString("media_type = 'Série'"));
    QCOMPARE(find_section(SectionKey::Folders)->order, SectionOrder::ByFolder);
    QCOMPARE(find_section(SectionKey::Recent)->order, SectionOrder::NewestFirst);
    // Nothing is stored for this section because the choice depends on the unlock flag, which
    // build_section_query() turns into "COALESCE(protected, 0) = 1".
    QVERIFY(find_section(SectionKey::Protected)->condition.isEmpty());
    // A text outside the table names no section.
    QVERIFY(!section_key_from_text(u"nope"));

    // These three get their videos from somewhere other than the browser's query;
    // recommendation_sections() checks that fetch_rows() returns nothing for them.
    QVERIFY(is_recommendation_section(SectionKey::Similar));
    QVERIFY(is_recommendation_section(SectionKey::NextEpisode));
    QVERIFY(is_recommendation_section(SectionKey::Sagas));
    QVERIFY(!is_recommendation_section(SectionKey::Featured));
}

void TestSectionQuery::section_titles_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("title");

    QTest::newRow("home") << "smart"
                          << ""
                          << ""
                          << "Accueil";
    QTest::newRow("all with letter") << "all"
                                     << "A"
                                     << ""
                                     << "Toutes les vidéos · A";
    // The sign is shown as it stands, in the same place as a letter.
    QTest::newRow("favorites with #") << "favorites"
                                      << "#"
                                      << ""
                                      << "Favoris · #";
    QTest::newRow("sagas with letter") << "sagas"
                                       << "B"
                                       << ""
                                       << "Sagas · B";
    QTest::newRow("similar") << "similar"
                             << ""
                             << ""
                             << "Même titre / même univers";
    QTest::newRow("protected") << "protected"
                               << ""
                               << ""
                               << "Espace protégé";
    QTest::newRow("missing") << "missing"
                             << ""
                             << ""
                             << "Fichiers introuvables";
    // While a search is active its title replaces the section's name, as the results no longer
    // depend on the favourites. The text is shown without its outer spaces.
    QTest::newRow("search, trimmed") << "favorites"
                                     << ""
                                     << "  x "
                                     << "Recherche globale · x";
    // With a search the letter is spelled out as "lettre A", so that it cannot be taken for a part
    // of the searched text.
    QTest::newRow("search names the letter") << "all"
                                             << "A"
                                             << "alp"
                                             << "Recherche globale · alp · lettre A";
    QTest::newRow("search names the sign letter") << "films"
                                                  << "#"
                                                  << "amelie"
                                                  << "Recherche globale · amelie · lettre #";
    QTest::newRow("search with letter, trimmed") << "favorites"
                                                 << "B"
                                                 << " amelie  "
                                                 << "Recherche globale · amelie · lettre B";
    // The title follows the state alone: the letter is named even though this section's own list
    // does not use it.
    QTest::newRow("letter in a section that ignores it, searching") << "sagas"
                                                                    << "Z"
                                                                    << "bravo"
                                                                    << "Recherche globale · bravo · lettre Z";
    QTest::newRow("search in next episodes") << "next_episode"
                                             << ""
                                             << "bravo"
                                             << "Recherche globale · bravo";
    // A text made only of spaces is empty once trimmed, so it counts as no search and the section
    // keeps its name.
    QTest::newRow("blank search ignored") << "recent"
                                          << ""
                                          << "   "
                                          << "Ajouts récents";
}

void TestSectionQuery::section_titles()
{
    QFETCH(QString, key);
    QFETCH(QString, letter);
    QFETCH(QString, search);
    QFETCH(QString, title);

    QCOMPARE(section_title_for(make_state(key, letter, search)), title);
}

// These rows fix the statement to the character, including the order of its conditions, because
// the parameters are matched to the marks by position. A change in the builder that keeps the
// results the same still has to be repeated here.
void TestSectionQuery::exact_statement_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");

    // Used by the sections that have no order of their own.
    const QString default_order =
        " ORDER BY media_type ASC, title COLLATE NOCASE ASC, season ASC, episode ASC";
    // A search tests the text prepared in video_keys, then each column by itself. Genres and
    // summary go through COALESCE so that a NULL counts as an empty text. That makes nine marks,
    // one for the prepared text and eight for the columns.
    const QString search =
        "(SELECT search_text FROM video_keys WHERE video_keys.id = videos.id) LIKE ? AND "
        "(folded_like(?, title) OR folded_like(?, clean_title) OR folded_like(?, folder) OR "
        "folded_like(?, year) OR folded_like(?, media_type) OR folded_like(?, path) OR "
        "folded_like(?, COALESCE(genres, '')) OR folded_like(?, COALESCE(summary, '')))";
    // One copy of the pattern for each of the nine marks. Parentheses are needed here: they ask
    // for nine equal items, where braces would list the items themselves.
    const QVariantList patterns(9, QVariant(QString("%x%")));
    // Extras and the later parts of a film are left out of every list, last of the conditions.
    const QString listed = " AND id NOT IN (SELECT id FROM video_files WHERE hidden = 1)";

    // The last parameter is one more than the display limit, 240 + 1, so that a further row tells
    // the browser there is more to show.
    QTest::newRow("favorites") << "favorites"
                               << ""
                               << "" << false << 240
                               << "SELECT * FROM videos WHERE COALESCE(protected, 0) = 0 AND favorite = 1" +
                                      listed + default_order + " LIMIT ?"
                               << QVariantList{241};
    // The parameters follow the marks: nine patterns, the letter, then 480 + 1. The featured
    // condition is absent because of the search, but its order stays. In that order only a
    // progress strictly between 0.02 and 0.90 ranks as started, so a video at 0.95 with three
    // plays comes after one at 0.5 with a single play.
    QTest::newRow("featured, search and letter")
        << "featured"
        << "B"
        << " x " << false << 480
        << "SELECT * FROM videos WHERE " + search +
               " AND COALESCE(protected, 0) = 0 AND title_letter(title) = ?" + listed +
               " ORDER BY COALESCE(favorite,0) DESC, CASE WHEN COALESCE(progress,0) > 0.02 AND "
               "COALESCE(progress,0) < 0.90 THEN 1 ELSE 0 END DESC, COALESCE(play_count,0) DESC, last_opened "
               "DESC, "
               "created_at DESC, title COLLATE NOCASE ASC LIMIT ?"
        << QVariantList(patterns) + QVariantList{"B", 481};
    // The sign is written into the statement while a real letter is bound, so the limit is the
    // only parameter left.
    QTest::newRow("protected space and #") << "protected"
                                           << "#"
                                           << "" << true << 240
                                           << "SELECT * FROM videos WHERE COALESCE(protected, 0) = 1 AND "
                                              "title_letter(title) = '#'" +
                                                  listed + default_order + " LIMIT ?"
                                           << QVariantList{241};
    // A limit of 10 is raised to 60 before one is added, which gives 61. The "1=1" fills the place
    // of a condition, so the joining AND stays valid in a section that has none.
    QTest::newRow("recent") << "recent"
                            << ""
                            << "" << false << 10
                            << "SELECT * FROM videos WHERE COALESCE(protected, 0) = 0 AND 1=1" + listed +
                                   " ORDER BY created_at DESC, id DESC LIMIT ?"
                            << QVariantList{61};
    // The search goes in front of the protected test, and the folder order is kept.
    QTest::newRow("folders with search")
        << "folders"
        << ""
        << "x" << false << 240
        << "SELECT * FROM videos WHERE " + search + " AND COALESCE(protected, 0) = 0" + listed +
               " ORDER BY folder COLLATE "
               "NOCASE ASC, title COLLATE NOCASE ASC, "
               "season ASC, episode ASC LIMIT ?"
        << QVariantList(patterns) + QVariantList{241};
    // One of the four reasons is enough. In the shared library video 15 enters by its progress of
    // 0.90, which is above 0.02, and video 13 by being 44 days old. Video 14 has no play, is no
    // favourite, stands at exactly 0.02 and is 46 days old, so it stays out.
    QTest::newRow("featured condition")
        << "featured"
        << ""
        << "" << false << 240
        << "SELECT * FROM videos WHERE COALESCE(protected, 0) = 0 AND (COALESCE(play_count,0) > 0 OR "
           "COALESCE(favorite,0)=1 OR COALESCE(progress,0) > 0.02 OR created_at >= datetime('now','-45 "
           "days'))" +
               listed +
               " ORDER BY COALESCE(favorite,0) DESC, CASE WHEN COALESCE(progress,0) > 0.02 AND "
               "COALESCE(progress,0) < "
               "0.90 THEN 1 ELSE 0 END DESC, COALESCE(play_count,0) DESC, last_opened DESC, created_at DESC, "
               "title "
               "COLLATE NOCASE ASC LIMIT ?"
        << QVariantList{241};
}

void TestSectionQuery::exact_statement()
{
    QFETCH(QString, key);
    QFETCH(QString, letter);
    QFETCH(QString, search);
    QFETCH(bool, unlocked);
    QFETCH(int, limit);
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);

    const SectionQuery query = build_section_query(make_state(key, letter, search, unlocked, limit));
    QCOMPARE(query.sql, sql);
    // Checked apart from the text: a pattern and a letter in swapped places would leave the
    // statement unchanged and still break the results.
    QCOMPARE(query.params, params);
}

void TestSectionQuery::awkward_search_texts_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<IdList>("expected");

    const IdList every_unprotected{10, 8, 9, 5, 1, 2, 13, 14, 15, 6, 7, 4, 3};
    // Surrounded by the usual signs the pattern is only wildcards. It matches every video, since
    // each one has a path even where the title is NULL.
    QTest::newRow("percent") << "%" << every_unprotected;
    QTest::newRow("underscore") << "_" << every_unprotected;
    QTest::newRow("percent underscore percent") << "%_%" << every_unprotected;
    // The summary of video 13 holds a single quote, double quotes and a backslash, so it serves
    // this case and the next two.
    QTest::newRow("single quote") << "'" << IdList{13};
    QTest::newRow("double quote") << "\"cri\"" << IdList{13};
    // The statement has no ESCAPE clause, so a backslash is an ordinary character.
    QTest::newRow("backslash") << "\\" << IdList{13};
    // The text is bound, never joined into the statement, so SQLite only compares it. The row
    // count at the end of awkward_search_texts() would reveal a lost table.
    QTest::newRow("injection attempt") << "'; DROP TABLE videos; --" << IdList{};
    QTest::newRow("emoji") << "🎬" << IdList{2};
    QTest::newRow("2000 letters") << QString(2000, 'a') << IdList{};
    // An emoji takes two UTF-16 units and does not fit in one QChar, which is why the text is
    // repeated instead of filled. At four bytes each it comes to 8,000 bytes, below the LIKE
    // limit.
    QTest::newRow("2000 emoji") << QString("😀").repeated(2000) << IdList{};
    QTest::newRow("2000 quotes") << QString(2000, '\'') << IdList{};
}

void TestSectionQuery::awkward_search_texts()
{
    QFETCH(QString, search);
    QFETCH(IdList, expected);

    QCOMPARE(ids_of(fetch_rows(m_db, make_state("all", "", search))), expected);
    // The same text in the other shapes of the statement: another order, a letter, the
    // protected space, the existence check.
    QVERIFY(ids_of(fetch_rows(m_db, make_state("recent", "#", search))).size() <= expected.size());
    // Only an upper bound is checked, as the expected list is about unprotected videos. The
    // protected space holds two.
    QVERIFY(ids_of(fetch_rows(m_db, make_state("protected", "", search, true))).size() <= 2);
    // Two unprotected videos have no file, so no search can give more than that.
    QVERIFY(ids_of(fetch_rows(m_db, make_state("missing", "", search))).size() <= 2);
    QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos").toInt(), 15);
}

// SQLite refuses LIKE patterns beyond 50,000 bytes; a text pasted by mistake must not turn
// into a database error on every reload.
void TestSectionQuery::overlong_search_finds_nothing()
{
    // The search is folded first, so the text is made of a letter that folds to itself.
    const QString search = QString(20000, QChar(0x3042)); // 60,000 bytes of "あ"
    // The builder itself sets no length limit: run directly, its statement does fail in SQLite.
    // This shows that the text is long enough to matter, and that fetch_rows() is where the case
    // is turned into an empty list.
    const SectionQuery query = build_section_query(make_state("all", "", search));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_db.query_rows(query.sql, query.params));
    QCOMPARE(ids_of(fetch_rows(m_db, make_state("all", "", search))), IdList{});
    // An ordinary search on the same connection shows that the failed statement left nothing
    // behind.
    QCOMPARE(ids_of(fetch_rows(m_db, make_state("all", "", "alp"))), (IdList{1, 2}));
}

void TestSectionQuery::search_ignores_accents_case_and_width_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<IdList>("expected");

    QTest::newRow("plain letters find accents") << "amelie" << IdList{1};
    QTest::newRow("capitals with accents") << "AMÉLIE" << IdList{1};
    // The accent typed differs from the one stored; both fold to a plain "e".
    QTest::newRow("accents find plain letters") << "Amèlie" << IdList{1};
    QTest::newRow("ÉTÉ finds été") << "ÉTÉ" << IdList{2};
    QTest::newRow("accent in the folder") << "cinema" << IdList{3};
    // The stored folder is "Vidéos", with a capital and an accent, so the path is folded like the
    // titles.
    QTest::newRow("accent in the path") << "/videos/" << IdList{4};
    QTest::newRow("accent in the genres") << "comedie" << IdList{1};
    QTest::newRow("accent in the summary") << "noel" << IdList{2};
    // Only video 2 has the type "Série"; its folder "Séries" would match as well.
    QTest::newRow("media type") << "SERIE" << IdList{2};
    QTest::newRow("full-width title, plain search") << "oss 117" << IdList{3};
    QTest::newRow("full-width search, plain title") << "ＳＴＲＡＳＳＥ" << IdList{5};
    // Folding turns "ß" into "ss", two letters for one, so the folded text can be longer than the
    // typed one.
    QTest::newRow("sharp s") << "straße" << IdList{5};
    // Wildcards work on the folded text, where "é" has become one letter, so one underscore covers
    // it.
    QTest::newRow("underscore matches one folded letter") << "am_lie" << IdList{1};
    // After "ameli" the pattern asks for one more character and then an "e", but "amelie" has only
    // the "e" left.
    QTest::newRow("underscore needs a letter") << "ameli_e" << IdList{};
    // The percent sign survives the folding and spans " au " in "Un Noël au soleil".
    QTest::newRow("percent inside") << "Noël%SOLÈIL" << IdList{2};
    QTest::newRow("percent after a number") << "11%" << IdList{3};
    // The searched text comes right after the broken byte in the path of video 4, so a comparison
    // that stopped at that byte would miss it.
    QTest::newRow("ASCII text beside a broken byte") << "cd.mkv" << IdList{4};
    QTest::newRow("a near miss") << "amelia" << IdList{};
    // Video 6 matches once folded and is left out by its protected flag alone.
    QTest::newRow("a protected video stays hidden") << "cachée" << IdList{};
}

// A library of its own: accents, capitals, full-width letters, a byte that is not UTF-8.
void TestSectionQuery::search_ignores_accents_case_and_width()
{
    QFETCH(QString, search);
    QFETCH(IdList, expected);

    const QStringList columns{"id",         "title",  "folder",  "path",
                              "media_type", "genres", "summary", "protected"};
    const QList<QVariantList> videos{
        {1, "Amélie", "Films", "f/1.mkv", "Film", "Comédie", QVariant(), 0},
        {2, "été", "Séries", "f/2.mkv", "Série", QVariant(), "Un Noël au soleil", 0},
        {3, "ＯＳＳ １１７", "Cinéma", "f/3.mkv", "Film", QVariant(), QVariant(), 0},
        {4, "Quatre", "Films", "/home/x/Vidéos/4.mkv", "Film", QVariant(), QVariant(), 0},
        {5, "STRASSE", "Films", "f/5.mkv", "Film", QVariant(), QVariant(), 0},
        {6, "Cachée", "Films", "f/6.mkv", "Film", QVariant(), QVariant(), 1},
    };
    Database db;
    // The library is rebuilt for each data row, which also keeps the path update below from being
    // applied twice to the same file.
    open_library_of(db, "folded.db", columns, videos);
    // A path written by another tool with a byte that is not UTF-8 ("/ab\xffcd.mkv").
    db.execute("UPDATE videos SET path = path || CAST(X'2F6162FF63642E6D6B76' AS TEXT) WHERE id = 4");

    QCOMPARE(ids_of(fetch_rows(db, make_state("all", "", search))), expected);
}

void TestSectionQuery::search_finds_every_word_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<IdList>("expected");

    // The words are found in different columns, one in the title and one in the year; the words
    // need not share a column.
    QTest::newRow("title and year") << "matrix 1999" << IdList{1};
    QTest::newRow("year first") << "1999 matrix" << IdList{1};
    QTest::newRow("the other year") << "Matrix 2003" << IdList{2};
    // Both have the same type, so the title decides: "Matrix" sorts before the longer "Matrix
    // Reloaded".
    QTest::newRow("one word, both films, page order") << "matrix" << IdList{1, 2};
    QTest::newRow("a word said twice") << "matrix  MATRIX" << IdList{1, 2};
    QTest::newRow("a year no film has") << "matrix 1998" << IdList{};
    QTest::newRow("words apart in the title") << "Seigneur anneaux" << IdList{3};
    QTest::newRow("any order, any case, blanks") << "  ANNEAUX \t seigneur " << IdList{3};
    QTest::newRow("accents folded in every word") << "AMELIE poulain" << IdList{4};
    QTest::newRow("one word in the title, one in the genres") << "breaking drame" << IdList{5, 6};
    // Each word exists in the library, but all of them have to match within one video.
    QTest::newRow("words of two videos find neither") << "seigneur matrix" << IdList{};
    QTest::newRow("a piece of a word") << "break bad" << IdList{5, 6};
    // The path of video 5 says "episode deux", so this word can only be matched through season 1
    // and episode 2. The two rows after it try the same episode without the zeros and in the 1x02
    // form.
    QTest::newRow("SxxEyy") << "breaking bad s01e02" << IdList{5};
    QTest::newRow("SxEy") << "breaking bad S1E2" << IdList{5};
    QTest::newRow("1x02") << "breaking bad 1x02" << IdList{5};
    QTest::newRow("episode first") << "s01e03 breaking" << IdList{6};
    QTest::newRow("episode word alone") << "S01E03" << IdList{6};
    // The series has only season 1. Dropping the word because no column contains it would wrongly
    // return both episodes.
    QTest::newRow("an episode the series lacks") << "breaking bad s02e02" << IdList{};
    // Video 7 has no season or episode stored, so an episode word also has to be searched as plain
    // text.
    QTest::newRow("episode written in the path only") << "dune s03e07" << IdList{7};
    QTest::newRow("a film has no episode") << "matrix s01e02" << IdList{};
    // Each word keeps its own wildcards: "m_trix" matches the title and "19%9" the year 1999,
    // while 2003 fails.
    QTest::newRow("wildcards keep their meaning") << "m_trix 19%9" << IdList{1};
    // Video 8 matches both words and is hidden only because it is protected.
    QTest::newRow("protected video stays hidden") << "secret 2001" << IdList{};
}

// Every word of the text, in any order, in any of the columns; a year word matches the year,
// an episode's word the season and episode.
void TestSectionQuery::search_finds_every_word()
{
    QFETCH(QString, search);
    QFETCH(IdList, expected);

    const QStringList columns{"id",      "title",  "year", "media_type", "season",
                              "episode", "folder", "path", "genres",     "protected"};
    // An invalid QVariant is bound as NULL, for the columns a video does not have.
    const QVariant none;
    const QList<QVariantList> videos{
        {1, "Matrix", "1999", "Film", none, none, "Films", "f/1.mkv", "Action", 0},
        {2, "Matrix Reloaded", "2003", "Film", none, none, "Films", "f/2.mkv", "Action", 0},
        {3, "Le Seigneur des Anneaux", "2001", "Film", none, none, "Films", "f/3.mkv", none, 0},
        {4, "Le Fabuleux Destin d'Amélie Poulain", "2001", "Film", none, none, "Films", "f/4.mkv", "Comédie",
         0},
        {5, "Breaking Bad", none, "Série", 1, 2, "Séries", "s/bb/episode deux.mkv", "Drame", 0},
        {6, "Breaking Bad", none, "Série", 1, 3, "Séries", "s/bb/episode trois.mkv", "Drame", 0},
        {7, "Dune", none, "Série", none, none, "Séries", "s/Dune.S03E07.mkv", none, 0},
        {8, "Secret", "2001", "Film", none, none, "Films", "f/8.mkv", none, 1},
    };
    Database db;
    open_library_of(db, "words.db", columns, videos);

    QCOMPARE(ids_of(fetch_rows(db, make_state("all", "", search))), expected);
    // The trigram index's both ways find the same rows.
    const BrowseState state = make_state("all", "", search);
    // The result is empty when the text cannot use the index, and then there is no second way to
    // compare.
    const QString candidates = search_candidates_match(state);
    if (!candidates.isEmpty()) {
        // The flag chooses between two shapes of the statement, one meant for few candidates. Both
        // are run whatever the real number, and they must agree on the order too, or a page would
        // change with the size of the result.
        for (const bool few : {true, false}) {
            const SectionQuery query = build_section_query(state, candidates, few);
            QCOMPARE(ids_of(db.query_rows(query.sql, query.params)), expected);
        }
    }
}

void TestSectionQuery::recommendation_sections()
{
    for (const QString& key : {QString("similar"), QString("next_episode"), QString("sagas")}) {
        QVERIFY2(is_recommendation_section(section_key_from_text(key).value()), qPrintable(key));
        // The result is empty although the library has videos: these sections must not fall back
        // to the full list.
        QVERIFY2(fetch_rows(m_db, make_state(key)).isEmpty(), qPrintable(key));
    }

    // The browser's query still answers the other sections.
    QCOMPARE(ids_of(fetch_rows(m_db, make_state("favorites"))), IdList{5});
}

// The table has 70 videos and the query asks for the limit plus one. A limit of 68 gives 69 rows,
// so one is left to announce; 69 gives 70, the whole table; 240 asks for 241 and gets the 70 there
// are.
void TestSectionQuery::page_size_asks_for_one_more_data()
{
    QTest::addColumn<int>("display_limit");
    QTest::addColumn<int>("expected_rows");

    QTest::newRow("60 of 70") << 60 << 61;
    // Small, zero and negative limits all become 60. This matters for negatives, which SQLite
    // would take as no limit at all.
    QTest::newRow("below 60 clamps to 60") << 10 << 61;
    QTest::newRow("zero clamps to 60") << 0 << 61;
    QTest::newRow("negative clamps to 60") << -5 << 61;
    QTest::newRow("68 leaves one more") << 68 << 69;
    QTest::newRow("69 shows the last") << 69 << 70;
    QTest::newRow("240, all fit") << 240 << 70;
}

void TestSectionQuery::page_size_asks_for_one_more()
{
    QFETCH(int, display_limit);
    QFETCH(int, expected_rows);

    // Each data row starts from a new file, or the seventy videos would be added again to those of
    // the row before.
    const QString file = APP_DIR() + "/paging.db";
    QFile::remove(file);
    Database db;
    db.open(file);
    setup_database(db);
    {
        // One transaction holds the seventy inserts, which spares a separate commit for each of
        // them. The block ends it before the rows are read.
        Transaction transaction(db);
        for (int i = 1; i <= 70; ++i) {
            // The numbers in the titles are padded to three digits because titles sort as text:
            // without the zeros "Titre 10" would come before "Titre 2", and the first row would
            // say little about the order.
            db.execute("INSERT INTO videos (path, title, media_type) VALUES (?, ?, 'Film')",
                       {QString("page/%1.mkv").arg(i), QString("Titre %1").arg(i, 3, 10, QChar('0'))});
        }
        transaction.commit();
    }

    const QList<VideoRow> rows = fetch_rows(db, make_state("all", "", "", false, display_limit));
    QCOMPARE(rows.size(), expected_rows);
    QCOMPARE(rows.first().title(), QString("Titre 001"));
    // The limit used for display is the raised one, without the extra row, so the browser and the
    // query have to agree on the minimum of 60.
    QCOMPARE(effective_display_limit(display_limit), qMax(60, display_limit));
    db.close();
}

// The existence test runs on the limited page, taken in the default order.
void TestSectionQuery::missing_looks_only_at_the_fetched_page()
{
    Database db;
    db.open(APP_DIR() + "/missing.db");
    setup_database(db);
    for (int i = 1; i <= 70; ++i) {
        const QString path = QString("present/%1.mkv").arg(i);
        db.execute("INSERT INTO videos (path, title, media_type) VALUES (?, ?, 'Film')",
                   {path, QString("Titre %1").arg(i, 3, 10, QChar('0'))});
        touch(path);
    }
    // "Zulu" sorts after all the "Titre" rows and becomes the 71st, out of reach of the first
    // page. Its file is never created.
    db.execute("INSERT INTO videos (path, title, media_type) VALUES ('present/gone.mkv', 'Zulu', 'Film')");

    // A limit of 60 reads 61 rows, Titre 001 to 061, whose files all exist. The result is empty
    // although a missing video lies further on.
    QCOMPARE(fetch_rows(db, make_state("missing", "", "", false, 60)).size(), 0);
    // With 120 the query may read 121 rows, which covers all 71, and the missing one appears.
    const QList<VideoRow> wider = fetch_rows(db, make_state("missing", "", "", false, 120));
    QCOMPARE(wider.size(), 1);
    QCOMPARE(wider.first().title(), QString("Zulu"));

    // Every row missing: the page is full, so the grid offers more.
    QVERIFY(QDir("present").removeRecursively());
    // The rows are unchanged; only the files are gone. All 61 rows read now pass the existence
    // test, the extra one included.
    QCOMPARE(fetch_rows(db, make_state("missing", "", "", false, 60)).size(), 61);
    db.close();
}

void TestSectionQuery::database_errors_reach_the_caller()
{
    // This database is never opened. The error must leave fetch_rows() with and without a search,
    // because an empty list would look like a library without videos, and the handling of overlong
    // searches must not swallow it.
    Database closed;
    QVERIFY_THROWS_EXCEPTION(DatabaseError, fetch_rows(closed, make_state("all")));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, fetch_rows(closed, make_state("all", "", "x")));

    // Opened without setup_database(), so the connection works but there is no videos table to
    // read.
    Database no_table;
    no_table.open(APP_DIR() + "/empty.db");
    QVERIFY_THROWS_EXCEPTION(DatabaseError, fetch_rows(no_table, make_state("recent")));
    no_table.close();
}

void TestSectionQuery::pages_are_read_in_index_order_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("letter");
    // True for sections that are expected to match few rows, where sorting the matches is cheaper
    // than walking an index in page order.
    QTest::addColumn<bool>("small_set");
    // Sections whose condition picks out a range of an index may sort the few rows found.
    QTest::newRow("all") << "all"
                         << "" << false;
    QTest::newRow("films") << "films"
                           << "" << false;
    QTest::newRow("series") << "series"
                            << "" << false;
    QTest::newRow("unwatched") << "unwatched"
                               << "" << false;
    QTest::newRow("favorites") << "favorites"
                               << "" << false;
    QTest::newRow("folders") << "folders"
                             << "" << false;
    QTest::newRow("recent") << "recent"
                            << "" << false;
    QTest::newRow("missing") << "missing"
                             << "" << false;
    QTest::newRow("protected") << "protected"
                               << "" << false;
    QTest::newRow("letter") << "all"
                            << "B" << false;
    QTest::newRow("continue") << "continue"
                              << "" << true;
    QTest::newRow("shorts") << "shorts"
                            << "" << true;
}

// A page of a large library costs its own rows, not the table: SQLite walks an index in the
// page's order and stops at the limit, or looks up the small range the section asks for.
void TestSectionQuery::pages_are_read_in_index_order()
{
    QFETCH(QString, filter);
    QFETCH(QString, letter);
    QFETCH(bool, small_set);
    BrowseState state;
    state.active_filter = section_key_from_text(filter).value();
    state.active_letter = letter;
    // Without the flag the protected section falls back to the ordinary list, and the plan
    // examined would be that of another query.
    state.protected_unlocked = filter == QLatin1String("protected");
    // Built from the state without candidates, so the plan is that of plain browsing, not of a
    // search.
    const SectionQuery query = build_section_query(state);
    QStringList plan;
    // With this prefix SQLite returns the steps of its plan as rows instead of running the query,
    // so the check does not depend on timing or on the number of videos.
    Statement explain(m_db, QStringLiteral("EXPLAIN QUERY PLAN ") + query.sql);
    explain.bind_all(query.params);
    while (explain.step()) {
        // Column 3 holds the readable description of a step; those before it only link the steps
        // together.
        plan << explain.value(3).toString();
    }
    const QString text = plan.join(QLatin1Char('\n'));
    // The plan is passed as the message of the failure, which shows at once the step that lost its
    // index.
    QVERIFY2(text.contains(QLatin1String("USING INDEX")), qPrintable(text));
    if (small_set) {
        // SEARCH means that SQLite goes straight to a range of an index, where SCAN would go
        // through all of it. A sort of the few rows found is accepted here.
        QVERIFY2(text.contains(QLatin1String("SEARCH")), qPrintable(text));
    } else {
        // A temporary B-tree means that the rows are sorted after being read, so the limit could
        // not stop the reading early and a page would cost as much as the whole section.
        QVERIFY2(!text.contains(QLatin1String("TEMP B-TREE")), qPrintable(text));
    }
}

// No display is needed, as queries and files are all that is tested. The moc file is included
// below because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestSectionQuery)
#include "tst_section_query.moc"
