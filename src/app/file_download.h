// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QLockFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;
class QTimer;

namespace orvela {

// How a download ended.
enum class DownloadEnd {
    Done,
    Cancelled,     // cancel() was called
    Refused,       // an address (the first, or one redirected to) that is not allowed
    TooManyHops,   // more redirects than the limit
    NoNetwork,     // the server cannot be reached
    ServerError,   // an HTTP status of 300 and above that is not a redirect
    SecureFailed,  // the TLS handshake or the certificate
    Cut,           // the connection ended before the announced length
    TooBig,        // announced or received past the limit
    TooSlow,       // too little received for too long, or the whole time limit reached
    DiskFull,      // no room left in the destination's folder
    WriteFailed,   // any other failure to write there
    ContentRefused // the content check said no
};

struct DownloadResult {
    DownloadEnd end = DownloadEnd::Done;
    bool ok() const { return end == DownloadEnd::Done; }
    // A French sentence that names the cause; empty when ok.
    QString message;
    int http_status = 0;
    qint64 received = 0;
};

struct DownloadLimits {
    int max_redirects = 5;
    // Largest body accepted: a longer announced length is refused before any byte is written,
    // and with no length announced the download stops past it.
    qint64 max_bytes = qint64(100) * 1024 * 1024;
    // Fewer than min_progress_bytes received in any stall_ms ends the download as too slow:
    // a server that has stopped, or one that sends a byte now and then.
    int stall_ms = 90000;
    qint64 min_progress_bytes = 16 * 1024;
    // The whole transfer, connection included.
    int total_ms = 30 * 60 * 1000;
    // 0 or less for either time: no such limit.
};

// One file fetched over HTTP(S) into the destination path, streamed to disk in
// FILE_DOWNLOAD_CHUNK_BYTES chunks (the network side holds at most a few chunks in memory).
// Bytes go to a hidden temporary file in the destination's folder, named by
// download_temporary_pattern(), that becomes the destination only once the body is complete and
// the content check (when one is set) accepts it: a failed, cancelled or refused download
// leaves the folder as it was. The temporary file is removed on every failure, when the object
// is destroyed, and by remove_abandoned_downloads() after a crash.
// HTTPS with the platform's certificate checks; plain HTTP only to this machine.
// Redirects are followed up to the limit, each target checked by download_redirect_refusal().
class FileDownload : public QObject {
    Q_OBJECT

public:
    explicit FileDownload(QObject* parent = nullptr);
    // A running download is stopped and its temporary file removed; finished() is not emitted.
    ~FileDownload() override;

    void set_limits(const DownloadLimits& limits) { m_limits = limits; }
    const DownloadLimits& limits() const { return m_limits; }
    // Sent as the User-Agent header.
    void set_user_agent(const QByteArray& agent) { m_user_agent = agent; }
    // Runs on the complete temporary file before it takes the destination's name; a non-empty
    // French sentence refuses the content (DownloadEnd::ContentRefused) and removes the file.
    void set_content_check(std::function<QString(const QString& path)> check) { m_check = std::move(check); }

    // Starts the request unless one is running (then false). finished() always follows a
    // start that returned true, also when the address is refused, after start() has returned.
    bool start(const QUrl& url, const QString& destination);
    // Stops at once; finished() follows with DownloadEnd::Cancelled. Nothing when idle.
    void cancel();
    bool running() const { return m_running; }
    // The temporary file being written while running; empty otherwise.
    QString temporary_path() const;

signals:
    // After every chunk written; total is -1 when the server announced no length.
    void progress(qint64 received, qint64 total);
    void finished(const orvela::DownloadResult& result);

private:
    void on_meta_data();
    void send(const QUrl& url);
    void follow_redirect(const QUrl& target);
    void write_available(bool all);
    void on_reply_finished();
    void on_stall_check();
    void fail(DownloadEnd end, const QString& message);
    void finish(DownloadResult result);
    void release(bool keep_file);

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QTemporaryFile> m_file;
    QByteArray m_pending; // received, not written yet: less than a chunk between two reads
    std::unique_ptr<QLockFile> m_lock;
    QTimer* m_stall_timer;
    QTimer* m_total_timer;
    DownloadLimits m_limits;
    QByteArray m_user_agent;
    std::function<QString(const QString&)> m_check;
    QUrl m_url;
    QString m_destination;
    qint64 m_received = 0;
    qint64 m_received_at_check = 0;
    qint64 m_total = -1;
    int m_hops = 0;
    bool m_running = false;
    // The first failure seen; the reply's own end then only closes the download.
    std::unique_ptr<DownloadResult> m_failure;
};

inline constexpr qint64 FILE_DOWNLOAD_CHUNK_BYTES = 262144;

// True for https addresses with a host, and for http ones that stay on this machine.
bool download_url_allowed(const QUrl& url);

// The empty text when a redirect from `from` to `to` may be followed, else the French reason:
// never from HTTPS down to HTTP, never to an address download_url_allowed() refuses.
QString download_redirect_refusal(const QUrl& from, const QUrl& to);

// The temporary file name pattern used beside destination (QTemporaryFile's XXXXXX form).
QString download_temporary_pattern(const QString& destination);

// Removes the temporary files of downloads that no running program is writing any more (a
// crash, a kill) from folder. Returns how many were removed. Never throws.
int remove_abandoned_downloads(const QString& folder);

// A byte count as the messages show it: "512 octets", "3,2 Mo", "1,5 Go".
QString download_size_text(qint64 bytes);

} // namespace orvela

Q_DECLARE_METATYPE(orvela::DownloadResult)
