// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <memory>

#include <sqlite3.h>

#include "app/app_paths.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/video_row.h"
#include "playback/short_rows.h"
#include "support/test_environment.h"

using namespace orvela;

using IdList = QList<qint64>;

namespace {

// The text of every statement the connection starts, as it was prepared.
int record_statement(unsigned type, void* context, void* statement, void*)
{
    // For this event SQLite hands over the prepared statement, and sqlite3_sql() returns its text
    // with the ? marks still in it. Bound values never show there, which lets a test tell a bound
    // search from one pasted into the SQL.
    if (type == SQLITE_TRACE_STMT) {
        static_cast<QStringList*>(context)->append(
            QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
    }
    return 0;
}

// The order of the rows is kept, so comparing the result with an IdList checks the sorting as well
// as the selection.
IdList ids_of(const QList<VideoRow>& rows)
{
    IdList ids;
    for (const VideoRow& row : rows) {
        ids << row.id();
    }
    return ids;
}

} // namespace

// Each test, and each row of its data, runs between its own init() and cleanup(). It inserts
// videos with add(), calls fetch_short_rows() and compares the ids that come back. The same ids
// are used again from one case to the next, so init() has to leave an empty videos table.
class TestShortRows : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Database> m_db;

    // One row; columns not given keep their defaults. A null QVariant stores NULL.
    void add(qint64 id, const QVariantMap& columns)
    {
        // The two lists run in step: a value belongs to the column at the same position. Path is
        // second in both, which the loop below relies on.
        QStringList names{QStringLiteral("id"), QStringLiteral("path")};
        QVariantList values{id, QStringLiteral("/videos/%1.mp4").arg(id)};
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            // A path given by the caller replaces the default at index 1, so the column is not
            // named twice.
            if (it.key() == QLatin1String("path")) {
                values[1] = it.value();
                continue;
            }
            names << it.key();
            values << it.value();
        }
        // One mark for each column: a title and a duration make four names with id and path, hence
        // "?, ?, ?, ?".
        const QString marks = QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "));
        m_db->execute(QStringLiteral("INSERT INTO videos (%1) VALUES (%2)")
                          .arg(names.join(QStringLiteral(", ")), marks),
                      values);
    }

