// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QDir>
#include <QFile>

#include "library/database.h"
#include "library/library_backup.h"
#include "library/library_schema.h"
#include "support/damaged_library.h"
#include "support/library_fixture.h"

using namespace orvela;

namespace {

constexpr int kRows = 300;
// Two fixed times an hour apart, written so that they sort as text in the order of time. Values
// changed after the copy thus carry a later updated_at, whatever the clock says during the run.
const QString kBefore = QStringLiteral("2027-01-03 10:00:00");
const QString kLater = QStringLiteral("2027-01-03 11:00:00");

// The library of a test: kRows videos, every fifth a favourite, every seventh part-played,
// all changed at kBefore, and a password record.
void fill(Database& db)
{
    // One transaction for all the rows: a failing insert leaves nothing behind, and the file is
    // committed once instead of 300 times.
    Transaction transaction(db);
    // In a new table the ids start at 1, so row i gets id i + 1. The updates made after the copy
    // count on this when they select by id - 1.
    for (int i = 0; i < kRows; ++i) {
        db.execute(QStringLiteral(
                       "INSERT INTO videos (path, title, favorite, progress, progress_position, duration, "
                       "updated_at) VALUES (?, ?, ?, ?, ?, 100, ?)"),
                   {QStringLiteral("/films/Film %1.mkv").arg(i), QStringLiteral("Film %1").arg(i),
                    i % 5 == 0 ? 1 : 0, i % 7 == 0 ? 0.4 : 0.0, i % 7 == 0 ? 40.0 : 0.0, kBefore});
    }
    // The row must exist before change_after_the_copy runs, because that function updates it and
    // an UPDATE without a match changes nothing.
    db.execute(
        QStringLiteral("INSERT INTO app_settings (key, value) VALUES ('protected_password_hash', 'old')"));
    transaction.commit();
}

// The user's changes after the copy: every third video's heart flipped, every eleventh
// watched to its end, one new video, a new password.
void change_after_the_copy(Database& db)
{
    Transaction transaction(db);
    // Film 0 was a favourite and loses its heart, Film 3 was none and gains one, so a restore has
    // to carry over changes both ways.
    db.execute(
        QStringLiteral("UPDATE videos SET favorite = 1 - favorite, updated_at = ? WHERE (id - 1) % 3 = 0"),
        {kLater});
    // Overlaps with the other patterns on purpose of coverage: Film 77 goes from 0.4 to 1.0, and
    // Film 33 is touched by both updates.
    db.execute(QStringLiteral(
                   "UPDATE videos SET watched = 1, progress = 1.0, progress_position = 100, updated_at = ? "
                   "WHERE (id - 1) % 11 = 0"),
               {kLater});
    // This path is not in the copy, so it is the one row a full restore has to add rather than
    // update.
    db.execute(
        QStringLiteral("INSERT INTO videos (path, title, favorite, updated_at) VALUES ('/films/Nouveau.mkv', "
                       "'Nouveau', 1, ?)"),
        {kLater});
    db.execute(QStringLiteral("UPDATE app_settings SET value = 'new' WHERE key = 'protected_password_hash'"));
    transaction.commit();
}

// What a library holds of the user's values, by path.
QMap<QString, QString> user_values(const QString& path)
{
    // Opens its own connection by path, so it sees only what was committed and also works on
    // backups and restored files.
    Database db;
    db.open(path, true);
    QMap<QString, QString> values;
    Statement rows(db,
                   QStringLiteral("SELECT path, favorite, watched, progress, progress_position FROM videos"));
    while (rows.step()) {
        // The four values become one text that compares at a glance: Film 7, part-played and no
        // favourite, gives "0 0 0.4 40".
        values.insert(rows.value(0).toString(), QStringLiteral("%1 %2 %3 %4")
                                                    .arg(rows.value(1).toInt())
                                                    .arg(rows.value(2).toInt())
                                                    .arg(rows.value(3).toDouble())
                                                    .arg(rows.value(4).toDouble()));
    }
    // The password shares the map with the videos. Their keys are paths starting with a slash, so
    // this key can't clash with one.
    values.insert(
        QStringLiteral("password"),
        db.query_value(QStringLiteral("SELECT value FROM app_settings WHERE key = 'protected_password_hash'"))
            .toString());
    return values;
}

// True when every row of the file's table reads (the damage is in its indexes).
bool table_reads(const QString& path)
{
    try {
        Database db;
        db.open(path, true);
        // NOT INDEXED keeps SQLite from answering through an index, and the star makes it read
        // every column, so only damage to the table itself, or to what is needed to open the file,
        // makes this fail.
        db.query_rows(QStringLiteral("SELECT * FROM videos NOT INDEXED"));
        return true;
    } catch (const DatabaseError&) {
        return false;
    }
}

} // namespace

