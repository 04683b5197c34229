// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "browser/section_query.h"
#include "library/database.h"
#include "library/folder_scan.h"
#include "library/library_schema.h"
#include "library/metadata_guess.h"
#include "library/search_fold.h"
#include "library/video_display_title.h"
#include "library/video_row.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace orvela;

using IdList = QList<qint64>;

namespace {

// The order counts: expected_search_text joins the columns in this order and the result is
// compared with the stored text as a whole, so the same values in another order would fail.
const QStringList kSearchedColumns{"title",      "clean_title", "folder", "year",
                                   "media_type", "path",        "genres", "summary"};

// What the search looks in, worked out from the row as folded_like reads each column:
// its text up to a NUL, folded.
QString expected_search_text(Database& db, qint64 id)
{
    // One part per column, even for a NULL or empty one, so a row always gives eight parts and
    // seven separators and a value keeps its position.
    QStringList parts;
    for (const QString& column : kSearchedColumns) {
        // The column name is spliced in because SQL can bind values but not identifiers. The cast
        // turns numbers into text first: a year stored as the integer 1999 is compared as "1999".
        const QVariant value = db.query_value(
            QStringLiteral("SELECT CAST(%1 AS TEXT) FROM videos WHERE id = ?").arg(column), {id});
        QString text = value.isNull() ? QString() : value.toString();
        // The cut comes before the folding. 'Dune', a NUL and 'Sable' leave "Dune", and a value
        // that starts with a NUL leaves an empty part.
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0) {
            text.truncate(nul);
        }
        parts << search_fold(text);
    }
    return parts.join(QChar(SEARCH_TEXT_SEPARATOR));
}

// The title key comes from the display title, which can rest on other columns when title is NULL.
// That is why the whole row is read, and why a change of path alone can change the key.
QString expected_title_key(Database& db, qint64 id)
{
    const QList<VideoRow> rows = db.query_rows(QStringLiteral("SELECT * FROM videos WHERE id = ?"), {id});
    return rows.isEmpty() ? QString() : smart_title_key(video_display_title(rows.first()));
}

// Every row has exactly its keys, no key row outlives its video, and the trigram index
// holds exactly the stored texts: its pieces and their row counts are those of an index made
// afresh from them.
void verify_keys(Database& db)
{
    db.exec("INSERT INTO video_search (video_search) VALUES ('integrity-check'); "
            "CREATE VIRTUAL TABLE IF NOT EXISTS temp.fresh USING fts5(search_text, tokenize='trigram', "
            "detail='none'); "
            "DELETE FROM temp.fresh; "
            "INSERT INTO temp.fresh (rowid, search_text) SELECT id, search_text FROM video_keys; "
            "CREATE VIRTUAL TABLE IF NOT EXISTS temp.live_terms USING fts5vocab(main, video_search, row); "
            "CREATE VIRTUAL TABLE IF NOT EXISTS temp.fresh_terms USING fts5vocab(temp, fresh, row);");
    QCOMPARE(db.query_value("SELECT COUNT(*) FROM (SELECT term, doc FROM temp.live_terms EXCEPT "
                            "SELECT term, doc FROM temp.fresh_terms)")
                 .toInt(),
             0);
    QCOMPARE(db.query_value("SELECT COUNT(*) FROM (SELECT term, doc FROM temp.fresh_terms EXCEPT "
                            "SELECT term, doc FROM temp.live_terms)")
                 .toInt(),
             0);
    // The page index holds each stored text, with its separators, under the row's page key, and
    // nothing else; the keys hold their row's id and never go down along the page's order.
    db.exec(
        "INSERT INTO video_page_search (video_page_search) VALUES ('integrity-check'); "
        "CREATE VIRTUAL TABLE IF NOT EXISTS temp.fresh_page USING fts5(page_text, content='', "
        "tokenize='trigram', detail='none'); "
        "INSERT INTO temp.fresh_page (fresh_page) VALUES ('delete-all'); "
        "INSERT INTO temp.fresh_page (rowid, page_text) SELECT page_key, search_text || char(31, 31) FROM "
        "video_keys; "
        "CREATE VIRTUAL TABLE IF NOT EXISTS temp.live_page USING fts5vocab(main, video_page_search, "
        "instance); "
        "CREATE VIRTUAL TABLE IF NOT EXISTS temp.fresh_page_pieces USING fts5vocab(temp, fresh_page, "
        "instance);");
    for (const char* difference :
         {"SELECT COUNT(*) FROM (SELECT term, doc FROM temp.live_page EXCEPT SELECT term, doc FROM "
          "temp.fresh_page_pieces)",
          "SELECT COUNT(*) FROM (SELECT term, doc FROM temp.fresh_page_pieces EXCEPT SELECT term, doc FROM "
          "temp.live_page)",
          "SELECT COUNT(*) FROM video_keys WHERE page_key IS NULL OR (page_key & 4294967295) != id",
          "SELECT COUNT(*) FROM (SELECT k.page_key >> 32 AS step, LAG(k.page_key >> 32) OVER (ORDER BY "
          "v.media_type, v.title COLLATE NOCASE, v.season, v.episode) AS before FROM videos v JOIN "
          "video_keys k "
          "ON k.id = v.id) WHERE step < before"}) {
        QVERIFY2(db.query_value(QString::fromLatin1(difference)).toInt() == 0, difference);
    }
    QCOMPARE(
        db.query_value("SELECT COUNT(*) FROM video_keys WHERE id NOT IN (SELECT id FROM videos)").toInt(), 0);
    QCOMPARE(
        db.query_value("SELECT COUNT(*) FROM videos WHERE id NOT IN (SELECT id FROM video_keys)").toInt(), 0);
    Statement ids(db, "SELECT id FROM videos ORDER BY id");
    while (ids.step()) {
        const qint64 id = ids.value(0).toLongLong();
        const QList<VideoRow> keys =
            db.query_rows("SELECT search_text, title_key FROM video_keys WHERE id = ?", {id});
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys.first().text("search_text"), expected_search_text(db, id));
        QCOMPARE(keys.first().text("title_key"), expected_title_key(db, id));
    }
}

