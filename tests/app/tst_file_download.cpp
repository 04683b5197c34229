// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/wait.h>
#include <unistd.h>

#include "app/file_download.h"
#include "support/local_http_server.h"
#include "support/test_environment.h"
#include "support/unwritable_place.h"

using namespace orvela;
using namespace orvela::test;
using Response = LocalHttpServer::Response;
using Trickle = LocalHttpServer::Trickle;

// Runs FileDownload against an HTTP server on this machine and checks what is reported and what is
// left on disk, for good downloads and for slow, cut, oversized, redirected or cancelled ones.
// Where a download may go to its end, run() starts it, waits for the finished signal and gathers
// the result and the progress in an Outcome. The rule behind the checks is that the destination
// changes only after a whole, accepted download and that a stopped one leaves no temporary file.
// The metatype declarations let responses and end codes stand in the test tables.
Q_DECLARE_METATYPE(LocalHttpServer::Response)
Q_DECLARE_METATYPE(orvela::DownloadEnd)

namespace {

// Fills a body with a pattern that repeats every 251 bytes: 0, 138, 25 and so on. As 262144 is not
// a multiple of 251, the chunks start at different places in it, the second one with 246, so a
// lost, repeated or swapped chunk shows up in the comparison.
QByteArray body_of(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        bytes[i] = char((i * 7919) % 251);
    }
    return bytes;
}

struct Outcome {
    // True only when exactly one finished signal was seen; it stays false if start() returns false
    // or the wait runs out.
    bool ended = false;
    DownloadResult result;
    // Pairs of bytes received and total announced, in the order they were reported.
    QList<QPair<qint64, qint64>> progress;
};

Outcome run(FileDownload& download, const QUrl& url, const QString& file)
{
    Outcome outcome;
    QObject::connect(&download, &FileDownload::progress, &download,
                     [&](qint64 received, qint64 total) { outcome.progress << qMakePair(received, total); });
    // Set up before start(), which may report the end before it returns. The isEmpty() test below
    // then skips a wait for a signal that has already come.
    QSignalSpy finished(&download, &FileDownload::finished);
    if (!download.start(url, file)) {
        return outcome;
    }
    if (finished.isEmpty() && !finished.wait(30000)) {
        return outcome;
    }
    outcome.ended = finished.size() == 1;
    outcome.result = finished.first().at(0).value<DownloadResult>();
    return outcome;
}

// Every entry of the folder, hidden ones included.
QStringList entries(const QString& folder)
{
    // Temporary files start with a dot, so without the Hidden flag a leftover would go unseen.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failure here marks the test as failed but returns only from this helper; the calling test
    // goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    // The marker keeps a missing file apart from an empty one, which the "empty body" row expects
    // to find.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Words of the network library that must never reach a message box.
void verify_french(const QString& message)
{
    // Whole words only, so a French word that merely contains one of these does not count. Static,
    // so the pattern is built once.
    static const QRegularExpression english(
        QStringLiteral("\\b(Connection|closed|Error|error|Host|not found|Unknown|timed out|refused|SSL)\\b"));
    QVERIFY2(!english.match(message).hasMatch(), qPrintable(message));
    // An empty or very short message would pass the word check above without telling the user
    // anything.
    QVERIFY2(message.size() > 10, qPrintable(message));
}

// A port of this machine where nothing listens.
quint16 closed_port()
{
    QTcpServer server;
    // With no port given, the system picks a free one.
    server.listen(QHostAddress::LocalHost);
    // The server is destroyed on return and stops listening, which leaves the number of a port
    // that was free a moment ago.
    return server.serverPort();
}

const QByteArray kPath = "/vosk/models/vosk-model-small-fr-0.22.zip";
const QByteArray kOld = "an earlier, whole file";

} // namespace

class TestFileDownload : public QObject {
    Q_OBJECT

private slots:
    void downloads_data();
    void downloads();
    void hostile_servers_data();
    void hostile_servers();
    void times_out_when_the_server_says_nothing();
    void cancel_removes_the_partial_file_data();
    void cancel_removes_the_partial_file();
    void a_full_disk_is_told_data();
    void a_full_disk_is_told();
    void abandoned_files_are_removed_at_the_next_start();
    void allowed_addresses_data();
    void allowed_addresses();
    void redirects_data();
    void redirects();
};

