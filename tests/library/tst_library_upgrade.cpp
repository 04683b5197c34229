// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/video_row.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

using namespace orvela;
using orvela::test::file_digest;

namespace {

QStringList columns_of(Database& db)
{
    QStringList columns;
    for (const VideoRow& row :
         db.query_rows(QStringLiteral("SELECT name FROM pragma_table_info('videos')"))) {
        columns << row.text(QStringLiteral("name"));
    }
    return columns;
}

} // namespace

// Library files whose videos table lacks columns: an old version, a damaged file, a table
// made by hand. The set-up brings every one to the full layout with its rows, or refuses.
class TestLibraryUpgrade : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each data row, not once per function. The rows of
    // lacking_columns_are_added share one function name and each creates its own videos table, so
    // none may find the file of the row before.
    void init() { test::make_app_dir(QString::fromLatin1(QTest::currentTestFunction())); }

    void lacking_columns_are_added_data()
    {
        // The test also searches the `table` and `insert` texts for "favorite" and "created_at" to
        // decide what to expect, so a new row that mentions those words changes its own
        // expectations.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("insert");
        QTest::newRow("only id, path and title")
            << "CREATE TABLE videos (id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL UNIQUE, title "
               "TEXT)"
            << "INSERT INTO videos (id, path, title) VALUES (7, '/v/a.mkv', 'Alpha')";
        QTest::newRow("no flags, no counters")
            << "CREATE TABLE videos (id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL UNIQUE, title "
               "TEXT, "
               "clean_title TEXT, year TEXT, media_type TEXT, season INTEGER, episode INTEGER, folder TEXT, "
               "poster_path TEXT, created_at TEXT DEFAULT CURRENT_TIMESTAMP, updated_at TEXT DEFAULT "
               "CURRENT_TIMESTAMP)"
            << "INSERT INTO videos (id, path, title, created_at) VALUES (7, '/v/a.mkv', 'Alpha', '2024-01-02 "
               "03:04:05')";
        // The stored favorite of 1 shows that the set-up keeps values and does not put the default
        // over them. The missing times matter too: SQLite does not add a column with
        // CURRENT_TIMESTAMP as its default to a table that holds rows.
        QTest::newRow("no times")
            << "CREATE TABLE videos (id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL UNIQUE, title "
               "TEXT, "
               "favorite INTEGER DEFAULT 0)"
            << "INSERT INTO videos (id, path, title, favorite) VALUES (7, '/v/a.mkv', 'Alpha', 1)";
        // ALTER TABLE in SQLite cannot add a primary key, so added columns alone cannot give this
        // table its id.
        QTest::newRow("no id")
            << "CREATE TABLE videos (path TEXT NOT NULL UNIQUE, title TEXT, created_at TEXT)"
            << "INSERT INTO videos (path, title, created_at) VALUES ('/v/a.mkv', 'Alpha', '2024-01-02 "
               "03:04:05')";
    }

    void lacking_columns_are_added()
    {
        QFETCH(QString, table);
        QFETCH(QString, insert);
        {
            // The old table is made on a connection of its own, closed before the set-up opens the
            // file as a start of the program would.
            Database db;
            db.open(DB_FILE());
            db.exec(table);
            db.exec(insert);
        }
        Database db;
        db.open(DB_FILE());
        setup_database(db);

        // Both lists are sorted because added columns may stand in another order than in a new
        // library. A missing, extra or doubled name still fails the comparison.
        QStringList have = columns_of(db);
        QStringList want = video_columns();
        have.sort();
        want.sort();
        QCOMPARE(have, want);
        // The row kept what it had, and reads the defaults for the rest.
        const QList<VideoRow> rows = db.query_rows(QStringLiteral("SELECT * FROM videos"));
        QCOMPARE(rows.size(), 1);
        const VideoRow& row = rows.first();
        QCOMPARE(row.path(), QStringLiteral("/v/a.mkv"));
        QCOMPARE(row.title(), QStringLiteral("Alpha"));
        // The "no id" case stores no id to compare with, so being positive is all that can be
        // asked of every case.
        QVERIFY(row.id() > 0);
        for (const char* zero :
             {"duration", "progress", "progress_position", "watched", "protected", "play_count"}) {
            QCOMPARE(row.value(QString::fromLatin1(zero)).toDouble(), 0.0);
        }
        // Of the four cases, "no times" alone names favorite in its insert and expects its 1 back.
        // The other three expect 0.
        QCOMPARE(row.integer(QStringLiteral("favorite")), insert.contains(QLatin1String("favorite")) ? 1 : 0);
        // A creation time is required just where the old table had the column. For the others
        // nothing tells when the row was made, and an empty value passes.
        QVERIFY(!row.text(QStringLiteral("created_at")).isEmpty() ||
                !table.contains(QLatin1String("created_at")));
        // The queries of the browser run on it, and what the program writes lands.
        QCOMPARE(db.query_rows(QStringLiteral("SELECT * FROM videos WHERE COALESCE(protected,0)=0 AND "
                                              "COALESCE(watched,0)=0 ORDER BY created_at DESC, title"))
                     .size(),
                 1);
        // Only path and title are given, as in the simplest write, so the upgraded table must
        // accept a row that leaves out all the rest.
        db.execute(QStringLiteral("INSERT INTO videos (path, title) VALUES ('/v/b.mkv', 'Beta')"));
        db.execute(QStringLiteral("UPDATE videos SET favorite=1, updated_at=CURRENT_TIMESTAMP WHERE path=?"),
                   {QStringLiteral("/v/b.mkv")});
        // The insert named no created_at, so the table itself must have supplied it, even where it
        // came without that column.
        QVERIFY(!db.query_value(QStringLiteral("SELECT created_at FROM videos WHERE path='/v/b.mkv'"))
                     .toString()
                     .isEmpty());
        // A second set-up finds nothing more to do.
        const QStringList after_first = columns_of(db);
        // This time the lists are compared unsorted: a second set-up may neither add a column nor
        // change their order.
        setup_database(db);
        QCOMPARE(columns_of(db), after_first);
    }

    void table_without_paths_is_refused_untouched()
    {
        {
            Database db;
            db.open(DB_FILE());
            db.exec(QStringLiteral("CREATE TABLE videos (id INTEGER PRIMARY KEY, title TEXT)"));
            db.exec(QStringLiteral("INSERT INTO videos (title) VALUES ('Alpha')"));
        }
        // The digest is taken once the writing connection is closed, so it covers the whole table
        // and its row.
        const QByteArray before = file_digest(DB_FILE());
        Database db;
        db.open(DB_FILE());
        try {
            setup_database(db);
            // QFAIL leaves the test at once, so the lines after the catch run only when the set-up
            // has refused.
            QFAIL("a table without paths was taken as a library");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.user_text(), QStringLiteral("fichier endommagé ou qui n'est pas une vidéothèque"));
        }
        // A transaction left open by the refusal would keep its lock on the file and could hold
        // half-done changes.
        QVERIFY(!db.in_transaction());
        // Closed before the digest, so that anything the connection might still write on closing
        // is counted too.
        db.close();
        QCOMPARE(file_digest(DB_FILE()), before);
    }
};

QTEST_GUILESS_MAIN(TestLibraryUpgrade)
#include "tst_library_upgrade.moc"
