// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "library/database.h"
#include "library/library_health.h"
#include "library/library_schema.h"
#include "support/library_fixture.h"
#include "support/damaged_library.h"

using namespace orvela;

namespace {

// A library of 1,320 films, 240 of them favourites, with its indexes: some hundred pages.
QString make_library(const QString& name)
{
    // The fixture object ends with this function, so the tests reopen the library from the path it
    // returns.
    test::LibraryFixture library(name);
    Database& db = library.db();
    // One transaction holds all 1,320 inserts. Without it SQLite would commit after each row,
    // which is far slower.
    Transaction transaction(db);
    for (int i = 0; i < 1320; ++i) {
        // Two rows in every eleven are favourites: 1320 / 11 = 120 rounds of two give 240. The
        // number i goes into each path, so no two paths are the same.
        db.execute(
            QStringLiteral("INSERT INTO videos (path, title, clean_title, media_type, favorite, duration) "
                           "VALUES (?, ?, ?, 'film', ?, ?)"),
            {QStringLiteral("/films/Film numéro %1 (2019).mkv").arg(i),
             QStringLiteral("Film numéro %1").arg(i), QStringLiteral("film numero %1").arg(i),
             i % 11 < 2 ? 1 : 0, 5400.0 + i});
    }
    transaction.commit();
    return db.path();
}

// A copy of the library with `bytes` bytes flipped, at places seed picks.
QString damaged_copy(const QString& library, int bytes, quint32 seed)
{
    // Both numbers are in the name, as in ".damaged-10-3", so the copies made from one library do
    // not overwrite each other.
    const QString copy = library + QStringLiteral(".damaged-%1-%2").arg(bytes).arg(seed);
    // An empty string means the copy could not be written. The caller tests for it before opening
    // anything.
    return test::write_damaged_copy(library, copy, bytes, seed) ? copy : QString();
}

} // namespace

// Tests the start-up check from both sides: an intact library must raise neither the flag nor a
// problem, and damage must show up either in the result or as a DatabaseError thrown on the way.
class TestLibraryHealth : public QObject {
    Q_OBJECT

private slots:
    void a_whole_library_is_healthy()
    {
        const QString library = make_library(QStringLiteral("healthy"));
        Database db;
        db.open(library, true);
        const LibraryHealth health = check_library_health(db);
        QVERIFY(!health.damaged);
        QVERIFY(health.problems.isEmpty());
    }

    // A flipped byte that lands in the schema's own text: the check cannot even start, and
    // that is damage too, never "not checked".
    void a_damaged_schema_text_is_damage_data()
    {
        // Both rows change a single letter in the index's SQL, so the text keeps its length as it
        // would with a flipped byte. The first still parses but calls a function that does not
        // exist, the second no longer parses.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("unknown function") << "COALESCE(play_count"
                                          << "COALEXCE(play_count";
        QTest::newRow("broken syntax") << "idx_videos_trending ON videos"
                                       << "idx_videos_trending OX videos";
    }
    void a_damaged_schema_text_is_damage()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QString library = make_library(QStringLiteral("schema-%1").arg(QTest::currentDataTag()));
        {
            // This connection closes at the end of the block. It has already parsed the good
            // schema, so the damage has to be met by a new connection that reads the text from the
            // file.
            Database db;
            db.open(library);
            // SQLite refuses an UPDATE of sqlite_master unless this is on.
            db.exec(QStringLiteral("PRAGMA writable_schema=ON"));
            // A count of 1 proves that the index row exists, not that its text changed: replace()
            // returns a text without `from` as it was, and the row still counts. The integrity
            // check below shows that the damage took.
            QCOMPARE(db.execute(QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, ?, ?) "
                                               "WHERE name = 'idx_videos_trending'"),
                                {from, to}),
                     1);
        }
        QVERIFY(test::integrity_check_fails(library));
        bool told = false;
        try {
            Database db;
            db.open(library, true);
            told = check_library_health(db).damaged;
        } catch (const DatabaseError&) {
            told = true; // refused at start-up already
        }
        QVERIFY(told);
    }

    void flipped_bytes_are_found_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::newRow("1 byte") << 1;
        QTest::newRow("10 bytes") << 10;
        QTest::newRow("100 bytes") << 100;
    }
    void flipped_bytes_are_found()
    {
        // Twenty copies each: every one SQLite's full check finds damaged is found damaged
        // by the start-up check too.
        QFETCH(int, bytes);
        const QString library = make_library(QStringLiteral("flipped-%1").arg(bytes));
        int damaged = 0;
        int found = 0;
        // Fixed seeds let a failing copy be made again from the number in the failure message.
        for (quint32 seed = 1; seed <= 20; ++seed) {
            const QString copy = damaged_copy(library, bytes, seed);
            QVERIFY(!copy.isEmpty());
            // SQLite's verdict is taken as the measure, because a flipped byte may change a stored
            // value and leave the structure sound.
            const bool truly = test::integrity_check_fails(copy);
            bool told = false;
            try {
                Database db;
                db.open(copy, true);
                told = check_library_health(db).damaged;
            } catch (const DatabaseError&) {
                told = true; // refused at start-up already
            }
            damaged += truly;
            found += told;
            // The test is one-sided: damage that SQLite sees and the start-up check misses fails,
            // while a copy refused by the start-up check alone passes. `found` may therefore
            // exceed `damaged`.
            QVERIFY2(told || !truly, qPrintable(QStringLiteral("copy %1 not found damaged").arg(seed)));
        }
        qInfo() << bytes << "byte(s) flipped:" << damaged << "of 20 damaged," << found << "found";
        // With no damaged copy at all, the test in the loop would hold without having proved
        // anything.
        QVERIFY(damaged > 0);
    }
};

QTEST_GUILESS_MAIN(TestLibraryHealth)
#include "tst_library_health.moc"
