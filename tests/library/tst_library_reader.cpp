// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "library/database.h"
#include "library/library_reader.h"
#include "library/library_schema.h"
#include "support/library_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

using namespace orvela;
using orvela::test::LibraryFixture;

namespace {

// A read that never ends by itself: it walks the library's rows again and again.
const char* const kEndlessRead = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                 "SELECT MAX(x) FROM c, (SELECT id FROM videos LIMIT 1)";

qint64 count_videos(Database& db)
{
    return db.query_value(QStringLiteral("SELECT COUNT(*) FROM videos")).toLongLong();
}

} // namespace

class TestLibraryReader : public QObject {
    Q_OBJECT

private slots:
    void init();
    void only_the_newest_answer_is_put_in_place();
    void newer_read_interrupts_a_running_one();
    void failed_read_reports_its_error();
    void writer_never_waits_for_a_read_nor_a_read_for_the_writer();
    void closed_reader_answers_nothing();

private:
    std::unique_ptr<LibraryFixture> m_library;
};

void TestLibraryReader::init()
{
    m_library = std::make_unique<LibraryFixture>(QString::fromLatin1(QTest::currentTestFunction()));
    m_library->add({{"title", "Alpha"}});
    m_library->add({{"title", "Beta"}});
}

void TestLibraryReader::only_the_newest_answer_is_put_in_place()
{
    LibraryReader reader(DB_FILE());
    QSignalSpy answered(&reader, &LibraryReader::answered);
    QStringList shown;
    const auto read_title = [&shown](qint64 id) {
        return [&shown, id](Database& db) -> LibraryReader::Answer {
            const QString title =
                db.query_value(QStringLiteral("SELECT title FROM videos WHERE id = ?"), {id}).toString();
            return [&shown, title] { shown << title; };
        };
    };
    const int first = reader.read(read_title(1));
    const int second = reader.read(read_title(2));
    QVERIFY(second > first);
    QCOMPARE(reader.latest_request(), second);
    QVERIFY(reader.pending());
    QTRY_VERIFY(!reader.pending());
    // The older answer, even when it was read, never reaches the screen.
    QCOMPARE(shown, QStringList{QStringLiteral("Beta")});
    QCOMPARE(answered.last().at(0).toInt(), second);
}

void TestLibraryReader::newer_read_interrupts_a_running_one()
{
    LibraryReader reader(DB_FILE());
    std::atomic_bool started{false};
    std::atomic_bool interrupted{false};
    bool endless_answered = false;
    reader.read([&](Database& db) -> LibraryReader::Answer {
        started = true;
        try {
            db.query_value(QString::fromLatin1(kEndlessRead));
        } catch (const DatabaseError& e) {
            interrupted = e.interrupted();
            throw;
        }
        return [&] { endless_answered = true; };
    });
    QTRY_VERIFY(started);
    qint64 counted = -1;
    const int newest = reader.read([&counted](Database& db) -> LibraryReader::Answer {
        const qint64 n = count_videos(db);
        return [&counted, n] { counted = n; };
    });
    // Without the interrupt the first read would hold the worker for ever.
    QTRY_VERIFY_WITH_TIMEOUT(!reader.pending(), 30000);
    QVERIFY(interrupted);
    QVERIFY(!endless_answered);
    QCOMPARE(counted, 2);
    QCOMPARE(reader.latest_request(), newest);
}

void TestLibraryReader::failed_read_reports_its_error()
{
    LibraryReader reader(DB_FILE());
    bool answered = false;
    std::optional<DatabaseError> failure;
    const int id = reader.read(
        [&answered](Database& db) -> LibraryReader::Answer {
            db.query_rows(QStringLiteral("SELECT * FROM no_such_table"));
            return [&answered] { answered = true; };
        },
        [&failure](const DatabaseError& e) { failure = e; });
    QSignalSpy done(&reader, &LibraryReader::answered);
    QVERIFY(done.wait(30000));
    QCOMPARE(done.last().at(0).toInt(), id);
    QVERIFY(!answered);
    QVERIFY(failure.has_value());
    QVERIFY(failure->message().contains(QStringLiteral("no_such_table")));
    QVERIFY(!failure->interrupted());
}

// A scan writes through the window's connection while a view is read on the reader's: in
// WAL mode neither waits for the other (with the plain journal, the writer's exclusive lock
// stops every read, and a running read stops the writer's commit).
void TestLibraryReader::writer_never_waits_for_a_read_nor_a_read_for_the_writer()
{
    Database writer;
    writer.open(DB_FILE());
    QVERIFY(writer.enable_write_ahead_log());
    QVERIFY(writer.write_ahead_log());
    LibraryReader reader(DB_FILE());

    // The writer holds the file for itself, in the middle of its transaction: the read goes
    // on, and sees the library as last committed.
    writer.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    writer.execute(QStringLiteral("INSERT INTO videos (path, title) VALUES ('/scan/c.mkv', 'Gamma')"));
    qint64 counted = -1;
    std::optional<DatabaseError> failure;
    const auto count = [&counted](Database& db) -> LibraryReader::Answer {
        const qint64 n = count_videos(db);
        return [&counted, n] { counted = n; };
    };
    const auto failed = [&failure](const DatabaseError& e) { failure = e; };
    reader.read(count, failed);
    QTRY_VERIFY_WITH_TIMEOUT(!reader.pending(), 30000);
    QVERIFY2(!failure, failure ? qPrintable(failure->message()) : "");
    QCOMPARE(counted, 2);
    writer.exec(QStringLiteral("COMMIT"));

    // A read runs (and holds its snapshot) while the writer commits another row.
    std::atomic_bool started{false};
    reader.read(
        [&started](Database& db) -> LibraryReader::Answer {
            started = true;
            db.query_value(QString::fromLatin1(kEndlessRead));
            return {};
        },
        failed);
    QTRY_VERIFY(started);
    writer.execute(QStringLiteral("INSERT INTO videos (path, title) VALUES ('/scan/d.mkv', 'Delta')"));
    QCOMPARE(writer.write_fault(), WriteFault::None);
    // The next read interrupts the endless one and sees both new rows.
    reader.read(count, failed);
    QTRY_VERIFY_WITH_TIMEOUT(!reader.pending(), 30000);
    QVERIFY2(!failure, failure ? qPrintable(failure->message()) : "");
    QCOMPARE(counted, 4);
}

void TestLibraryReader::closed_reader_answers_nothing()
{
    LibraryReader reader(DB_FILE());
    std::atomic_bool started{false};
    bool answered = false;
    reader.read([&](Database& db) -> LibraryReader::Answer {
        started = true;
        db.query_value(QString::fromLatin1(kEndlessRead));
        return [&answered] { answered = true; };
    });
    QTRY_VERIFY(started);
    // Ends the endless read and the thread.
    reader.close();
    reader.read([&answered](Database&) -> LibraryReader::Answer { return [&answered] { answered = true; }; });
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QVERIFY(!answered);
    QVERIFY(!reader.connection().is_open());
}

QTEST_GUILESS_MAIN(TestLibraryReader)
#include "tst_library_reader.moc"