// Keeps the order of the rows, so comparing two lists checks the sorting as well as the set of ids
// found.
IdList ids_of(const QList<VideoRow>& rows)
{
    IdList ids;
    for (const VideoRow& row : rows) {
        ids << row.id();
    }
    return ids;
}

// Stands in for the result of a folder scan: the metadata is guessed from the path, and a fixed
// duration takes the place of a measured one.
ScannedFile scanned(const QString& path)
{
    ScannedFile file;
    file.path = path;
    file.meta = guess_metadata(path);
    file.duration = 90;
    return file;
}

// Pieces the random library is made of: accents in both forms, capitals, full-width
// letters, a sharp s, the characters LIKE gives a meaning to, the keys' separator, quotes,
// an emoji, digits.
const QStringList kPieces{"Amélie",   "AME\u0301LIE", "été",  "ÉTÉ", "ｏｓｓ", "straße", "STRASSE", "%",
                          "_",        "\x1f",         "'",    "\"",  "🎬",      "11",     "2020",    " ",
                          "Saison 2", "S01E03",       "noël", "a",   "b",      "ab",     "/",       "."};

// Pieces are drawn with repeats and joined without a gap, so neighbours form letter groups found
// in no single piece: "a" then "ab" gives "aab".
QString random_text(QRandomGenerator& random, int pieces)
{
    QString text;
    for (int i = 0; i < pieces; ++i) {
        text += kPieces.at(random.bounded(kPieces.size()));
    }
    return text;
}

// Of eight equal draws, one gives NULL, one an integer from 0 to 2999, one a string without text,
// and the other five a text of one to four pieces.
QVariant random_value(QRandomGenerator& random)
{
    switch (random.bounded(8)) {
    case 0:
        return QVariant();
    case 1:
        return QVariant(qint64(random.bounded(3000)));
    case 2:
        return QString();
    default:
        return random_text(random, 1 + random.bounded(4));
    }
}

} // namespace

// The keys kept beside every row (the folded search text, the title key) follow every write
// to the row, whichever statement makes it; an old library gets them at its upgrade; the
// search that reads them finds exactly what the column-by-column search finds.
class TestVideoKeys : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every data row too, not just once per function, and
    // currentTestFunction already names the test about to run.
    void init() { test::make_app_dir(QString::fromLatin1(QTest::currentTestFunction())); }

    void keys_follow_every_write_data();
    void keys_follow_every_write();
    void old_library_is_upgraded_with_its_keys();
    void rebuilt_table_gets_its_keys();
    void search_finds_what_the_column_search_finds();
    void few_candidates_are_read_by_id();
    void many_candidates_are_tested_on_the_way();
    void candidates_match_data();
    void candidates_match();
    void many_matches_are_paged_in_the_page_order_data();
    void many_matches_are_paged_in_the_page_order();
};