void TestFileDownload::downloads_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error_part");

    // 787432 bytes, three whole chunks and a rest of 1000, so progress is expected at 262144,
    // 524288, 786432 and 787432.
    const QByteArray big = body_of(3 * 262144 + 1000);
    QTest::newRow("with Content-Length") << Response{200, big, true, -1, false} << true << "";
    QTest::newRow("without Content-Length") << Response{200, big, false, -1, false} << true << "";
    // No rest here: two chunks must give two reports, without a third, empty one.
    QTest::newRow("exact chunks") << Response{200, body_of(2 * 262144), true, -1, false} << true << "";
    QTest::newRow("empty body") << Response{200, QByteArray(), true, -1, false} << true << "";
    QTest::newRow("404") << Response{404, "<html>Not Found</html>", true, -1, false} << false << "404";
    QTest::newRow("500") << Response{500, "boom", true, -1, false} << false << "500";
    // Stops 5 bytes into the second chunk although the full length was announced, so the download
    // can tell that bytes are missing.
    QTest::newRow("cut body") << Response{200, big, true, 262144 + 5, false} << false << "coupée";
    QTest::newRow("cut in the first chunk") << Response{200, big, true, 1000, false} << false << "coupée";
}

void TestFileDownload::downloads()
{
    QFETCH(Response, response);
    QFETCH(bool, ok);
    QFETCH(QString, error_part);

    LocalHttpServer server;
    server.serve(kPath, response);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vosk-model-small-fr-0.22.zip"));
    // Left from before: replaced by a whole download only.
    write_file(file, kOld);

    FileDownload download;
    download.set_user_agent("OrvelaVideoRozir/1.0");
    const Outcome outcome = run(download, server.url(kPath), file);
    QVERIFY(outcome.ended);
    QCOMPARE(outcome.result.ok(), ok);
    QVERIFY2(outcome.result.message.contains(error_part), qPrintable(outcome.result.message));
    QVERIFY(!download.running());

    QVERIFY(!server.requests().isEmpty());
    for (const auto& request : server.requests()) {
        QCOMPARE(request.headers.value("user-agent"), QByteArray("OrvelaVideoRozir/1.0"));
    }

    // Nothing but the destination in its folder: no temporary file stays.
    QCOMPARE(entries(dir.path()), QStringList{"vosk-model-small-fr-0.22.zip"});
    if (ok) {
        QCOMPARE(read_file(file), response.body);
        QCOMPARE(outcome.result.received, qint64(response.body.size()));
        // One report per chunk of 262144 bytes and one for the rest, each with the total
        // announced (or -1).
        const qint64 total = response.content_length ? response.body.size() : -1;
        QList<QPair<qint64, qint64>> expected;
        // For an empty body the loop does not run, so no report at all is expected.
        for (qint64 done = 0; done < response.body.size();) {
            done = qMin(done + 262144, qint64(response.body.size()));
            expected << qMakePair(done, total);
        }
        QCOMPARE(outcome.progress, expected);
    } else {
        verify_french(outcome.result.message);
        // The earlier file has to survive a failed download byte for byte, even when part of the
        // new body had already arrived.
        QCOMPARE(read_file(file), kOld);
        // A cut answer with status 200 may have reported progress before it broke off, so only
        // error statuses are held to none.
        if (response.status != 200) {
            // An error page is not the file: not a byte of it was written.
            QCOMPARE(outcome.progress, (QList<QPair<qint64, qint64>>()));
            QCOMPARE(outcome.result.http_status, response.status);
        }
    }
}

void TestFileDownload::hostile_servers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<DownloadEnd>("end");
    QTest::addColumn<QString>("message_part");

    QTest::newRow("a byte every 20 ms") << "trickle" << DownloadEnd::TooSlow << "trop lent";
    QTest::newRow("headers, then nothing") << "silent body" << DownloadEnd::TooSlow << "trop lent";
    QTest::newRow("fast enough, never done") << "endless" << DownloadEnd::TooSlow << "pas fini";
    QTest::newRow("past the limit without a length") << "oversized" << DownloadEnd::TooBig << "trop gros";
    QTest::newRow("a length past the limit") << "announced oversized" << DownloadEnd::TooBig << "trop gros";
    QTest::newRow("nobody listening") << "closed port" << DownloadEnd::NoNetwork << "refuse la connexion";
    QTest::newRow("503") << "503" << DownloadEnd::ServerError << "503 (serveur indisponible";
    QTest::newRow("content refused") << "refused content" << DownloadEnd::ContentRefused << "pas une archive";
}

