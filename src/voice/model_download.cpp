// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice/model_download.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace orvela {

// Fetches one file over the network straight to disk and reports the outcome as a success flag
// with a message. start() checks the address, opens the file and sends the request; arriving data
// goes through write_available() in fixed blocks, then on_finished() writes the rest, picks the
// error and hands over to finish(). The reply pointer doubles as the running state. The work is
// driven by signals, so the thread needs an event loop.
const QByteArray MODEL_DOWNLOAD_USER_AGENT = QByteArrayLiteral("OrvelaVideoRozir/1.0");

bool model_download_url_allowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return !url.host().isEmpty();
    }
    if (scheme != QLatin1String("http")) {
        return false;
    }
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

ModelDownload::ModelDownload(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

ModelDownload::~ModelDownload()
{
    if (m_reply) {
        // abort() emits finished() at once; with the connections still in place, on_finished()
        // would run in the middle of destruction.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void ModelDownload::start(const QUrl& url, const QString& file_path)
{
    // Clears what an earlier attempt left, so one object can serve several downloads; the time-out
    // setting is kept.
    m_received = 0;
    m_total = -1;
    m_write_error.clear();
    m_aborted = false;
    if (!model_download_url_allowed(url)) {
        // Queued so that callers always see finished() after start() returned.
        QTimer::singleShot(0, this, [this, url] {
            finish(false, QStringLiteral("Adresse refusée (HTTPS exigé) : %1").arg(url.toDisplayString()));
        });
        return;
    }
    m_file.setFileName(file_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString error =
            QStringLiteral("Impossible d'écrire « %1 » : %2").arg(file_path, m_file.errorString());
        QTimer::singleShot(0, this, [this, error] { finish(false, error); });
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, MODEL_DOWNLOAD_USER_AGENT);
    request.setTransferTimeout(m_timeout_ms);
    // Redirects are followed, never from HTTPS down to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_total = length.isValid() ? length.toLongLong() : -1;
    });
    connect(m_reply, &QNetworkReply::readyRead, this, [this] { write_available(false); });
    connect(m_reply, &QNetworkReply::finished, this, &ModelDownload::on_finished);
}

void ModelDownload::abort()
{
    if (m_reply) {
        m_aborted = true;
        m_reply->abort();
    }
}

void ModelDownload::write_available(bool all)
{
    if (!m_reply || !m_write_error.isEmpty()) {
        return;
    }
    // Error pages are not written: their body is not the archive.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300) {
        return;
    }
    // Less than a full block waits in the reply. With a body of 600,000 bytes, two blocks of
    // 262,144 leave 75,712 for the call with all set.
    while (m_reply->bytesAvailable() >= MODEL_DOWNLOAD_CHUNK_BYTES ||
           (all && m_reply->bytesAvailable() > 0)) {
        const QByteArray chunk = m_reply->read(MODEL_DOWNLOAD_CHUNK_BYTES);
        if (m_file.write(chunk) != chunk.size()) {
            m_write_error = QStringLiteral("Impossible d'écrire « %1 » : %2")
                                .arg(m_file.fileName(), m_file.errorString());
            m_reply->abort();
            // When the reply was still active, abort() has already run on_finished() and m_reply
            // is null, so the loop must not go round again.
            return;
        }
        m_received += chunk.size();
        emit progress(m_received, m_total);
    }
}

void ModelDownload::on_finished()
{
    if (!m_reply) {
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError network_error = m_reply->error();
    if (network_error == QNetworkReply::NoError) {
        write_available(true);
    }
    QString error;
    // The order of these tests matters: a failed write and abort() both cancel the reply, so their
    // own causes are read before the cancelled state, which otherwise stands for a time-out.
    if (!m_write_error.isEmpty()) {
        error = m_write_error;
    } else if (m_aborted) {
        error = QStringLiteral("Téléchargement annulé.");
    } else if (status >= 300) {
        const QString reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        error = QStringLiteral("Le serveur a répondu %1 %2.").arg(status).arg(reason).trimmed();
    } else if (network_error == QNetworkReply::OperationCanceledError) {
        // The transfer time-out aborts the reply this way.
        error =
            QStringLiteral("Délai dépassé : aucune donnée reçue pendant %1 s.").arg(m_timeout_ms / 1000.0);
    } else if (network_error != QNetworkReply::NoError) {
        error = QStringLiteral("Erreur réseau : %1").arg(m_reply->errorString());
    } else if (m_total >= 0 && m_received != m_total) {
        error =
            QStringLiteral("Téléchargement incomplet : %1 octets reçus sur %2.").arg(m_received).arg(m_total);
    } else if (!m_file.flush()) {
        // A full disk may show only when buffered bytes are pushed out, so the flush is part of
        // success.
        error =
            QStringLiteral("Impossible d'écrire « %1 » : %2").arg(m_file.fileName(), m_file.errorString());
    }
    finish(error.isEmpty(), error);
}

void ModelDownload::finish(bool ok, const QString& error)
{
    if (m_reply) {
        // deleteLater() because this can run inside a signal of the reply. The pointer is cleared
        // before finished() goes out, so running() is already false for its receivers.
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_file.close();
    emit finished(ok, error);
}

} // namespace orvela