// Each test works on a LibraryFixture of its own name. Where files are damaged or restored, the
// library's connection is closed first, and the undamaged file is moved aside to serve as the
// source of each damaged copy.
class TestLibraryBackup : public QObject {
    Q_OBJECT

private slots:
    void a_copy_is_checked_named_and_only_the_newest_kept()
    {
        test::LibraryFixture library(QStringLiteral("backups"));
        fill(library.db());
        const QString dir = library_backup_dir(library.db().path());
        QCOMPARE(dir, QFileInfo(library.db().path()).absoluteDir().filePath(QStringLiteral("backups")));
        // A folder without any copy is due; after the first backup the same day is not, and the
        // next day is again.
        QVERIFY(library_backup_due(dir, QDate::currentDate()));

        const QString first = back_up_library(library.db(), dir);
        QVERIFY(!first.isEmpty());
        QVERIFY(QFileInfo(first).fileName().startsWith(
            QStringLiteral("orvela_video_qt-") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
        QVERIFY(!test::integrity_check_fails(first));
        QCOMPARE(user_values(first), user_values(library.db().path()));
        QVERIFY(!library_backup_due(dir, QDate::currentDate()));
        QVERIFY(library_backup_due(dir, QDate::currentDate().addDays(1)));

        // Older copies and what a killed run left: the newest three stay, the rest goes.
        // An older version's copies were readable by everyone.
        for (const char* day : {"20261229", "20261230", "20261231"}) {
            // The date stands in the name as year, month, day, so sorting names sorts the copies
            // by age. These three are copies of a good backup under older dates.
            const QString older =
                QDir(dir).filePath(QStringLiteral("orvela_video_qt-%1-080000.sqlite3").arg(day));
            QVERIFY(QFile::copy(first, older));
            QVERIFY(QFile::setPermissions(older, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                     QFile::ReadOther));
        }
        QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther));
        test::write_file(QDir(dir).filePath(QStringLiteral("orvela_video_qt-20261228-080000.sqlite3.part")),
                         "half");
        // Four entries: the first backup and the three older ones. The half-written .part file
        // must not be counted as a copy.
        QStringList before = library_backups(dir);
        QCOMPARE(before.size(), 4);
        const QString second = back_up_library(library.db(), dir);
        QVERIFY(!second.isEmpty());
        // The same second gives the same name: the new copy replaces the first one.
        before.removeAll(second);
        // Holds whether or not both backups fell in the same second. Same name: the new copy and
        // the three older ones compete. Another name: the first copy competes as well. Cutting the
        // list to LIBRARY_BACKUPS_KEPT gives the right survivors either way.
        const QStringList expected = (QStringList{second} + before).mid(0, LIBRARY_BACKUPS_KEPT);
        QCOMPARE(library_backups(dir), expected);
        QVERIFY(!QFileInfo::exists(
            QDir(dir).filePath(QStringLiteral("orvela_video_qt-20261229-080000.sqlite3"))));
        QCOMPARE(QDir(dir).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
        // Copies of the library are as private as the library: the older ones are tightened too.
        constexpr auto mode_bits = QFile::Permissions(0x7077);
        // The mask keeps the bits of owner, group and others. Qt also reports the rights of the
        // current user in bits of their own, which would upset an exact comparison.
        QCOMPARE(QFileInfo(dir).permissions() & mode_bits,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString& copy : library_backups(dir)) {
            QCOMPARE(QFileInfo(copy).permissions() & mode_bits, QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    void a_damaged_library_is_not_copied()
    {
        test::LibraryFixture library(QStringLiteral("backup-of-damaged"));
        fill(library.db());
        const QString path = library.db().path();
        const QString dir = library_backup_dir(path);
        const QString good = back_up_library(library.db(), dir);
        QVERIFY(!good.isEmpty());
        library.db().close();
        const QString whole = path + QStringLiteral(".whole");
        QVERIFY(QFile::rename(path, whole));
        bool damaged = false;
        // A changed byte may land where the integrity check does not notice, so seeds are tried in
        // turn, each on a new copy of the whole file, until the check fails. The same seeds are
        // tried in each run.
        for (quint32 seed = 1; seed < 100 && !damaged; ++seed) {
            QVERIFY(test::write_damaged_copy(whole, path, 10, seed));
            damaged = test::integrity_check_fails(path);
        }
        QVERIFY(damaged);
        Database db;
        db.open(path, true);
        // An empty name is how a refused backup is told, and the good copy from before must still
        // be the only one listed.
        QCOMPARE(back_up_library(db, dir), QString());
        QCOMPARE(library_backups(dir), QStringList{good});
    }

    void restore_brings_back_the_newest_user_values_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("table_whole");
        QTest::newRow("1 byte in an index") << 1 << true;
        QTest::newRow("10 bytes in the indexes") << 10 << true;
        QTest::newRow("100 bytes, rows lost") << 100 << false;
    }
    void restore_brings_back_the_newest_user_values()
    {
        QFETCH(int, bytes);
        QFETCH(bool, table_whole);
        test::LibraryFixture library(QStringLiteral("restore-%1").arg(bytes));
        fill(library.db());
        const QString path = library.db().path();
        const QString copy = back_up_library(library.db(), library_backup_dir(path));
        QVERIFY(!copy.isEmpty());
        // Both states are kept, at the copy and after the changes, because a partial restore may
        // legitimately mix them.
        const QMap<QString, QString> at_copy = user_values(path);
        change_after_the_copy(library.db());
        const QMap<QString, QString> latest = user_values(path);
        QVERIFY(latest != at_copy);
        library.db().close();

        // Must be read while the file is still whole; the damage is then aimed at these pages.
        const QList<int> index_pages = test::index_root_pages(path);
        QVERIFY(!index_pages.isEmpty());
        const QString whole = path + QStringLiteral(".whole");
        QVERIFY(QFile::rename(path, whole));
        bool made = false;
        for (quint32 seed = 1; seed < 400 && !made; ++seed) {
            // In the indexes only, or anywhere past the header.
            QVERIFY(table_whole ? test::write_damaged_pages(whole, path, index_pages, bytes, seed)
                                : test::write_damaged_copy(whole, path, bytes, seed));
            // For index damage the table must still read, otherwise the demand that every latest
            // value returns could not be met.
            made = test::integrity_check_fails(path) && (!table_whole || table_reads(path));
        }
        QVERIFY(made);
        const QByteArray damaged = test::file_bytes(path);

        const LibraryRestore restore = restore_library_from_backup(path);
        QVERIFY2(restore.ok, qPrintable(restore.error));
        QCOMPARE(restore.backup, copy);
        QVERIFY(!test::integrity_check_fails(path));
        // The damaged file is kept aside as it was.
        QCOMPARE(test::file_bytes(restore.kept_aside), damaged);
        const QMap<QString, QString> restored = user_values(path);
        if (table_whole) {
            // Every value the user set comes back, the newest of each.
            QCOMPARE(restored, latest);
            // Only Nouveau.mkv was missing from the copy.
            QCOMPARE(restore.rows_added, 1);
        } else {
            // What could not be read comes back as the copy had it; nothing is lost beyond.
            QVERIFY(restored.size() >= at_copy.size());
            // Each restored value must equal one of the two known states. A path unknown to both
            // gives an empty text from value(), which no formatted row equals, so an invented row
            // fails too.
            for (auto it = restored.cbegin(); it != restored.cend(); ++it) {
                QVERIFY2(it.value() == latest.value(it.key()) || it.value() == at_copy.value(it.key()),
                         qPrintable(it.key()));
            }
        }
    }

    // Without a backup the restore must report an error, leave the file the same byte for byte,
    // and put no damaged copy beside it.
    void without_a_good_copy_nothing_is_touched()
    {
        test::LibraryFixture library(QStringLiteral("restore-without-copy"));
        fill(library.db());
        const QString path = library.db().path();
        library.db().close();
        const QByteArray before = test::file_bytes(path);
        const LibraryRestore restore = restore_library_from_backup(path);
        QVERIFY(!restore.ok);
        QVERIFY(!restore.error.isEmpty());
        QCOMPARE(test::file_bytes(path), before);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("*.damaged-*")}, QDir::Files),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestLibraryBackup)
#include "tst_library_backup.moc"