void TestFileDownload::hostile_servers()
{
    QFETCH(QString, kind);
    QFETCH(DownloadEnd, end);
    QFETCH(QString, message_part);

    LocalHttpServer server;
    DownloadLimits limits;
    // Read together with the next line: a download that brings fewer than 2048 bytes in 300 ms
    // counts as stalled. The limits are small to keep the test short.
    limits.stall_ms = 300;
    limits.min_progress_bytes = 2048;
    limits.max_bytes = 1024 * 1024;
    QUrl url = server.url(kPath);
    FileDownload download;
    if (kind == QLatin1String("trickle")) {
        // One byte every 20 ms makes about 15 bytes in 300 ms, far below 2048. Data does keep
        // coming, so a timer that only watches for silence would not end this one.
        server.serve_trickle(kPath, Trickle{body_of(100000), 1, 20, true});
    } else if (kind == QLatin1String("silent body")) {
        // A step of 0 bytes: the headers arrive and the body never moves.
        server.serve_trickle(kPath, Trickle{body_of(100000), 0, 20, true});
    } else if (kind == QLatin1String("endless")) {
        // Enough for the stall rule at every check, far too slow to end in the time allowed.
        server.serve_trickle(kPath, Trickle{body_of(900000), 4096, 20, false});
        // At 4096 bytes every 20 ms some 60000 arrive in 300 ms, so the stall rule is met, but the
        // whole body would take about 4.4 seconds. It is also smaller than max_bytes, which leaves
        // the total time as the limit that stops it.
        limits.total_ms = 600;
    } else if (kind == QLatin1String("oversized")) {
        // Without an announced length, the 3 MiB body can be seen to pass the 1 MiB limit only
        // while its bytes come in.
        server.serve(kPath, Response{200, body_of(3 * 1024 * 1024), false, -1, false});
    } else if (kind == QLatin1String("announced oversized")) {
        // The announced length is enough to refuse this one, so the end of the test expects 0
        // bytes received.
        server.serve(kPath, Response{200, body_of(3 * 1024 * 1024), true, -1, false});
    } else if (kind == QLatin1String("closed port")) {
        url = QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(closed_port()).arg(QString::fromUtf8(kPath)));
    } else if (kind == QLatin1String("503")) {
        server.serve(kPath, Response{503, "<html>Service Unavailable</html>", true, -1, false});
    } else if (kind == QLatin1String("refused content")) {
        server.serve(kPath, Response{200, "<html>maintenance</html>", true, -1, false});
        // The check is given the path of the received file and returns an empty string to accept
        // it, or the message to show. Zip archives start with PK, which the HTML page does not.
        download.set_content_check([](const QString& path) {
            return read_file(path).startsWith("PK") ? QString() : QStringLiteral("Ce n'est pas une archive.");
        });
    }
    // Comes after the branches because the endless case changes total_ms.
    download.set_limits(limits);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("model.zip"));
    const Outcome outcome = run(download, url, file);
    QVERIFY(outcome.ended);
    QCOMPARE(outcome.result.end, end);
    // TooSlow stands for both a stall and an overrun of the total time; the message is what tells
    // them apart.
    QVERIFY2(outcome.result.message.contains(message_part), qPrintable(outcome.result.message));
    verify_french(outcome.result.message);
    // The folder is as it was: empty.
    QCOMPARE(entries(dir.path()), QStringList());
    QVERIFY(!download.running());
    if (kind == QLatin1String("announced oversized")) {
        QCOMPARE(outcome.result.received, qint64(0));
    }
    if (kind == QLatin1String("oversized")) {
        // The chunk that would pass the limit must not be counted as received.
        QVERIFY(outcome.result.received <= limits.max_bytes);
    }
}

