// SPDX-License-Identifier: GPL-3.0-or-later
// The search of the browser on a large library: the statement that reads the rows' stored
// folded text, against the accent-blind one that folds eight columns of every row it meets
// and the plain LIKE before it, all through the whole section query (order and page included).
// The library looks like a French one: every path under "Vidéos", a fifth of the titles
// accented, summaries on a third of the rows.
//   bench_search [rows=100000] [runs=7]
#include "bench_support.h"

#include "app/app_paths.h"
#include "browser/section_query.h"
#include "library/browse_state.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

using namespace orvela;

namespace {

// The eight placeholders all take one pattern, which statement() in main() binds with
// QVariantList(8, pattern). Adding or dropping a column here means changing that count too.
const char* const kPlainClause = "(title LIKE ? OR clean_title LIKE ? OR folder LIKE ? OR year LIKE ? OR "
                                 "media_type LIKE ? OR path LIKE ? OR COALESCE(genres, '') LIKE ? OR "
                                 "COALESCE(summary, '') LIKE ?)";
// Tests the same eight columns as kPlainClause, so one helper can bind both clauses. Here the
// placeholder is the first argument of each call and the column the second.
const char* const kFoldedClause =
    "(folded_like(?, title) OR folded_like(?, clean_title) OR folded_like(?, folder) OR "
    "folded_like(?, year) OR folded_like(?, media_type) OR folded_like(?, path) OR "
    "folded_like(?, COALESCE(genres, '')) OR folded_like(?, COALESCE(summary, '')))";

// Derives each row from its number i. The only random part is a number in the summaries, drawn
// from a fixed seed, so two fills of the same size hold the same text. Needs the videos table to
// exist.
void fill_library(Database& db, int rows)
{
    static const QStringList words{"Amélie", "Matrix", "Été",  "Rocky",     "Seigneur", "Dune",  "Toy Story",
                                   "Harry",  "Blade",  "Noël", "Inception", "Office",   "Lost",  "Friends",
                                   "Dark",   "Zombie", "Cité", "Alien",     "Heat",     "Brazil"};
    static const QStringList genres{"Comédie", "Drame", "Action", "Science-fiction", "Thriller"};
    QRandomGenerator random(7);
    // One transaction around the whole fill, so that the rows are not committed one by one.
    Transaction transaction(db);
    Statement insert(db, QStringLiteral("INSERT INTO videos (path, title, clean_title, year, media_type, "
                                        "season, episode, folder, genres, summary, duration, created_at) "
                                        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < rows; ++i) {
        // Every third row is a series episode. Its word depends on i % 20 and its number on i %
        // 400, so show names come back: rows 0 and 1200 are both "Amélie Show 0", in the same
        // folder.
        const bool series = i % 3 == 0;
        const QString word = words.at(i % words.size());
        const QString title = series ? QStringLiteral("%1 Show %2").arg(word).arg(i % 400)
                                     : QStringLiteral("%1 %2").arg(word).arg(i);
        const QString folder = series ? QStringLiteral("%1 Show %2").arg(word).arg(i % 400)
                                      : QStringLiteral("Films %1").arg(i % 50);
        const QString year = QString::number(1950 + i % 70);
        // The statement is prepared once and run for every row, so it is reset before it takes the
        // next values.
        insert.reset();
        // The three-string arg() fills %1 to %3 in one pass and leaves %4 for i, which keeps paths
        // distinct even where show titles repeat. Row 1 is the film "Matrix 1" of 1951 in "Films
        // 1", with the genre "Drame" and a summary.
        insert.bind_all(
            {QStringLiteral("/home/claire/Vidéos/%1/%2.%3.%4.1080p.mkv").arg(folder, title, year).arg(i),
             title, title.toLower(), year, series ? QStringLiteral("Série") : QStringLiteral("Film"),
             series ? QVariant(i % 5 + 1) : QVariant(), series ? QVariant(i % 20 + 1) : QVariant(), folder,
             i % 2 ? QVariant(genres.at(i % genres.size())) : QVariant(),
             i % 3 == 1 ? QVariant(QStringLiteral("Une histoire de %1 racontée en %2 minutes.")
                                       .arg(word)
                                       .arg(random.bounded(200)))
                        : QVariant(),
             30.0 + (i % 7000), QStringLiteral("2026-01-01 08:00:00")});
        insert.step();
    }
    transaction.commit();
}

// Hands back the median time and, through count, the number of rows the last run returned.
double median_ms(int runs, Database& db, const SectionQuery& query, qsizetype& count)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        // The temporary result is destroyed at the end of this statement, so the time covers
        // fetching the rows and freeing them as well as the search itself.
        count = db.query_rows(query.sql, query.params).size();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return bench::median(times);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int row_count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 7;

    test::make_app_dir(QStringLiteral("bench-search"));
    Database db;
    db.open(DB_FILE());
    // The schema has to be in place before fill_library() inserts into it.
    setup_database(db);
    fill_library(db, row_count);

    std::printf("library: %d rows, median of %d runs, section \"all\", page of 240\n\n", row_count, runs);
    std::printf("%-22s %10s %10s %10s %14s\n", "search", "LIKE ms", "columns ms", "stored ms",
                "rows (L/C/S)");
    // "zzzz" matches nothing, so no row can end the search early, while "a" is in every path.
    // "amelie" finds no accented title with plain LIKE. In the plain pattern the % of "50%" and
    // the _ of "vid_os" act as wildcards, so the latter matches "Vidéos" in every path.
    const QStringList searches{"zzzz", "amelie", "Amélie", "noel", "show 12", "a", "50%", "vid_os"};
    const QString order = section_order_sql(SectionOrder::Default);
    for (const QString& search : searches) {
        BrowseState state;
        state.active_filter = SectionKey::All;
        state.search_text = search;
        // The other two statements borrow values from this one: its first parameter must be the
        // folded pattern and its last the page limit. A change to the parameter order in
        // build_section_query() has to be followed here.
        const SectionQuery stored = build_section_query(state);
        const auto statement = [&](const char* clause, const QString& pattern) {
            SectionQuery query;
            query.sql = QStringLiteral("SELECT * FROM videos WHERE ") + QString::fromLatin1(clause) +
                        QStringLiteral(" AND COALESCE(protected, 0) = 0") + order +
                        QStringLiteral(" LIMIT ?");
            // Eight copies of the pattern, then the limit, in the order the placeholders appear in
            // the SQL.
            query.params = QVariantList(8, pattern);
            query.params << stored.params.last();
            return query;
        };
        const SectionQuery plain = statement(kPlainClause, QLatin1Char('%') + search + QLatin1Char('%'));
        const SectionQuery columns = statement(kFoldedClause, stored.params.first().toString());
        qsizetype plain_rows = 0;
        qsizetype column_rows = 0;
        qsizetype stored_rows = 0;
        const double plain_ms = median_ms(runs, db, plain, plain_rows);
        const double column_ms = median_ms(runs, db, columns, column_rows);
        const double stored_ms = median_ms(runs, db, stored, stored_rows);
        // The counts stop at the page limit, so they are not totals: equal figures at the limit do
        // not show that the searches match the same rows, but different figures show that they do
        // not.
        std::printf("%-22s %10.1f %10.1f %10.1f %4lld/%lld/%lld\n", qPrintable(search), plain_ms, column_ms,
                    stored_ms, static_cast<long long>(plain_rows), static_cast<long long>(column_rows),
                    static_cast<long long>(stored_rows));
    }
    return 0;
}
