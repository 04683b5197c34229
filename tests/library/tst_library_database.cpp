// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/video_row.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace orvela;
using orvela::test::file_digest;

namespace {

// sqlite_master also lists SQLite's own sqlite_sequence and the tables behind the search indexes,
// so callers that compare the whole list must name those too. Sorting makes the order independent
// of creation.
QStringList table_names(Database& db)
{
    QStringList names;
    for (const VideoRow& row :
         db.query_rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        names << row.text("name");
    }
    return names;
}

// Covers indexes and the like as well as tables. The fixed order by name lets two snapshots be
// compared as plain text.
QString schema_text(Database& db)
{
    QStringList parts;
    for (const VideoRow& row : db.query_rows("SELECT sql FROM sqlite_master ORDER BY name")) {
        parts << row.text("sql");
    }
    return parts.join('\n');
}

} // namespace

// Each test opens DB_FILE() in a folder that init prepares, then calls setup_database, the step
// most of them are about. Opening alone does not create the tables, which is why tests of old
// files can look at them between the two calls.
class TestLibraryDatabase : public QObject {
    Q_OBJECT

private slots:
    void init();
    void new_file_gets_both_tables();
    void second_setup_changes_nothing();
    void upgrade_adds_the_six_columns();
    void upgrade_adds_the_indexes_once_and_keeps_every_row();
    void rebuilt_table_gets_its_indexes_back();
    void rows_read_by_name();
    void ids_are_never_reused();
    void duplicate_path_fails();
    void settings();
    void transaction_rolls_back_unless_committed();
    void unopenable_files_data();
    void unopenable_files();

private:
    QString m_dir;
};

// QtTest calls this before each test function and again before each data row. The folder is
// remembered because unopenable_files takes away its write permission and gives it back.
void TestLibraryDatabase::init()
{
    m_dir = test::make_app_dir(QString::fromLatin1(QTest::currentTestFunction()));
}

void TestLibraryDatabase::new_file_gets_both_tables()
{
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    // The trigram indexes of the search keep their own tables under their names.
    QCOMPARE(table_names(db),
             (QStringList{"app_settings", "episode_marks", "series_preferences", "sqlite_sequence",
                          "video_files", "video_keys", "video_page_search", "video_page_search_config",
                          "video_page_search_data", "video_page_search_docsize", "video_page_search_idx",
                          "video_page_terms", "video_search", "video_search_config", "video_search_data",
                          "video_search_docsize", "video_search_idx", "videos"}));
    QStringList columns;
    Statement info(db, "PRAGMA table_info(videos)");
    while (info.step()) {
        columns << info.value(1).toString();
    }
    QCOMPARE(columns, video_columns());
    // The comparison above would still pass if the table and video_columns() both lost a column;
    // the fixed number catches that.
    QCOMPARE(columns.size(), 22);
}

void TestLibraryDatabase::second_setup_changes_nothing()
{
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    db.execute("INSERT INTO videos (path, title) VALUES (?, ?)", {"/a.mkv", "A"});
    const QString before = schema_text(db);
    // SQLite raises schema_version whenever the schema changes. Equal text alone would miss an
    // index dropped and made again in the same form.
    const int changes_before = db.query_value("PRAGMA schema_version").toInt();
    setup_database(db);
    QCOMPARE(schema_text(db), before);
    QCOMPARE(db.query_value("PRAGMA schema_version").toInt(), changes_before);
    QCOMPARE(db.query_value("SELECT COUNT(*) FROM videos").toInt(), 1);
}