void TestFileDownload::times_out_when_the_server_says_nothing()
{
    LocalHttpServer server;
    // The last value makes the server take the request and answer nothing, not even headers, so
    // the stall limit has to cover the wait for an answer as well.
    server.serve("/slow.zip", Response{200, "x", true, -1, true});
    QTemporaryDir dir;
    FileDownload download;
    DownloadLimits limits;
    limits.stall_ms = 400;
    download.set_limits(limits);
    const Outcome outcome = run(download, server.url("/slow.zip"), dir.filePath(QStringLiteral("slow.zip")));
    QVERIFY(outcome.ended);
    QCOMPARE(outcome.result.end, DownloadEnd::TooSlow);
    QVERIFY2(outcome.result.message.contains(QStringLiteral("trop lent")),
             qPrintable(outcome.result.message));
    QCOMPARE(entries(dir.path()), QStringList());
}

void TestFileDownload::cancel_removes_the_partial_file_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("Annuler") << false;
    QTest::newRow("the program quits") << true;
}

void TestFileDownload::cancel_removes_the_partial_file()
{
    QFETCH(bool, destroy);
    LocalHttpServer server;
    // A first chunk at once, then slowly: the temporary file exists and has data when it stops.
    server.serve_trickle(kPath, Trickle{body_of(8 * 262144), 300000, 200, true});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("model.zip"));
    auto download = std::make_unique<FileDownload>();
    QSignalSpy progress(download.get(), &FileDownload::progress);
    QSignalSpy finished(download.get(), &FileDownload::finished);
    QVERIFY(download->start(server.url(kPath), file));
    QVERIFY(progress.wait(10000));
    // The path and the size are read before the stop: afterwards the file is gone, and in one row
    // the object too.
    const QString temporary = download->temporary_path();
    const qint64 written = QFileInfo(temporary).size();
    if (destroy) {
        // Destroying the object has to clean up as cancel() does; no finished signal is checked in
        // this row.
        download.reset();
    } else {
        // No event loop runs between this call and the next check, so the signal has to be sent
        // from inside cancel().
        download->cancel();
        // At once, not after the network side has noticed.
        QCOMPARE(finished.size(), 1);
        const auto result = finished.first().at(0).value<DownloadResult>();
        QCOMPARE(result.end, DownloadEnd::Cancelled);
        QCOMPARE(result.message, QStringLiteral("Téléchargement annulé."));
        QVERIFY(!download->running());
    }
    // The temporary file is hidden and lies in the destination's own folder, so it is on the same
    // file system and a rename can put it in place.
    QVERIFY2(temporary.startsWith(dir.path() + QStringLiteral("/.model.zip.")), qPrintable(temporary));
    // The first 300000 bytes hold one whole chunk of 262144, and that chunk is already in the file
    // on disk, not just in a buffer.
    QVERIFY(written >= 262144);
    QCOMPARE(entries(dir.path()), QStringList());
}

void TestFileDownload::a_full_disk_is_told_data()
{
    QTest::addColumn<bool>("content_length");
    QTest::newRow("length announced") << true;
    QTest::newRow("no length") << false;
}

void TestFileDownload::a_full_disk_is_told()
{
    QFETCH(bool, content_length);
    // The bool becomes 1 or 0 in the name, which gives each row its own folder.
    const QString folder = sandbox_root() + QStringLiteral("/download-disk-%1").arg(content_length);
    QDir(folder).removeRecursively();
    SmallDisk disk(folder, 512 * 1024);
    // Where such a small disk cannot be set up, the test is skipped with the reason and not
    // failed.
    if (!disk.ok()) {
        QSKIP(qPrintable(disk.why_not()));
    }
    // Uses 100 of the 512 KiB, so the body of 2 MiB cannot fit. It also shows at the end that
    // clearing up after the failure spares other files.
    write_file(folder + QStringLiteral("/kept"), QByteArray(100 * 1024, 'k'));
    LocalHttpServer server;
    server.serve(kPath, Response{200, body_of(2 * 1024 * 1024), content_length, -1, false});
    FileDownload download;
    const Outcome outcome = run(download, server.url(kPath), folder + QStringLiteral("/model.zip"));
    QVERIFY(outcome.ended);
    QCOMPARE(outcome.result.end, DownloadEnd::DiskFull);
    QVERIFY2(outcome.result.message.startsWith(QStringLiteral("Disque plein")),
             qPrintable(outcome.result.message));
    verify_french(outcome.result.message);
    QCOMPARE(entries(folder), QStringList{"kept"});
}

