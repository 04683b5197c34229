// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/local_http_server.h"
#include "voice/model_download.h"

using namespace orvela;
using namespace orvela::test;
using Response = LocalHttpServer::Response;

// Makes the server's response usable as a table column, which downloads() then reads with QFETCH.
Q_DECLARE_METATYPE(LocalHttpServer::Response)

namespace {

// The pattern repeats every 251 bytes, which does not divide the chunk size of 262144. Chunks
// therefore start differently, the first with 0 and the second with 246, so a chunk lost, doubled
// or swapped changes the content.
QByteArray body_of(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        bytes[i] = char((i * 7919) % 251);
    }
    return bytes;
}

// What one download reported. ok stays false unless finished() says otherwise, so a run that never
// ends counts as failed.
struct Outcome {
    bool ok = false;
    QString error;
    QList<QPair<qint64, qint64>> progress;
};

// Runs one download to its end and blocks meanwhile. Pass a fresh ModelDownload each time: the
// progress lambda stays connected to it and refers to the outcome of this call.
Outcome run(ModelDownload& download, const QUrl& url, const QString& file)
{
    Outcome outcome;
    QObject::connect(&download, &ModelDownload::progress, &download,
                     [&](qint64 received, qint64 total) { outcome.progress << qMakePair(received, total); });
    // The spy must exist before start(), or an early signal would be missed.
    QSignalSpy finished(&download, &ModelDownload::finished);
    download.start(url, file);
    // wait() only counts signals that arrive after it is entered. finished() must therefore come
    // from the event loop, even for an address refused at once, and not from within start().
    if (!finished.wait(20000)) {
        outcome.error = QStringLiteral("no finished() within 20 s");
        return outcome;
    }
    outcome.ok = finished.first().at(0).toBool();
    outcome.error = finished.first().at(1).toString();
    return outcome;
}

} // namespace

// The tests share no members; each makes its own download and temporary folder, and its own server
// where one is needed.
class TestModelDownload : public QObject {
    Q_OBJECT

private slots:
    void downloads_data();
    void downloads();
    void times_out_when_the_server_says_nothing();
    void allowed_addresses_data();
    void allowed_addresses();
};

void TestModelDownload::downloads_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error_part");

    // Three full chunks and a rest of 1000 bytes, 787,432 in all, so both kinds of progress report
    // occur.
    const QByteArray big = body_of(3 * 262144 + 1000);
    QTest::newRow("with Content-Length") << Response{200, big, true, -1, false} << true << "";
    QTest::newRow("without Content-Length") << Response{200, big, false, -1, false} << true << "";
    // The body ends exactly on a chunk border: two reports are expected, with no empty third one.
    QTest::newRow("exact chunks") << Response{200, body_of(2 * 262144), true, -1, false} << true << "";
    // Nothing to receive is still a success, with no progress report at all.
    QTest::newRow("empty body") << Response{200, QByteArray(), true, -1, false} << true << "";
    QTest::newRow("404") << Response{404, "<html>Not Found</html>", true, -1, false} << false << "404";
    QTest::newRow("500") << Response{500, "boom", true, -1, false} << false << "500";
    // The connection ends 5 bytes into the second chunk. The error column is empty because the
    // wording is left open; downloads() then asks only for a message of more than 10 characters.
    QTest::newRow("cut body") << Response{200, big, true, 262144 + 5, false} << false << "";
    QTest::newRow("cut in the first chunk") << Response{200, big, true, 1000, false} << false << "";
}

