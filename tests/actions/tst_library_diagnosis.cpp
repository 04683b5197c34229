// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "actions/library_diagnosis.h"
#include "support/library_fixture.h"

// Checks the counts of diagnose_library, the French text built from them, and the repair that
// clears poster paths whose picture is generic or gone. Tests that need a database build a
// LibraryFixture, add rows whose files make_file really creates, then compare the returned counts
// and the stored rows. The repair is run whole through repair_generic_posters, and in two halves
// where the list from find_generic_posters is handed to clear_generic_posters. The metatype
// declaration lets a LibraryDiagnosis travel through a test data table, and has to stand at global
// scope.
Q_DECLARE_METATYPE(orvela::LibraryDiagnosis)

using namespace orvela;

namespace {

// A small non-empty file standing for a video or a picture.
QString make_file(const QString& relative)
{
    // The same relative name gives the same path again, so a test may call this twice to get back
    // a path it stored earlier; the file is simply rewritten.
    const QString path = QDir(APP_DIR()).filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed open or short write returns an empty path, which then reaches the row and makes the
    // comparisons fail.
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1) {
        return {};
    }
    return path;
}

// NULL and empty text both compare equal to QString(), so the checks on a cleared poster accept
// either.
QString poster_of(Database& db, qint64 id)
{
    return db.query_value(QStringLiteral("SELECT poster_path FROM videos WHERE id=?"), {id}).toString();
}

} // namespace

class TestLibraryDiagnosis : public QObject {
    Q_OBJECT

private slots:
    void empty_library_shows_seven_zeros()
    {
        test::LibraryFixture library(QStringLiteral("empty"));
        const LibraryDiagnosis d = diagnose_library(library.db());
        QCOMPARE(d, LibraryDiagnosis{});
        QCOMPARE(diagnosis_text(d), QStringLiteral("Total : 0\nIntrouvables : 0\nSans durée : 0\n"
                                                   "Sans aperçu/poster : 0\nProtégées : 0\nShorts : 0\n"
                                                   "Continuer à regarder : 0"));
    }

    void text_keeps_order()
    {
        // Seven different values, so two swapped lines or two swapped fields would show.
        const LibraryDiagnosis d{7, 1, 2, 3, 4, 5, 6};
        QCOMPARE(diagnosis_text(d).split(QLatin1Char('\n')),
                 QStringList({"Total : 7", "Introuvables : 1", "Sans durée : 2", "Sans aperçu/poster : 3",
                              "Protégées : 4", "Shorts : 5", "Continuer à regarder : 6"}));
    }