void TestFileDownload::abandoned_files_are_removed_at_the_next_start()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // A download a killed program was writing: its lock names a process that is gone.
    const QString dead = folder + QStringLiteral("/.model.zip.Ab12Cd.part");
    write_file(dead, "half");
    // And the lock of one whose file had not been made yet.
    const QString orphan_lock = folder + QStringLiteral("/.other.zip.Qq11Ww.part.lock");
    // A lock file records the process that took it, so a lock left by a dead program needs a real
    // second process that ends while holding it.
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile lock(dead + QStringLiteral(".lock"));
        QLockFile other(orphan_lock);
        ::_exit(lock.tryLock(0) && other.tryLock(0) ? 0 : 1); // without unlocking, as a crash
    }
    QVERIFY(child > 0);
    int status = 0;
    // The child has to be reaped before the clean-up is tried: until then its process id still
    // exists and its locks would look held.
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The child exits with 0 only if it took both locks, so a failure to set up the case shows
    // here and not in the counts below.
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(QFileInfo::exists(dead + QStringLiteral(".lock")));
    QVERIFY(QFileInfo::exists(orphan_lock));
    // One with no lock at all (the lock was lost).
    write_file(folder + QStringLiteral("/.model.zip.Zz99Yy.part"), "half");
    // Files of the user's, or of the program's, that only look alike.
    for (const char* name : {"notes.part", ".config", ".model.zip.part", "model.zip", ".x.ABCDEFG.part"}) {
        // These come close to the pattern of a leading dot, a name, six characters and .part, yet
        // miss it: .x.ABCDEFG.part has seven characters, .model.zip.part lacks them and notes.part
        // has no leading dot.
        write_file(folder + QLatin1Char('/') + QString::fromLatin1(name), "mine");
    }

    // A download running now, in this program: left alone.
    LocalHttpServer server;
    // Four steps of 262144 bytes, 200 ms apart: the first report comes early, and the rest keeps
    // the download alive while the folder is cleaned.
    server.serve_trickle(kPath, Trickle{body_of(4 * 262144), 262144, 200, true});
    FileDownload running;
    QSignalSpy progress(&running, &FileDownload::progress);
    QVERIFY(running.start(server.url(kPath), folder + QStringLiteral("/live.zip")));
    QVERIFY(progress.wait(10000));
    const QString live = running.temporary_path();
    QVERIFY(QFileInfo::exists(live));

    // Counts downloads and not files: Ab12Cd together with its lock, the lone Qq11Ww lock, and
    // Zz99Yy without a lock. Four files go in all.
    QCOMPARE(remove_abandoned_downloads(folder), 3);
    QStringList expected{".config",
                         ".model.zip.part",
                         ".x.ABCDEFG.part",
                         "model.zip",
                         "notes.part",
                         QFileInfo(live).fileName(),
                         QFileInfo(live).fileName() + QStringLiteral(".lock")};
    // Part of the live file's name is not known beforehand, so its place in the list has to be
    // worked out here.
    expected.sort();
    QCOMPARE(entries(folder), expected);
    running.cancel();
    // cancel() has removed the live file and its lock itself, so nothing abandoned is left to
    // count.
    QCOMPARE(remove_abandoned_downloads(folder), 0);
}

void TestFileDownload::allowed_addresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");

    // HTTPS is accepted for a remote host, while plain HTTP is accepted only for this machine
    // itself; a neighbour on the private network does not count as that.
    QTest::newRow("https") << "https://alphacephei.com/vosk/models/vosk-model-small-fr-0.22.zip" << true;
    QTest::newRow("http elsewhere") << "http://alphacephei.com/vosk/models/vosk-model-small-fr-0.22.zip"
                                    << false;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/x.zip" << true;
    QTest::newRow("http localhost") << "http://localhost/x.zip" << true;
    QTest::newRow("http ipv6 loopback") << "http://[::1]/x.zip" << true;
    QTest::newRow("http private address") << "http://192.168.1.2/x.zip" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    // Being on this machine excuses plain HTTP but no other scheme.
    QTest::newRow("ftp") << "ftp://127.0.0.1/x.zip" << false;
    QTest::newRow("https without host") << "https:///x.zip" << false;
}

