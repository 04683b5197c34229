// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/database.h"
#include "library/library_schema.h"
#include "library/video_row.h"
#include "support/test_environment.h"
#include "support/test_files.h"
#include "support/unwritable_place.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>
#include <optional>

using namespace orvela;
using orvela::test::file_digest;

namespace {

// A library file with one video, in a folder of its own; a full disk gets a small file
// system of its own first.
struct Place {
    QString folder;
    QString file;
    // Null except for the "disk" kind.
    std::unique_ptr<test::SmallDisk> disk;
    // Null for the "disk" kind. Otherwise it keeps the file or folder read-only, and the
    // refused-write test resets it to make the place writable again.
    std::unique_ptr<test::UnwritablePlace> read_only;
};

QString make_library(const QString& folder)
{
    // mkpath() also succeeds when the folder exists already.
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/library.sqlite3");
    Database db;
    db.open(file);
    // The set-up comes first because it creates the videos table. The favorite of 0 and progress
    // of 0.25 stored next are what the refused-write test expects to read back at its end.
    setup_database(db);
    db.execute(QStringLiteral("INSERT INTO videos (path, title, favorite, progress) VALUES (?, ?, 0, 0.25)"),
               {QStringLiteral("/videos/a.mkv"), QStringLiteral("A")});
    return file;
}

} // namespace

// Each fault is tried in two ways, against the start-up check and against ordinary writes. The
// library is always made while its place is still writable, then the fault is set up around it.
class TestLibraryWriteFault : public QObject {
    Q_OBJECT

private slots:
    void writable_library_passes_the_check_unchanged();
    void check_refuses_an_unwritable_library_data() { add_unwritable_rows(); }
    void check_refuses_an_unwritable_library();
    void refused_write_is_reported_once_and_never_retried_data() { add_unwritable_rows(); }
    void refused_write_is_reported_once_and_never_retried();
    void user_text_is_french_data();
    void user_text_is_french();

private:
    // The three faults: a read-only file, a read-only folder, a full disk.
    static void add_unwritable_rows();
    // Makes the library of the current case unwritable; false (with a skip) when this
    // machine cannot stand for that fault.
    bool prepare(const QString& kind, Place& place);
};

bool TestLibraryWriteFault::prepare(const QString& kind, Place& place)
{
    // The function name and the kind together give each case its own folder, such as
    // "check_refuses_an_unwritable_library-disk".
    place.folder =
        test::sandbox_root() +
        QStringLiteral("/write-fault/%1-%2").arg(QString::fromLatin1(QTest::currentTestFunction()), kind);
    // Clears what an earlier run left, so the insert in make_library() does not meet a row with
    // the same path.
    QDir(place.folder).removeRecursively();
    if (kind == QLatin1String("disk")) {
        // The small disk must exist before the library, which has to be written onto it. Its size
        // is 512 * 1024 = 524,288 bytes.
        place.disk = std::make_unique<test::SmallDisk>(place.folder, 512 * 1024);
        if (!place.disk->ok()) {
            qWarning().noquote() << "full disk not tried:" << place.disk->why_not();
            return false;
        }
    }
    place.file = make_library(place.folder);
    if (kind == QLatin1String("disk")) {
        // Filled only now, since a full disk would have no room for the library. A failed fill
        // returns false and the case is skipped.
        return place.disk->fill();
    }
    // "file" locks the library file itself, and the one kind left, "folder", locks the folder
    // around it.
    place.read_only =
        std::make_unique<test::UnwritablePlace>(kind == QLatin1String("file") ? place.file : place.folder);
    if (!place.read_only->ok()) {
        qWarning().noquote() << "read-only place not made:" << place.read_only->why_not();
        return false;
    }
    return true;
}

void TestLibraryWriteFault::writable_library_passes_the_check_unchanged()
{
    const QString file = make_library(test::sandbox_root() + QStringLiteral("/write-fault/writable"));
    const QByteArray before = file_digest(file);
    Database db;
    db.open(file);
    // make_library() has set this file up already, so the digest at the end shows that a repeated
    // set-up and the check both leave its bytes alone.
    setup_database(db);
    db.check_writable();
    QCOMPARE(db.write_fault(), WriteFault::None);
    QVERIFY(!db.in_transaction());
    // Whatever the check does to try a write, no row may stay behind in app_settings.
    QCOMPARE(db.query_value(QStringLiteral("SELECT COUNT(*) FROM app_settings")).toInt(), 0);
    db.close();
    QCOMPARE(file_digest(file), before);
}

void TestLibraryWriteFault::add_unwritable_rows()
{
    // Both tests that use these rows cast fault_code back to WriteFault. The message is read by
    // the refused-write test alone.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("fault_code");
    QTest::addColumn<QString>("message");
    QTest::newRow("read-only file")
        << "file" << int(WriteFault::ReadOnlyFile)
        << "La vidéothèque ne peut pas être enregistrée : fichier en lecture seule. "
           "Vos changements ne sont pas conservés.";
    QTest::newRow("read-only folder")
        << "folder" << int(WriteFault::ReadOnlyFolder)
        << "La vidéothèque ne peut pas être enregistrée : dossier en lecture seule. "
           "Vos changements ne sont pas conservés.";
    QTest::newRow("full disk")
        << "disk" << int(WriteFault::DiskFull)
        << "La vidéothèque ne peut pas être enregistrée : disque plein. Vos changements "
           "ne sont pas conservés.";
}