    // One video per row, everything else present and neutral, so each row moves only the
    // counters it names.
    void each_counter_data()
    {
        QTest::addColumn<QString>("column");
        // A QVariant column can carry a number, a text or, as an invalid QVariant, an SQL null.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<LibraryDiagnosis>("expected");
        //                                             total missing nodur noposter prot shorts inprog
        QTest::newRow("progress 0.02")
            << "progress" << QVariant(0.02) << LibraryDiagnosis{1, 0, 0, 0, 0, 0, 0};
        // The progress rows fix both ends of the range: 0.02 and 0.9 are outside it, 0.0201 and
        // 0.5 inside. Null counts as not started.
        QTest::newRow("progress 0.9") << "progress" << QVariant(0.9) << LibraryDiagnosis{1, 0, 0, 0, 0, 0, 0};
        QTest::newRow("progress 0.5") << "progress" << QVariant(0.5) << LibraryDiagnosis{1, 0, 0, 0, 0, 0, 1};
        QTest::newRow("progress 0.0201")
            << "progress" << QVariant(0.0201) << LibraryDiagnosis{1, 0, 0, 0, 0, 0, 1};
        QTest::newRow("progress null") << "progress" << QVariant() << LibraryDiagnosis{1, 0, 0, 0, 0, 0, 0};
        QTest::newRow("60 s") << "duration" << QVariant(60.0) << LibraryDiagnosis{1, 0, 0, 0, 0, 0, 0};
        // A short lasts less than 60 seconds, so 59.9 counts and 60 does not.
        QTest::newRow("59.9 s") << "duration" << QVariant(59.9) << LibraryDiagnosis{1, 0, 0, 0, 0, 1, 0};
        // Zero is an unknown length and not a very short one: it moves the third counter and
        // leaves the shorts at 0. Null and text that is no number are treated the same way.
        QTest::newRow("duration 0") << "duration" << QVariant(0.0) << LibraryDiagnosis{1, 0, 1, 0, 0, 0, 0};
        QTest::newRow("duration null") << "duration" << QVariant() << LibraryDiagnosis{1, 0, 1, 0, 0, 0, 0};
        QTest::newRow("duration text")
            << "duration" << QVariant("long") << LibraryDiagnosis{1, 0, 1, 0, 0, 0, 0};
        QTest::newRow("protected") << "protected" << QVariant(1) << LibraryDiagnosis{1, 0, 0, 0, 1, 0, 0};
        QTest::newRow("protected null") << "protected" << QVariant() << LibraryDiagnosis{1, 0, 0, 0, 0, 0, 0};
        QTest::newRow("missing file")
            << "path" << QVariant("/nowhere/gone.mkv") << LibraryDiagnosis{1, 1, 0, 0, 0, 0, 0};
        // Empty, null and a path to a file that is gone all count as having no poster.
        QTest::newRow("no poster") << "poster_path" << QVariant("") << LibraryDiagnosis{1, 0, 0, 1, 0, 0, 0};
        QTest::newRow("poster null") << "poster_path" << QVariant() << LibraryDiagnosis{1, 0, 0, 1, 0, 0, 0};
        QTest::newRow("poster deleted")
            << "poster_path" << QVariant("/nowhere/poster.jpg") << LibraryDiagnosis{1, 0, 0, 1, 0, 0, 0};
    }
    void each_counter()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(LibraryDiagnosis, expected);
        test::LibraryFixture library(QStringLiteral("counter"));
        QVariantMap values{{"title", "Film"},
                           {"path", make_file("films/film.mkv")},
                           {"poster_path", make_file("films/poster.jpg")},
                           {"duration", 5400.0}};
        // insert replaces a key already in the map, so a "path" row drops the real film path,
        // while "progress" or "protected" adds a key to the neutral values.
        values.insert(column, value);
        library.add(values);
        QCOMPARE(diagnose_library(library.db()), expected);
    }

    // A placeholder still counts as a poster here; the repair at the next start clears it.
    void generic_poster_counted_then_cleared()
    {
        test::LibraryFixture library(QStringLiteral("repair-at-start"));
        Database& db = library.db();
        const QString video = make_file("films/a.mkv");
        const qint64 generic =
            library.add({{"path", video}, {"poster_path", make_file("icons/placeholder.jpg")}});
        const QString goodPoster = make_file("films/poster.jpg");
        const qint64 good = library.add({{"path", make_file("films/b.mkv")}, {"poster_path", goodPoster}});
        const qint64 deleted =
            library.add({{"path", make_file("films/c.mkv")}, {"poster_path", make_file("thumbs/c.jpg")}});
        const qint64 none = library.add({{"path", make_file("films/d.mkv")}, {"updated_at", "2001-01-01"}});
        // The row is added with an existing poster, and the file is removed afterwards, so the
        // stored path points at nothing.
        QVERIFY(QFile::remove(poster_of(db, deleted)));

        QCOMPARE(diagnose_library(db).without_poster, 2); // the deleted one and the empty one

        // The placeholder and the deleted poster are cleared. The row that never had one is not
        // counted.
        QCOMPARE(repair_generic_posters(db), 2);
        QCOMPARE(poster_of(db, generic), QString());
        QCOMPARE(poster_of(db, deleted), QString());
        QCOMPARE(poster_of(db, good), goodPoster);
        // The old date is still there, so the repair did not write to a row whose poster was
        // already empty.
        QCOMPARE(
            db.query_value(QStringLiteral("SELECT updated_at FROM videos WHERE id=?"), {none}).toString(),
            QStringLiteral("2001-01-01"));
        QVERIFY(!db.in_transaction());

        // Three now: the placeholder row has joined the deleted one and the empty one.
        QCOMPARE(diagnose_library(db).without_poster, 3);
        QCOMPARE(repair_generic_posters(db), 0); // nothing left to do
    }

    // The reading is done on a read-only connection, as a worker does, and the clearing later
    // on the writing one: a poster stored in between is the row's new poster and stays.
    void poster_made_after_the_reading_is_kept()
    {
        test::LibraryFixture library(QStringLiteral("read-then-clear"));
        Database& db = library.db();
        const qint64 replaced = library.add(
            {{"path", make_file("films/a.mkv")}, {"poster_path", make_file("icons/default.jpg")}});
        const qint64 still =
            library.add({{"path", make_file("films/b.mkv")}, {"poster_path", "/gone/b.jpg"}});
        const qint64 good =
            library.add({{"path", make_file("films/c.mkv")}, {"poster_path", make_file("films/c.jpg")}});

        Database reader;
        // The second connection reads the same library file, so it sees what the first one has
        // committed.
        reader.open(db.path(), true);
        const QList<StoredPoster> found = find_generic_posters(reader);
        // Each entry pairs the row id with the path as it was read, which is what lets the later
        // step notice a change. The good poster is absent.
        QCOMPARE(found, (QList<StoredPoster>{{replaced, poster_of(db, replaced)}, {still, "/gone/b.jpg"}}));

        const QString fresh = make_file("films/a.jpg");
        db.execute(QStringLiteral("UPDATE videos SET poster_path=? WHERE id=?"), {fresh, replaced});
        // Two entries go in and one row is cleared: the path of the other no longer matches the
        // one in the list.
        QCOMPARE(clear_generic_posters(db, found), 1);
        QCOMPARE(poster_of(db, replaced), fresh);
        QCOMPARE(poster_of(db, still), QString());
        QCOMPARE(poster_of(db, good), make_file("films/c.jpg"));

        // Told to stop before its first row, the reading finds nothing.
        const std::atomic_bool stop{true};
        // Gives the reader something to find, so that the empty list below can come only from the
        // stop flag; the same search without the flag then returns this row.
        db.execute(QStringLiteral("UPDATE videos SET poster_path='/gone/again.jpg' WHERE id=?"), {good});
        QCOMPARE(find_generic_posters(reader, &stop), QList<StoredPoster>());
        QCOMPARE(find_generic_posters(reader), (QList<StoredPoster>{{good, "/gone/again.jpg"}}));
    }

    // A row that cannot be written keeps its poster; the others are still repaired.
    void failing_row_is_skipped()
    {
        test::LibraryFixture library(QStringLiteral("skip"));
        Database& db = library.db();
        const qint64 first = library.add({{"path", make_file("v/1.mkv")}, {"poster_path", "/gone/1.jpg"}});
        const qint64 second = library.add({{"path", make_file("v/2.mkv")}, {"poster_path", "/gone/2.jpg"}});
        // ABORT undoes the refused statement alone and leaves an open transaction usable, so the
        // repair can go on to the second row. The trigger is tied to one id for that reason.
        db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON videos WHEN OLD.id=%1 BEGIN "
                               "SELECT RAISE(ABORT, 'refused'); END")
                    .arg(first));
        // The count is of rows really written, not of rows found.
        QCOMPARE(repair_generic_posters(db), 1);
        QCOMPARE(poster_of(db, first), QStringLiteral("/gone/1.jpg"));
        QCOMPARE(poster_of(db, second), QString());
        QVERIFY(!db.in_transaction());
    }

    // A library that cannot be read: no count, nothing changed, nothing thrown.
    void unreadable_table()
    {
        test::LibraryFixture library(QStringLiteral("unreadable"));
        Database& db = library.db();
        library.add({{"path", "/gone/1.mkv"}, {"poster_path", "/gone/1.jpg"}});
        // With the table renamed, any query on videos fails.
        db.exec(QStringLiteral("ALTER TABLE videos RENAME TO old_videos"));
        QCOMPARE(repair_generic_posters(db), 0);
        // The two calls differ here: the repair reports 0, while diagnose_library lets the
        // DatabaseError out, so its caller has to catch it.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, diagnose_library(db));
        QVERIFY(!db.in_transaction());
    }
};

// Runs the slots without a GUI application. The moc include that follows is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLibraryDiagnosis)
#include "tst_library_diagnosis.moc"