void TestFileDownload::allowed_addresses()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(download_url_allowed(QUrl(url)), allowed);
    if (!allowed) {
        // Refused before any request, and reported.
        QTemporaryDir dir;
        FileDownload download;
        // A refused address still has to be reported through the finished signal with start()
        // returning true; otherwise run() would come back with ended false.
        const Outcome outcome = run(download, QUrl(url), dir.filePath(QStringLiteral("x.zip")));
        QVERIFY(outcome.ended);
        QCOMPARE(outcome.result.end, DownloadEnd::Refused);
        QVERIFY2(outcome.result.message.contains(QStringLiteral("HTTPS")),
                 qPrintable(outcome.result.message));
        QCOMPARE(entries(dir.path()), QStringList());
    }
}

void TestFileDownload::redirects_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<QString>("last_target"); // where the last hop points; empty: the file
    QTest::addColumn<DownloadEnd>("end");

    QTest::newRow("one 302") << 1 << false << "" << DownloadEnd::Done;
    // The longest chain allowed: /hop0 and the five targets it leads to make six requests.
    QTest::newRow("five, relative") << 5 << true << "" << DownloadEnd::Done;
    // The sixth request reaches /hop5, whose answer would be a sixth redirect, one more than
    // allowed.
    QTest::newRow("six") << 6 << false << "" << DownloadEnd::TooManyHops;
    QTest::newRow("a loop") << 1 << false << "loop" << DownloadEnd::TooManyHops;
    QTest::newRow("to plain http elsewhere")
        << 1 << false << "http://192.0.2.7/x.zip" << DownloadEnd::Refused;
    QTest::newRow("to a file") << 1 << false << "file:///etc/passwd" << DownloadEnd::Refused;
}

void TestFileDownload::redirects()
{
    QFETCH(int, hops);
    QFETCH(bool, relative);
    QFETCH(QString, last_target);
    QFETCH(DownloadEnd, end);

    LocalHttpServer server;
    const QByteArray body = body_of(300000);
    server.serve("/file.zip", Response{200, body, true, -1, false});
    // Builds the chain. With two hops, /hop0 answers 302 to /hop1 and /hop1 answers 301 to
    // /file.zip, so both status codes are met in longer chains. Only the last hop can be bent to
    // another target.
    for (int i = 0; i < hops; ++i) {
        const QByteArray from = "/hop" + QByteArray::number(i);
        QByteArray to = i + 1 < hops ? "/hop" + QByteArray::number(i + 1) : QByteArray("/file.zip");
        if (i + 1 == hops && last_target == QLatin1String("loop")) {
            // The row has a single hop, so /hop0 points to itself and only the limit on redirects
            // ends the download.
            to = "/hop0";
        } else if (i + 1 == hops && !last_target.isEmpty()) {
            to = last_target.toUtf8();
        }
        // A target on the local server becomes a full address unless the row asks for relative
        // ones. One that does not start with a slash is a full address already and is sent
        // unchanged.
        if (!relative || !to.startsWith('/')) {
            to = to.startsWith('/') ? server.url(to).toEncoded() : to;
        }
        server.serve_redirect(from, i % 2 ? 301 : 302, to);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file.zip"));
    FileDownload download;
    const Outcome outcome = run(download, server.url("/hop0"), file);
    QVERIFY(outcome.ended);
    QCOMPARE(outcome.result.end, end);
    if (end == DownloadEnd::Done) {
        QCOMPARE(read_file(file), body);
        // One request for each redirect and one for the file itself, so no address was asked for
        // twice.
        QCOMPARE(server.requests().size(), hops + 1);
    } else {
        verify_french(outcome.result.message);
        QCOMPARE(entries(dir.path()), QStringList());
        // Never more than the limit's requests, and never one to the refused address.
        QVERIFY(server.requests().size() <= 6);
    }
    // Never from HTTPS down to HTTP, whatever the host.
    QVERIFY(!download_redirect_refusal(QUrl(QStringLiteral("https://a.example/x")),
                                       QUrl(QStringLiteral("http://127.0.0.1/x")))
                 .isEmpty());
    // An empty reason means that the redirect may be followed: a change of host is fine as long as
    // both ends use HTTPS. The loopback address refused above would be allowed as a starting
    // address, but not as the target of an HTTPS one.
    QCOMPARE(download_redirect_refusal(QUrl(QStringLiteral("https://a.example/x")),
                                       QUrl(QStringLiteral("https://b.example/y"))),
             QString());
}

// The core application supplies the event loop that the signal spies wait in, without a display.
QTEST_GUILESS_MAIN(TestFileDownload)
#include "tst_file_download.moc"