// The statements run on the three rows inserted by the test: id 1 is Alien, id 2 is Lost, id 3 is
// AMÉLIE.
void TestVideoKeys::keys_follow_every_write_data()
{
    QTest::addColumn<QStringList>("statements");
    // Without a statement, the keys are simply those made by the inserts.
    QTest::newRow("insert") << QStringList{};
    QTest::newRow("title changed") << QStringList{"UPDATE videos SET title = 'Toy Story 3' WHERE id = 1"};
    QTest::newRow("title cleared, the file name names it")
        << QStringList{"UPDATE videos SET title = NULL WHERE id = 2"};
    // The title stays, so the search text must follow the path by itself.
    QTest::newRow("renamed file") << QStringList{"UPDATE videos SET path = '/v/Été 2019.mkv' WHERE id = 2"};
    QTest::newRow("summary and genres")
        << QStringList{"UPDATE videos SET summary = 'Noël', genres = 'Comédie' WHERE id = 3"};
    // The space after \x1f ends the escape. Without it C++ would take the b as another hex digit.
    QTest::newRow("every searched column at once") << QStringList{
        "UPDATE videos SET title = 'X', clean_title = 'Y', folder = 'Ｆ', year = 1999, "
        "media_type = 'Série', path = '/w/z.mkv', genres = NULL, summary = 'a\x1f b' WHERE id = 1"};
    // Neither column is among the searched ones, so the keys must come through unchanged.
    QTest::newRow("a flag only") << QStringList{
        "UPDATE videos SET favorite = 1, progress = 0.5 WHERE id = 1"};
    // The key row has to move along. Left at 3 it would count as a key without a video, while
    // video 40 would count as one without keys.
    QTest::newRow("new id") << QStringList{"UPDATE videos SET id = 40 WHERE id = 3"};
    QTest::newRow("deleted") << QStringList{"DELETE FROM videos WHERE id = 2"};
    QTest::newRow("every row deleted") << QStringList{"DELETE FROM videos"};
    // The path is that of row 1, so SQLite removes that row and inserts another under a new id. It
    // fires delete triggers for such a removal only with recursive_triggers on, which makes this
    // the case where an old key row is most easily left behind.
    QTest::newRow("replaced by path") << QStringList{
        "INSERT OR REPLACE INTO videos (path, title) VALUES ('/v/Alien (1979).mkv', 'Aliens')"};
    // Each string is executed by itself, so the transaction stays open from one call to the next.
    // The rollback must restore the keys and the index entries together with the rows.
    QTest::newRow("a write rolled back")
        << QStringList{"BEGIN", "UPDATE videos SET title = 'Autre' WHERE id = 1",
                       "DELETE FROM videos WHERE id = 3", "ROLLBACK"};
    // char(0) makes the NUL inside SQLite, as a NUL in the C++ literal would end the statement
    // there. The search text must hold only "dune" for the title and nothing for the folder.
    QTest::newRow("text with a NUL") << QStringList{
        "UPDATE videos SET title = 'Dune' || char(0) || 'Sable', folder = char(0) WHERE id = 1"};
}

void TestVideoKeys::keys_follow_every_write()
{
    QFETCH(QStringList, statements);
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    // The ids named in the data rows depend on the order of these three inserts into an empty
    // table.
    db.execute("INSERT INTO videos (path, title, clean_title, year, media_type, folder) VALUES "
               "('/v/Alien (1979).mkv', 'Alien', 'alien', '1979', 'Film', 'Films')");
    db.execute("INSERT INTO videos (path, title, media_type, season, episode, folder) VALUES "
               "('/v/Lost/Lost S01E02.mkv', 'Lost', 'Série', 1, 2, 'Lost')");
    db.execute("INSERT INTO videos (path, title, summary, genres) VALUES ('/v/AMÉLIE.mkv', 'ＡＭÉＬＩＥ 2', "
               "'Paris', 'Romance')");
    // Checked before the statements as well, so that a failure of the second check alone points to
    // the statement under test.
    verify_keys(db);
    for (const QString& statement : statements) {
        db.exec(statement);
    }
    verify_keys(db);
}