void TestLibraryDatabase::upgrade_adds_the_six_columns()
{
    QVERIFY(QFile::copy(QStringLiteral(ORVELA_TEST_DATA_DIR "/library_v1.sqlite3"), DB_FILE()));
    // QFile::copy carries over the permissions of its source, which may be read-only test data,
    // and the upgrade has to write.
    QFile::setPermissions(DB_FILE(), QFile::ReadOwner | QFile::WriteOwner);
    Database db;
    db.open(DB_FILE());
    setup_database(db);

    QStringList columns;
    Statement info(db, "PRAGMA table_info(videos)");
    while (info.step()) {
        columns << info.value(1).toString();
    }
    // Added columns land at the end of an existing table, in the order they were added, so the
    // last six are the ones the upgrade brought.
    QCOMPARE(columns.mid(columns.size() - 6),
             (QStringList{"duration", "progress", "protected", "progress_position", "summary", "genres"}));
    QVERIFY(table_names(db).contains("app_settings"));

    const auto rows = db.query_rows("SELECT * FROM videos ORDER BY id");
    QCOMPARE(rows.size(), 2);
    // Old rows get a definite zero for the numbers, while summary and genres stay null, which
    // keeps "never filled in" apart from an empty text.
    for (const VideoRow& row : rows) {
        QCOMPARE(row.value("duration").toDouble(), 0.0);
        QCOMPARE(row.value("progress").toDouble(), 0.0);
        QCOMPARE(row.value("protected").toInt(), 0);
        QCOMPARE(row.value("progress_position").toDouble(), 0.0);
        QVERIFY(row.value("summary").isNull());
        QVERIFY(row.value("genres").isNull());
    }
    // What was there survives the upgrade.
    QCOMPARE(rows[0].title(), QStringLiteral("The Matrix"));
    QCOMPARE(rows[0].integer("favorite"), 1);
    QCOMPARE(rows[0].text("created_at"), QStringLiteral("2024-01-02 03:04:05"));
    QCOMPARE(rows[1].integer("season"), 3);
    QCOMPARE(rows[1].integer("play_count"), 4);
}

void TestLibraryDatabase::upgrade_adds_the_indexes_once_and_keeps_every_row()
{
    QVERIFY(QFile::copy(QStringLiteral(ORVELA_TEST_DATA_DIR "/library_v1.sqlite3"), DB_FILE()));
    QFile::setPermissions(DB_FILE(), QFile::ReadOwner | QFile::WriteOwner);
    Database db;
    db.open(DB_FILE());
    // A file that never had its version set reads 0, which marks it as older than the indexes.
    QCOMPARE(db.query_value("PRAGMA user_version").toInt(), 0);
    // Counts only indexes with the library's own prefix. Those SQLite makes by itself for UNIQUE
    // columns have other names and would spoil the count of 0 expected before the upgrade.
    const auto index_count = [&db] {
        return db
            .query_value(
                "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_videos_%'")
            .toInt();
    };
    QCOMPARE(index_count(), 0);
    // Names its columns instead of using a star, because the upgrade adds some and the rows could
    // not be equal afterwards.
    const auto before = db.query_rows("SELECT id, path, title, favorite, season, play_count, created_at FROM "
                                      "videos ORDER BY id");

    setup_database(db);
    QCOMPARE(db.query_value("PRAGMA user_version").toInt(), LIBRARY_SCHEMA_VERSION);
    const int indexes = index_count();
    QVERIFY(indexes >= 10);
    QCOMPARE(db.query_rows(
                 "SELECT id, path, title, favorite, season, play_count, created_at FROM videos ORDER BY id"),
             before);
    // The check returns the single word ok when table and indexes agree, so an index that misses a
    // row would show here.
    QCOMPARE(db.query_value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));

    // Done once: a later start finds the version and changes nothing.
    const int schema = db.query_value("PRAGMA schema_version").toInt();
    // The version is current now, so neither the schema counter nor the number of indexes may
    // move.
    setup_database(db);
    QCOMPARE(db.query_value("PRAGMA schema_version").toInt(), schema);
    QCOMPARE(index_count(), indexes);
}