private slots:
    void init()
    {
        test::make_app_dir(QStringLiteral("short-rows"));
        m_db = std::make_unique<Database>();
        m_db->open(DB_FILE());
        setup_database(*m_db);
    }

    void cleanup() { m_db.reset(); }

    // The limits are strict on both sides: 59.9 is kept, 60 is not, and neither is 0. A NULL
    // duration counts as 0 and so drops out, while a NULL protected flag counts as 0 and so keeps
    // the video in.
    void keeps_measured_short_unprotected_videos_data()
    {
        QTest::addColumn<QVariant>("duration");
        QTest::addColumn<QVariant>("is_protected");
        QTest::addColumn<bool>("kept");
        QTest::newRow("59.9 s") << QVariant(59.9) << QVariant(0) << true;
        QTest::newRow("60 s") << QVariant(60.0) << QVariant(0) << false;
        QTest::newRow("61 s") << QVariant(61.0) << QVariant(0) << false;
        QTest::newRow("0.1 s") << QVariant(0.1) << QVariant(0) << true;
        QTest::newRow("not measured (0)") << QVariant(0.0) << QVariant(0) << false;
        QTest::newRow("null duration") << QVariant() << QVariant(0) << false;
        QTest::newRow("negative duration") << QVariant(-5.0) << QVariant(0) << false;
        QTest::newRow("protected") << QVariant(30.0) << QVariant(1) << false;
        QTest::newRow("null protected flag") << QVariant(30.0) << QVariant() << true;
    }

    void keeps_measured_short_unprotected_videos()
    {
        QFETCH(QVariant, duration);
        QFETCH(QVariant, is_protected);
        QFETCH(bool, kept);
        // This video is kept in each case, so the list is not empty and rows.first() can be read
        // even when the tested one is left out. "Reference" sorts before "Tested", which gives the
        // order 1, 2.
        add(1, {{"title", "Reference"}, {"duration", 12.0}});
        add(2, {{"title", "Tested"}, {"duration", duration}, {"protected", is_protected}});

        const QList<VideoRow> rows = fetch_short_rows(*m_db, QString());
        QCOMPARE(ids_of(rows), kept ? (IdList{1, 2}) : (IdList{1}));
        // Whole rows: every column readable.
        QCOMPARE(rows.first().title(), QStringLiteral("Reference"));
        QCOMPARE(rows.first().names(), video_columns());
    }

    // Each searched word stands in one column of one video, so the id that comes back tells which
    // column matched. The titles A to H make the full list come back in id order.
    void search_covers_four_columns_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<IdList>("expected");
        QTest::newRow("empty") << QString() << IdList{1, 2, 3, 4, 5, 6, 7, 8};
        // The search is trimmed before it is used, so blanks alone filter nothing.
        QTest::newRow("blank") << QStringLiteral("   ") << IdList{1, 2, 3, 4, 5, 6, 7, 8};
        QTest::newRow("title") << QStringLiteral("Zorglub") << IdList{1};
        QTest::newRow("title, other case") << QStringLiteral("zORGLUB") << IdList{1};
        QTest::newRow("title, trimmed") << QStringLiteral("  zorglub\t") << IdList{1};
        QTest::newRow("folder") << QStringLiteral("vacances") << IdList{2};
        QTest::newRow("year") << QStringLiteral("1987") << IdList{3};
        QTest::newRow("media type") << QStringLiteral("série") << IdList{4};
        QTest::newRow("media type without its accent") << QStringLiteral("SERIE") << IdList{4};
        QTest::newRow("folder, accented search") << QStringLiteral("VÂCANCES") << IdList{2};
        QTest::newRow("clean_title is not searched") << QStringLiteral("quokka") << IdList{};
        QTest::newRow("path is not searched") << QStringLiteral("cachette") << IdList{};
        QTest::newRow("genres are not searched") << QStringLiteral("western") << IdList{};
        QTest::newRow("summary is not searched") << QStringLiteral("lighthouse") << IdList{};
        // The _ stands for any one character, so 19_7 finds the year 1987 of video 3.
        QTest::newRow("an underscore keeps its LIKE meaning") << QStringLiteral("19_7") << IdList{3};
        QTest::newRow("a long video never matches") << QStringLiteral("Interminable") << IdList{};
        QTest::newRow("a protected video never matches") << QStringLiteral("Secret") << IdList{};
    }

    void search_covers_four_columns()
    {
        QFETCH(QString, search);
        QFETCH(IdList, expected);
        add(1, {{"title", "A Zorglub"}, {"duration", 10.0}});
        add(2, {{"title", "B"}, {"folder", "Vacances"}, {"duration", 10.0}});
        add(3, {{"title", "C"}, {"year", "1987"}, {"duration", 10.0}});
        add(4, {{"title", "D"}, {"media_type", "Série"}, {"duration", 10.0}});
        add(5, {{"title", "E"}, {"clean_title", "quokka"}, {"duration", 10.0}});
        add(6, {{"title", "F"}, {"path", "/cachette/f.mp4"}, {"duration", 10.0}});
        add(7, {{"title", "G"}, {"genres", "Western"}, {"duration", 10.0}});
        add(8, {{"title", "H"}, {"summary", "A lighthouse"}, {"duration", 10.0}});
        // Videos 9 and 10 have titles that match their searches, but 600 s is too long and the
        // other is protected: a search narrows the short videos and does not bring others back.
        add(9, {{"title", "Interminable"}, {"duration", 600.0}});
        add(10, {{"title", "Secret"}, {"duration", 10.0}, {"protected", 1}});

        QCOMPARE(ids_of(fetch_short_rows(*m_db, search)), expected);
    }

    void orders_by_title_then_id()
    {
        // Inserted so that neither insertion order nor id order alone gives the answer.
        add(40, {{"title", "banane"}, {"duration", 5.0}});
        // These three titles are equal under NOCASE, so the id decides: inserted as 31, 30, 32,
        // they come back as 30, 31, 32.
        add(31, {{"title", "Same"}, {"duration", 5.0}});
        add(30, {{"title", "same"}, {"duration", 5.0}});
        add(32, {{"title", "SAME"}, {"duration", 5.0}});
        add(20, {{"title", "été"}, {"duration", 5.0}});
        add(21, {{"title", "Été"}, {"duration", 5.0}});
        add(10, {{"title", "Zèbre"}, {"duration", 5.0}});
        add(11, {{"title", "Abricot"}, {"duration", 5.0}});
        // SQLite sorts NULL before any text in ascending order, so 50 leads the list.
        add(50, {{"title", QVariant()}, {"duration", 5.0}});

        // NOCASE folds ASCII letters only: "Été" and "été" differ and sort after every ASCII
        // title, the capital first (by its bytes).
        QCOMPARE(ids_of(fetch_short_rows(*m_db, QString())), (IdList{50, 11, 40, 30, 31, 32, 10, 21, 20}));
    }

    void runs_one_statement_with_bound_search()
    {
        add(1, {{"title", "Un"}, {"duration", 5.0}});
        QStringList statements;
        sqlite3_trace_v2(m_db->handle(), SQLITE_TRACE_STMT, record_statement, &statements);

        fetch_short_rows(*m_db, QStringLiteral("  '); DROP TABLE videos; --"));
        fetch_short_rows(*m_db, QString());
        // Tracing has to stop before the test returns: the callback writes into the local list,
        // while the connection lives on until cleanup().
        sqlite3_trace_v2(m_db->handle(), 0, nullptr, nullptr);

        QCOMPARE(statements,
                 (QStringList{QStringLiteral("SELECT * FROM videos WHERE COALESCE(protected, 0) = 0 AND "
                                             "id NOT IN (SELECT id FROM video_files WHERE hidden = 1) AND "
                                             "COALESCE(duration, 0) > 0 AND COALESCE(duration, 0) < 60 AND "
                                             "(folded_like(?, title) OR folded_like(?, folder) OR "
                                             "folded_like(?, year) OR folded_like(?, media_type)) ORDER BY "
                                             "title COLLATE NOCASE ASC, id ASC"),
                              QStringLiteral("SELECT * FROM videos WHERE COALESCE(protected, 0) = 0 AND "
                                             "id NOT IN (SELECT id FROM video_files WHERE hidden = 1) AND "
                                             "COALESCE(duration, 0) > 0 AND COALESCE(duration, 0) < 60 "
                                             "ORDER BY title COLLATE NOCASE ASC, id ASC")}));
        // The table still has its one row, so the search text was compared as a value and not run
        // as SQL.
        QCOMPARE(m_db->query_value(QStringLiteral("SELECT COUNT(*) FROM videos")).toInt(), 1);
    }

    void has_no_limit()
    {
        Transaction transaction(*m_db);
        // Padded to four digits, as in "Short 0007", the titles sort as text in the order of their
        // ids, so the last row has to be 1500.
        for (int i = 1; i <= 1500; ++i) {
            add(i,
                {{"title", QStringLiteral("Short %1").arg(i, 4, 10, QLatin1Char('0'))}, {"duration", 30.0}});
        }
        transaction.commit();
        const QList<VideoRow> rows = fetch_short_rows(*m_db, QStringLiteral("short"));
        QCOMPARE(rows.size(), 1500);
        QCOMPARE(rows.last().id(), qint64(1500));
    }

    void overlong_search_finds_nothing()
    {
        add(1, {{"title", "Un"}, {"duration", 5.0}});
        const int limit = sqlite3_limit(m_db->handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
        QVERIFY(limit > 0);
        // SQLite's own LIKE raises an error on a pattern over its limit; here the fetch has to
        // give an empty list without throwing.
        QVERIFY(fetch_short_rows(*m_db, QString(limit, QLatin1Char('u'))).isEmpty());
        // Two characters below the limit leave room for a wildcard on each side, so this pattern
        // just fits and still finds the video.
        QCOMPARE(ids_of(fetch_short_rows(*m_db, QString(limit - 2, QLatin1Char('%')))), IdList{1});
    }

    // Closing leaves the Database object in place, so the fetch meets a closed connection and not
    // a null pointer. The failure has to surface as DatabaseError, so that it cannot pass for a
    // library without short videos.
    void closed_connection_throws()
    {
        m_db->close();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, fetch_short_rows(*m_db, QString()));
    }
};

QTEST_GUILESS_MAIN(TestShortRows)
#include "tst_short_rows.moc"