void TestVideoKeys::old_library_is_upgraded_with_its_keys()
{
    QVERIFY(QFile::copy(QStringLiteral(ORVELA_TEST_DATA_DIR "/library_v1.sqlite3"), DB_FILE()));
    QFile::setPermissions(DB_FILE(), QFile::ReadOwner | QFile::WriteOwner);
    Database db;
    db.open(DB_FILE());
    QCOMPARE(db.query_value("PRAGMA user_version").toInt(), 0);
    const int rows = db.query_value("SELECT COUNT(*) FROM videos").toInt();
    QVERIFY(rows > 0);

    setup_database(db);
    QCOMPARE(db.query_value("PRAGMA user_version").toInt(), LIBRARY_SCHEMA_VERSION);
    QCOMPARE(db.query_value("SELECT COUNT(*) FROM videos").toInt(), rows);
    QCOMPARE(db.query_value("SELECT COUNT(*) FROM video_keys").toInt(), rows);
    verify_keys(db);
    QCOMPARE(ids_of(fetch_rows(db,
                               [] {
                                   BrowseState state;
                                   state.active_filter = SectionKey::All;
                                   state.search_text = QStringLiteral("MATRIX");
                                   return state;
                               }())),
             IdList{1});

    // A file of the version before (indexes, no keys) gets them too.
    db.exec("DROP TABLE video_keys; DROP TRIGGER video_keys_insert; DROP TRIGGER video_keys_update; "
            "DROP TRIGGER video_keys_delete; PRAGMA user_version = 1");
    QCOMPARE(db.query_value("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'video_keys%'").toInt(), 0);
    setup_database(db);
    QCOMPARE(db.query_value("PRAGMA user_version").toInt(), LIBRARY_SCHEMA_VERSION);
    verify_keys(db);
    // And the writes after the upgrade keep them.
    store_scanned_file(db, scanned(QStringLiteral("/v/Séries/Dark/Dark S02E01.mkv")));
    store_scanned_file(db, scanned(QStringLiteral("/v/The Matrix Reloaded (2003).mkv")));
    verify_keys(db);
}

// A hand-made table without its id is rebuilt, its rows numbered anew: their keys follow.
void TestVideoKeys::rebuilt_table_gets_its_keys()
{
    Database db;
    db.open(DB_FILE());
    // The rows have no id column, only SQLite's own numbering. The keys are wrong on purpose: row
    // 1 clashes with an id the rebuilt table will use, and row 9 belongs to no video. The version
    // is already the current one, so it gives setup_database no hint that anything needs work.
    db.exec(
        QStringLiteral("CREATE TABLE videos (path TEXT NOT NULL UNIQUE, title TEXT, created_at TEXT); "
                       "INSERT INTO videos (path, title) VALUES ('/b.mkv', 'Beta'), ('/a.mkv', 'Alpha');"
                       "CREATE TABLE video_keys (id INTEGER PRIMARY KEY, search_text TEXT, title_key TEXT);"
                       "INSERT INTO video_keys VALUES (1, 'stale', 'stale'), (9, 'gone', 'gone');"
                       "PRAGMA user_version = %1;")
            .arg(LIBRARY_SCHEMA_VERSION));
    setup_database(db);
    verify_keys(db);
    // SQLite drops a table's triggers along with it, so this write shows that the rebuilt table
    // has its own.
    db.execute("UPDATE videos SET title = 'Gamma' WHERE path = '/a.mkv'");
    verify_keys(db);
}