// A table that had to be made again (it lacked its id) loses its indexes with the old one,
// even in a file of the current version.
void TestLibraryDatabase::rebuilt_table_gets_its_indexes_back()
{
    Database db;
    db.open(DB_FILE());
    // The table lacks its id while the version already says current. A setup that trusted the
    // version alone would skip the indexes, and this test would find none.
    db.exec(QStringLiteral("CREATE TABLE videos (path TEXT NOT NULL UNIQUE, title TEXT, created_at TEXT); "
                           "PRAGMA user_version = %1;")
                .arg(LIBRARY_SCHEMA_VERSION));
    db.execute("INSERT INTO videos (path, title) VALUES (?, ?)", {"/a.mkv", "A"});
    setup_database(db);
    QVERIFY(
        db.query_value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_videos_%'")
            .toInt() >= 10);
    QCOMPARE(db.query_value("SELECT title FROM videos WHERE path = '/a.mkv'").toString(),
             QStringLiteral("A"));
}

void TestLibraryDatabase::rows_read_by_name()
{
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    // year gets an empty text and season a null, so the checks below can tell the two apart.
    // created_at is left out and must be filled in without the caller.
    db.execute("INSERT INTO videos (path, title, year, season) VALUES (?, ?, ?, ?)",
               {"/v/é ü.mkv", "Été", "", QVariant()});
    const auto rows = db.query_rows("SELECT * FROM videos");
    QCOMPARE(rows.size(), 1);
    const VideoRow& row = rows.first();
    QCOMPARE(row.names(), video_columns());
    QVERIFY(row.has("protected"));
    QVERIFY(!row.has("nonexistent"));
    // An unknown column gives an invalid value instead of an error, so a misspelt name goes
    // unnoticed unless has() is asked.
    QVERIFY(!row.value("nonexistent").isValid());
    QCOMPARE(row.path(), QStringLiteral("/v/é ü.mkv"));
    QCOMPARE(row.title(), QStringLiteral("Été"));
    QVERIFY(!row.is_null_value("year")); // the empty text is not null
    QVERIFY(row.is_null_value("season"));
    // A null reads as 0 through integer(), so only is_null_value tells a missing season from
    // season 0.
    QCOMPARE(row.integer("season"), 0);
    QVERIFY(!row.text("created_at").isEmpty());
    QCOMPARE(row.text("created_at").size(), 19); // YYYY-MM-DD HH:MM:SS

    // A snapshot: later writes do not reach a row already read.
    db.execute("UPDATE videos SET title = 'Hiver'");
    QCOMPARE(row.title(), QStringLiteral("Été"));
}

void TestLibraryDatabase::ids_are_never_reused()
{
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    db.execute("INSERT INTO videos (path) VALUES ('/1.mkv')");
    db.execute("INSERT INTO videos (path) VALUES ('/2.mkv')");
    // The highest id is the one that matters: a plain SQLite rowid would hand it out again after
    // the delete. With ids 1 and 2, removing 2 must still make the next one 3, so an old id can't
    // come to mean another video.
    const qint64 last = db.last_insert_id();
    db.execute("DELETE FROM videos WHERE id = ?", {last});
    db.execute("INSERT INTO videos (path) VALUES ('/3.mkv')");
    QCOMPARE(db.last_insert_id(), last + 1);
}

void TestLibraryDatabase::duplicate_path_fails()
{
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    db.execute("INSERT INTO videos (path) VALUES (?)", {"/same.mkv"});
    // The second insert must raise DatabaseError rather than replace or ignore the row, which is
    // what lets callers notice that a path is already there.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             db.execute("INSERT INTO videos (path) VALUES (?)", {"/same.mkv"}));
}

void TestLibraryDatabase::settings()
{
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    // QCOMPARE treats a null and an empty QString as equal, so this line accepts either; the
    // stored null further down is checked with isNull() for that reason.
    QCOMPARE(get_setting(db, "protected_password_hash"), QString());
    QCOMPARE(get_setting(db, "protected_password_hash", "fallback"), QStringLiteral("fallback"));
    // The second call must overwrite the first: one row for the key is left, holding "second".
    set_setting(db, "k", "first");
    set_setting(db, "k", "second");
    QCOMPARE(get_setting(db, "k", "fallback"), QStringLiteral("second"));
    QCOMPARE(db.query_value("SELECT COUNT(*) FROM app_settings WHERE key = 'k'").toInt(), 1);
    // A stored null reads as null, not as the default.
    db.execute("INSERT INTO app_settings (key, value) VALUES ('n', NULL)");
    QVERIFY(get_setting(db, "n", "fallback").isNull());

    // Committed at once: a second connection sees it.
    Database other;
    // The first connection is still open here, so the value can only be seen if set_setting left
    // no transaction pending.
    other.open(DB_FILE());
    QCOMPARE(get_setting(other, "k"), QStringLiteral("second"));
}