void TestModelDownload::downloads()
{
    QFETCH(Response, response);
    QFETCH(bool, ok);
    QFETCH(QString, error_part);

    LocalHttpServer server;
    server.serve("/vosk/models/vosk-model-small-fr-0.22.zip", response);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vosk-model-small-fr-0.22.zip"));
    // Left over from an earlier attempt: emptied first.
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // These 1,310,720 bytes are more than the largest body served, so old content that was not
    // cleared would show as a tail of "x".
    old.write(QByteArray(5 * 262144, 'x'));
    old.close();

    ModelDownload download;
    const Outcome outcome = run(download, server.url("/vosk/models/vosk-model-small-fr-0.22.zip"), file);
    QCOMPARE(outcome.ok, ok);
    QVERIFY2(outcome.error.contains(error_part), qPrintable(outcome.error));
    QVERIFY(!download.running());

    // Without this check the loop below would pass even if no request had reached the server.
    QVERIFY(!server.requests().isEmpty());
    for (const auto& request : server.requests()) {
        QCOMPARE(request.headers.value("user-agent"), QByteArray("OrvelaVideoRozir/1.0"));
    }

    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    if (ok) {
        QCOMPARE(content, response.body);
        // One report per chunk of 262144 bytes and one for the rest, each with the total
        // announced (or -1).
        const qint64 total = response.content_length ? response.body.size() : -1;
        QList<QPair<qint64, qint64>> expected;
        // For 787,432 bytes this gives 262144, 524288, 786432 and 787432. An empty body never
        // enters the loop.
        for (qint64 done = 0; done < response.body.size();) {
            done = qMin(done + 262144, qint64(response.body.size()));
            expected << qMakePair(done, total);
        }
        QCOMPARE(outcome.progress, expected);
    } else {
        QVERIFY(outcome.error.size() > 10);
        // A broken transfer may leave the part already received in the file, so the caller has to
        // go by ok and not by the file's existence.
        QVERIFY(content.size() < response.body.size() || response.status != 200);
        if (response.status != 200) {
            // An error page is not the archive.
            QCOMPARE(content, QByteArray());
        }
    }
}

void TestModelDownload::times_out_when_the_server_says_nothing()
{
    LocalHttpServer server;
    server.serve("/slow.zip", Response{200, "x", true, -1, true});
    QTemporaryDir dir;
    ModelDownload download;
    // Far below the 20 seconds run() waits, so it is the download's own limit that ends the
    // attempt.
    download.set_transfer_timeout_ms(400);
    const Outcome outcome = run(download, server.url("/slow.zip"), dir.filePath(QStringLiteral("slow.zip")));
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.error.contains(QStringLiteral("Délai")), qPrintable(outcome.error));
}

void TestModelDownload::allowed_addresses_data()
{
    // HTTPS is accepted for any host named here, plain HTTP only for this machine, which the local
    // test server relies on.
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("https") << "https://alphacephei.com/vosk/models/vosk-model-small-fr-0.22.zip" << true;
    QTest::newRow("http elsewhere") << "http://alphacephei.com/vosk/models/vosk-model-small-fr-0.22.zip"
                                    << false;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/x.zip" << true;
    QTest::newRow("http localhost") << "http://localhost/x.zip" << true;
    QTest::newRow("http ipv6 loopback") << "http://[::1]/x.zip" << true;
    QTest::newRow("http private address") << "http://192.168.1.2/x.zip" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    // The exception for loopback addresses covers HTTP alone; another scheme is refused even
    // there.
    QTest::newRow("ftp") << "ftp://127.0.0.1/x.zip" << false;
    QTest::newRow("https without host") << "https:///x.zip" << false;
}

void TestModelDownload::allowed_addresses()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(model_download_url_allowed(QUrl(url)), allowed);
    if (!allowed) {
        // Refused before any request, and reported.
        QTemporaryDir dir;
        ModelDownload download;
        const Outcome outcome = run(download, QUrl(url), dir.filePath(QStringLiteral("x.zip")));
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.error.contains(QStringLiteral("HTTPS")), qPrintable(outcome.error));
        // The address has to be judged before the target file is opened, or a refused download
        // would leave an empty file behind.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.zip"))));
    }
}

QTEST_GUILESS_MAIN(TestModelDownload)
#include "tst_model_download.moc"