// The search through the stored text against the column-by-column search it replaces, on
// a random library and random searches made of the same pieces.
void TestVideoKeys::search_finds_what_the_column_search_finds()
{
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    QRandomGenerator random(19);
    {
        Transaction transaction(db);
        for (int i = 0; i < 400; ++i) {
            QVariantList values{QStringLiteral("/v/%1/%2.mkv").arg(random_text(random, 2)).arg(i)};
            for (int column = 0; column < 7; ++column) {
                values << random_value(random);
            }
            values << random.bounded(6) / 5;
            db.execute(
                "INSERT INTO videos (path, title, clean_title, folder, year, media_type, genres, summary, "
                "protected) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                values);
        }
        transaction.commit();
    }
    verify_keys(db);

    const QString column_search =
        "(folded_like(?, title) OR folded_like(?, clean_title) OR folded_like(?, folder) OR "
        "folded_like(?, year) OR folded_like(?, media_type) OR folded_like(?, path) OR "
        "folded_like(?, COALESCE(genres, '')) OR folded_like(?, COALESCE(summary, '')))";
    int empty = 0;
    int nonempty = 0;
    for (int i = 0; i < 300; ++i) {
        QString search = random_text(random, 1 + random.bounded(3));
        if (random.bounded(3) == 0) {
            // A piece of a stored value, so that many searches find something.
            const QString stored =
                db.query_value("SELECT COALESCE(title, path) FROM videos ORDER BY random() LIMIT 1")
                    .toString();
            const int start = random.bounded(std::max<qsizetype>(1, stored.size()));
            search = stored.mid(start, 1 + random.bounded(5));
        }
        for (const char* section : {"all", "recent", "protected"}) {
            BrowseState state;
            state.active_filter = section_key_from_text(QString::fromLatin1(section)).value();
            state.search_text = search;
            state.protected_unlocked = state.active_filter == SectionKey::Protected;
            state.display_limit = 60 + random.bounded(3) * 120;
            // Every word in one of the columns, or, for a word naming an episode, the season
            // and episode.
            QStringList clauses;
            QVariantList params;
            // Split where the folded text has spaces, each word once. A text may fold to spaces
            // alone ("¨" decomposes to a space and a mark): it narrows nothing.
            QStringList words;
            QString piece;
            for (const QChar c : search_fold(search.trimmed()) + QLatin1Char(' ')) {
                if (!c.isSpace()) {
                    piece += c;
                } else if (!piece.isEmpty()) {
                    if (!words.contains(piece)) {
                        words << piece;
                    }
                    piece.clear();
                }
            }
            for (const QString& word : words) {
                params << QVariantList(8, QLatin1Char('%') + word + QLatin1Char('%'));
                const QRegularExpressionMatch episode =
                    QRegularExpression("^(?:s(\\d{1,3})e|(\\d{1,3})x)(\\d{1,4})$").match(word);
                if (episode.hasMatch()) {
                    clauses << "(" + column_search + " OR (season = ? AND episode = ?))";
                    const QString season =
                        episode.captured(1).isEmpty() ? episode.captured(2) : episode.captured(1);
                    params << season.toInt() << episode.captured(3).toInt();
                } else {
                    clauses << column_search;
                }
            }
            const QString order = section_order_sql(find_section(state.active_filter)->order);
            const QString reference_sql =
                "SELECT * FROM videos WHERE " +
                (clauses.isEmpty() ? QString() : clauses.join(" AND ") + " AND ") +
                "COALESCE(protected, 0) = " + (state.protected_unlocked ? "1" : "0") + order + " LIMIT ?";
            params << effective_display_limit(state.display_limit) + 1;
            const IdList expected =
                search.trimmed().isEmpty() ? IdList{} : ids_of(db.query_rows(reference_sql, params));
            if (search.trimmed().isEmpty()) {
                continue;
            }
            const IdList actual = ids_of(fetch_rows(db, state));
            QVERIFY2(actual == expected,
                     qPrintable(QStringLiteral("search \"%1\" in %2").arg(search, section)));
            // Both ways of using the trigram index, whatever the number of rows it finds.
            const QString match = search_candidates_match(state);
            if (!match.isEmpty()) {
                for (const bool few : {true, false}) {
                    const SectionQuery query = build_section_query(state, match, few);
                    QVERIFY2(
                        ids_of(db.query_rows(query.sql, query.params)) == expected,
                        qPrintable(
                            QStringLiteral("search \"%1\" in %2, few %3").arg(search, section).arg(few)));
                }
            }
            ++(actual.isEmpty() ? empty : nonempty);
        }
    }
    // Both outcomes were put to the test.
    QVERIFY2(empty > 50 && nonempty > 50,
             qPrintable(QStringLiteral("%1 empty, %2 not").arg(empty).arg(nonempty)));
}

// A rare text is looked up in the trigram index and only its rows are read: SQLite goes
// from the index's rows to the table by id instead of walking the page's order.
void TestVideoKeys::few_candidates_are_read_by_id()
{
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    db.execute("INSERT INTO videos (path, title, media_type) VALUES ('/v/a.mkv', 'Amélie', 'Film')");
    db.execute("INSERT INTO videos (path, title, media_type) VALUES ('/v/b.mkv', 'Dune', 'Film')");
    BrowseState state;
    state.active_filter = SectionKey::All;
    state.search_text = QStringLiteral("amel");
    const SectionQuery query = build_section_query(state, QStringLiteral("\"ame\" AND \"mel\""));
    QStringList plan;
    Statement explain(db, QStringLiteral("EXPLAIN QUERY PLAN ") + query.sql);
    explain.bind_all(query.params);
    while (explain.step()) {
        plan << explain.value(3).toString();
    }
    const QString text = plan.join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QLatin1String("SEARCH videos USING INTEGER PRIMARY KEY")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("VIRTUAL TABLE INDEX")), qPrintable(text));
    QCOMPARE(ids_of(db.query_rows(query.sql, query.params)), IdList{1});
    QCOMPARE(ids_of(fetch_rows(db, state)), IdList{1});
    QCOMPARE(search_candidates_match(state), QStringLiteral("\"ame\" AND \"mel\""));
}