void TestLibraryWriteFault::check_refuses_an_unwritable_library()
{
    QFETCH(QString, kind);
    QFETCH(int, fault_code);
    const auto fault = WriteFault(fault_code);
    Place place;
    // QSKIP returns from the function it stands in, so prepare() can only report false and the
    // skip has to be made here.
    if (!prepare(kind, place)) {
        QSKIP("this machine cannot make that fault (see the warning above)");
    }
    const QByteArray before = file_digest(place.file);
    Database db;
    db.open(place.file);
    // Stands outside the try on purpose: on a library that is already complete the set-up must get
    // through without a refusal, which leaves check_writable() as the one to refuse.
    setup_database(db);
    // Stays empty when nothing is thrown, which keeps "let through" apart from an error that
    // carries WriteFault::None.
    std::optional<WriteFault> refused;
    try {
        db.check_writable();
    } catch (const DatabaseError& e) {
        refused = e.write_fault();
    }
    QVERIFY2(refused.has_value(), "the start-up check let an unwritable library through");
    QCOMPARE(*refused, fault);
    // The connection must remember the fault as well as throw it.
    QCOMPARE(db.write_fault(), fault);
    db.close();
    QCOMPARE(file_digest(place.file), before);
}

void TestLibraryWriteFault::refused_write_is_reported_once_and_never_retried()
{
    QFETCH(QString, kind);
    QFETCH(int, fault_code);
    const auto fault = WriteFault(fault_code);
    QFETCH(QString, message);
    Place place;
    if (!prepare(kind, place)) {
        QSKIP("this machine cannot make that fault (see the warning above)");
    }
    Database db;
    db.open(place.file);
    QList<WriteFault> reported;
    db.set_write_fault_listener([&](WriteFault f) { reported << f; });
    const QString toggle = QStringLiteral("UPDATE videos SET favorite=1 WHERE path=?");
    const QString save = QStringLiteral("UPDATE videos SET progress=0.5 WHERE path=?");
    const QVariantList params{QStringLiteral("/videos/a.mkv")};

    int failures = 0;
    // Two different statements, each tried twice, show that the refusal holds for the whole
    // connection and not for one SQL text.
    for (const QString& sql : {toggle, save, save, toggle}) {
        try {
            db.execute(sql, params);
        } catch (const DatabaseError& e) {
            ++failures;
            QCOMPARE(e.write_fault(), fault);
            // The database's own message must not leak into the text shown to the user.
            QVERIFY2(!e.user_text().contains(e.message()), qPrintable(e.user_text()));
        }
    }
    QCOMPARE(failures, 4);
    // Four failures but one report: the listener hears of the first refusal and not of the three
    // that follow.
    QCOMPARE(reported, QList<WriteFault>{fault});
    // value(0) gives a default value if the list is empty, where first() would not be allowed.
    QCOMPARE(write_fault_message(reported.value(0)), message);

    // Once refused, never retried: even with the place writable again, the session's writes
    // stay refused and the file keeps what it held.
    place.read_only.reset();
    // Only the full disk has this file to remove. Deleting it frees the space, so the next refusal
    // cannot come from the disk itself.
    if (place.disk) {
        QVERIFY(QFile::remove(place.folder + QStringLiteral("/filler")));
    }
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db.execute(toggle, params));
    // The fifth refusal throws like the others and still adds no report.
    QCOMPARE(reported.size(), 1);
    // Reads go on, and show what is stored.
    QCOMPARE(db.query_value(QStringLiteral("SELECT favorite FROM videos")).toInt(), 0);
    // Had one of the writes landed, favorite would be 1 or progress 0.5.
    QCOMPARE(db.query_value(QStringLiteral("SELECT progress FROM videos")).toDouble(), 0.25);
}

void TestLibraryWriteFault::user_text_is_french_data()
{
    // The codes are SQLite's result codes. 11 and 26 share one French text, since the user can do
    // the same about both, and the general error 1 gets the general text.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("french");
    QTest::newRow("busy") << 5 << "database is locked"
                          << "fichier occupé par un autre programme";
    QTest::newRow("corrupt") << 11 << "database disk image is malformed"
                             << "fichier endommagé ou qui n'est pas une vidéothèque";
    QTest::newRow("not a database") << 26 << "file is not a database"
                                    << "fichier endommagé ou qui n'est pas une vidéothèque";
    QTest::newRow("missing column") << 1 << "no such column: favorite"
                                    << "erreur de la base de données";
}

void TestLibraryWriteFault::user_text_is_french()
{
    QFETCH(int, code);
    QFETCH(QString, english);
    QFETCH(QString, french);
    // The error is built by hand, so no database is needed. message() must return the English text
    // as given, while user_text() must be French.
    const DatabaseError error(english, code);
    QCOMPARE(error.message(), english);
    QCOMPARE(error.user_text(), french);
}

QTEST_GUILESS_MAIN(TestLibraryWriteFault)
#include "tst_library_write_fault.moc"
