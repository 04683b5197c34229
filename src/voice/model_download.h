// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;

namespace orvela {

// Streams one file over HTTP(S) to disk in MODEL_DOWNLOAD_CHUNK_BYTES chunks. HTTPS with the
// platform's certificate checks; plain HTTP only to this machine (127.0.0.1, ::1, localhost).
class ModelDownload : public QObject {
    Q_OBJECT

public:
    explicit ModelDownload(QObject* parent = nullptr);
    ~ModelDownload() override;

    // 90 s without a byte while connecting or reading ends the download.
    void set_transfer_timeout_ms(int ms) { m_timeout_ms = ms; }

    // Starts the request; the file is created or emptied first. finished() always follows,
    // also when starting fails.
    void start(const QUrl& url, const QString& file_path);
    void abort();
    bool running() const { return m_reply != nullptr; }

signals:
    // After every chunk written; total is -1 when the server announced no length.
    void progress(qint64 received, qint64 total);
    // error is a French sentence when ok is false.
    void finished(bool ok, const QString& error);

private:
    void write_available(bool all);
    void on_finished();
    void finish(bool ok, const QString& error);

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    QFile m_file;
    qint64 m_received = 0;
    qint64 m_total = -1;
    int m_timeout_ms = 90000;
    QString m_write_error;
    bool m_aborted = false;
};

inline constexpr qint64 MODEL_DOWNLOAD_CHUNK_BYTES = 262144;
extern const QByteArray MODEL_DOWNLOAD_USER_AGENT;

// True for https addresses, and for http ones that stay on this machine.
bool model_download_url_allowed(const QUrl& url);

} // namespace orvela