// A common text is tested on the way through the page's order: the walk stops at the page
// size, and no row is read that is not met.
void TestVideoKeys::many_candidates_are_tested_on_the_way()
{
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    db.execute("INSERT INTO videos (path, title, media_type) VALUES ('/v/a.mkv', 'Amélie', 'Film')");
    BrowseState state;
    state.active_filter = SectionKey::All;
    state.search_text = QStringLiteral("amel");
    const SectionQuery query = build_section_query(state, search_candidates_match(state), false);
    QStringList plan;
    Statement explain(db, QStringLiteral("EXPLAIN QUERY PLAN ") + query.sql);
    explain.bind_all(query.params);
    while (explain.step()) {
        plan << explain.value(3).toString();
    }
    const QString text = plan.join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QLatin1String("SCAN videos USING INDEX idx_videos_type_title")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("TEMP B-TREE")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("LIST SUBQUERY")), qPrintable(text));
    QCOMPARE(ids_of(db.query_rows(query.sql, query.params)), IdList{1});
}

// Pieces of three letters from each literal run, quoted for the index.
void TestVideoKeys::candidates_match_data()
{
    // An empty expected match means that the trigram index cannot narrow this search.
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("match");
    QTest::newRow("two letters") << "am"
                                 << "";
    // Trimmed and folded to "etes", which gives one group from its first letter and one from its
    // second.
    QTest::newRow("folded") << " ÉTÉS "
                            << "\"ete\" AND \"tes\"";
    // No group may span a wildcard: "mel" would miss "ameXlie", which the search accepts. The lone
    // "x" is too short to give one.
    QTest::newRow("runs between wildcards") << "ame%lie_x"
                                            << "\"ame\" AND \"lie\"";
    QTest::newRow("short runs only") << "am_li%e"
                                     << "";
    // Three characters, the quote included. Inside a quoted FTS5 string a quote is written twice.
    QTest::newRow("a quote doubled") << "a\"b"
                                     << "\"a\"\"b\"";
    // The groups at positions 0 and 1 are the same, so one is enough.
    QTest::newRow("repeated piece once") << "aaaa"
                                         << "\"aaa\"";
    // Built from parts because a plain literal would end at the NUL. Both sides have three
    // letters, yet no expression is made.
    QTest::newRow("a NUL") << QString("abc") + QChar(0) + "def"
                           << "";
}

void TestVideoKeys::candidates_match()
{
    QFETCH(QString, search);
    QFETCH(QString, match);
    BrowseState state;
    state.search_text = search;
    QCOMPARE(search_candidates_match(state), match);
}