void TestLibraryDatabase::transaction_rolls_back_unless_committed()
{
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    {
        // The inner braces are the test: the Transaction ends at the closing one without commit(),
        // and its destructor has to undo the insert.
        Transaction transaction(db);
        db.execute("INSERT INTO videos (path) VALUES ('/gone.mkv')");
    }
    QCOMPARE(db.query_value("SELECT COUNT(*) FROM videos").toInt(), 0);
    // The rollback must also end the transaction on the connection, or the next one below would
    // start inside it.
    QVERIFY(!db.in_transaction());
    {
        Transaction transaction(db);
        db.execute("INSERT INTO videos (path) VALUES ('/kept.mkv')");
        transaction.commit();
    }
    QCOMPARE(db.query_value("SELECT COUNT(*) FROM videos").toInt(), 1);
}

void TestLibraryDatabase::unopenable_files_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("damaged file") << "damaged";
    QTest::newRow("file of an old version in a read-only folder") << "readonly-upgrade";
    QTest::newRow("new file in a read-only folder") << "readonly-new";
    QTest::newRow("locked by another connection") << "locked";
}

void TestLibraryDatabase::unopenable_files()
{
    QFETCH(QString, kind);
    // Declared outside the try block so that the lock of the last case lasts through the attempt
    // and the digest that follows it.
    std::unique_ptr<Database> holder;
    if (kind == "damaged") {
        QFile file(DB_FILE());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A page of one repeated byte has no SQLite header, so the file can't be taken for a
        // database.
        file.write(QByteArray(4096, '\x5a'));
    } else if (kind == "readonly-upgrade") {
        QVERIFY(QFile::copy(QStringLiteral(ORVELA_TEST_DATA_DIR "/library_v1.sqlite3"), DB_FILE()));
        QFile::setPermissions(DB_FILE(), QFile::ReadOwner);
        // The folder loses its write permission as well as the file, so SQLite can't put a journal
        // beside it either.
        QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::ExeOwner);
    } else if (kind == "readonly-new") {
        // There is no file yet, and the folder does not allow one to be created.
        QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::ExeOwner);
    } else {
        holder = std::make_unique<Database>();
        holder->open(DB_FILE());
        setup_database(*holder);
        // Holds the lock until the ROLLBACK at the end, so the second connection can't get
        // through. The setup before it is committed, which means the failure comes from the lock
        // and not from a missing table.
        holder->exec("BEGIN EXCLUSIVE");
    }
    // Taken after the case is prepared and before the attempt, so any byte the failing open or
    // setup writes shows up as a difference.
    const QByteArray before = file_digest(DB_FILE());
    bool failed = false;
    QString message;
    try {
        // The connection lives inside the try block and is closed before the permissions are
        // restored and the file is read again.
        Database db;
        db.open(DB_FILE());
        setup_database(db);
    } catch (const DatabaseError& e) {
        failed = true;
        message = e.message();
    }
    // Given back before the first check, since a failing check leaves the function at once and the
    // folder would stay read-only for later runs.
    QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A superuser can write despite the permissions, so a success proves nothing there. The
    // damaged and locked cases do not depend on them and are never skipped.
    if (!failed && kind.startsWith("readonly")) {
        QSKIP("running with rights that ignore file permissions");
    }
    QVERIFY(failed);
    QVERIFY(!message.isEmpty());
    // Nothing was written to the file.
    QCOMPARE(file_digest(DB_FILE()), before);
    if (holder) {
        holder->exec("ROLLBACK");
    }
}

QTEST_GUILESS_MAIN(TestLibraryDatabase)
#include "tst_library_database.moc"