// A search that many rows match, most of them far down the page's order, in ids that do not
// follow it: the page read from the first steps of the page index is the page of the walk
// through the whole order, whatever the length of the search, the letter or the page size.
void TestVideoKeys::many_matches_are_paged_in_the_page_order_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("display_limit");
    QTest::addColumn<int>("expected_rows");
    QTest::newRow("two letters") << "sh"
                                 << "" << 60 << 61;
    QTest::newRow("four letters") << "show"
                                  << "" << 60 << 61;
    QTest::newRow("two words") << "show 1"
                               << "" << 240 << 241;
    QTest::newRow("with a letter") << "sh"
                                   << "P" << 60 << 61;
    QTest::newRow("a pair that ends a text") << "zq"
                                             << "" << 60 << 1;
    QTest::newRow("a pair found nowhere") << "qz"
                                          << "" << 60 << 0;
    QTest::newRow("a piece and a pair around a wildcard") << "how_sh"
                                                          << "" << 60 << 0;
    QTest::newRow("a rare letter, last of a text") << "q"
                                                   << "" << 60 << 1;
    QTest::newRow("a letter found nowhere") << "x"
                                            << "" << 60 << 0;
    QTest::newRow("a common letter") << "o"
                                     << "" << 60 << 61;
    QTest::newRow("an accent folded") << "ée"
                                      << "" << 60 << 1;
}

namespace {

// The library of many_matches_are_paged_in_the_page_order, made once for all its rows: films
// first in the page's order, none of them holding the searches but a few; then series
// episodes that all do, inserted in no order of theirs; then rows written again, moved in the
// order and gone, which the page index follows.
QString paged_library()
{
    static QString path;
    if (!path.isEmpty()) {
        return path;
    }
    const QString dir = test::sandbox_root() + QStringLiteral("/paged-library");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    Database db;
    db.open(dir + QStringLiteral("/library.sqlite3"));
    setup_database(db);
    QRandomGenerator random(31);
    {
        Transaction transaction(db);
        for (int i = 0; i < 2500; ++i) {
            db.execute("INSERT INTO videos (path, title, media_type) VALUES (?, ?, 'Film')",
                       {QStringLiteral("/v/f/%1.mkv").arg(i),
                        QStringLiteral("Film %1").arg(random.bounded(100000))});
        }
        db.execute(
            "INSERT INTO videos (path, title, media_type, summary) VALUES ('/v/f/a.mkv', 'Ashes', 'Film', "
            "'Une fin en zq')");
        db.execute("INSERT INTO videos (path, title, media_type) VALUES ('/v/f/b.mkv', 'Le Show', 'Film')");
        db.execute("INSERT INTO videos (path, title, media_type) VALUES ('/v/f/c.mkv', 'Fée', 'Film')");
        for (int i = 0; i < 3000; ++i) {
            const int n = random.bounded(1000);
            db.execute("INSERT INTO videos (path, title, media_type, season, episode, protected) VALUES "
                       "(?, ?, 'Série', ?, ?, ?)",
                       {QStringLiteral("/v/s/%1.mkv").arg(i),
                        QStringLiteral("%1 Show %2").arg(n % 3 == 0 ? "Pop" : "Big").arg(n), n % 4 + 1,
                        i % 20 + 1, i % 50 == 0 ? 1 : 0});
        }
        transaction.commit();
    }
    db.execute("UPDATE videos SET title = 'Aaa Show' WHERE id = 3000");
    db.execute("UPDATE videos SET media_type = 'Film' WHERE id = 3001");
    db.execute("DELETE FROM videos WHERE id = 3002");
    verify_keys(db);
    if (!QTest::currentTestFailed()) {
        path = db.path();
    }
    return db.path();
}

} // namespace

void TestVideoKeys::many_matches_are_paged_in_the_page_order()
{
    QFETCH(QString, search);
    QFETCH(QString, letter);
    QFETCH(int, display_limit);
    QFETCH(int, expected_rows);
    Database db;
    db.open(paged_library());
    QVERIFY(!QTest::currentTestFailed());

    BrowseState state;
    state.active_filter = SectionKey::All;
    state.search_text = search;
    state.active_letter = letter;
    state.display_limit = display_limit;
    // The walk through the whole order, testing every row.
    const SectionQuery walk = build_section_query(state);
    const IdList expected = ids_of(db.query_rows(walk.sql, walk.params));
    QCOMPARE(expected.size(), expected_rows);
    QCOMPARE(ids_of(fetch_rows(db, state)), expected);
    // As the window's reader reads it, and as a program that may not write the library does.
    Database reader;
    reader.open(db.path(), true);
    reader.refuse_writes(WriteFault::OtherProgram);
    QCOMPARE(ids_of(fetch_rows(reader, state)), expected);
}

QTEST_GUILESS_MAIN(TestVideoKeys)
#include "tst_video_keys.moc"
