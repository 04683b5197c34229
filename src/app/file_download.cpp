// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/file_download.h"

#include "app/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTimer>

namespace orvela {

namespace {

// Fetches one file into a hidden temporary beside its destination and puts it in place once its
// length and the caller's check agree. start() opens the temporary and its lock, then send()
// issues the request; the reply's signals drive on_meta_data(), write_available() and
// on_reply_finished(), which may go round again through follow_redirect(). Success and failure
// both end in finish(), which frees everything through release() before emitting finished(). Since
// fail() drops the reply and the file at once, code that runs after a possible failure has to
// return or test m_reply or m_failure first.
const QLatin1String kPartSuffix(".part");
// Added to the temporary's full name. start() and remove_abandoned_downloads() have to agree on
// it, or running downloads would look abandoned.
const QLatin1String kLockSuffix(".lock");

// A lock older than this is stale even when it cannot be read (longer than any download lasts).
constexpr int kLockStaleMs = 6 * 3600 * 1000;

// The network side keeps this much unread at most; past it, it stops reading the socket.
constexpr qint64 kReadBufferBytes = 4 * FILE_DOWNLOAD_CHUNK_BYTES;

QString host_of(const QUrl& url)
{
    // An address without a host is shown whole, so that the message still names something.
    return url.host().isEmpty() ? url.toDisplayString() : url.host();
}

// The French words for the statuses a download server gives most.
QString status_words(int status)
{
    // Each text begins with its own space, as callers put it straight after the number: "404
    // (fichier introuvable)". An unlisted status adds nothing.
    switch (status) {
    case 401:
    case 403:
        return QStringLiteral(" (accès refusé)");
    case 404:
    case 410:
        return QStringLiteral(" (fichier introuvable)");
    case 429:
        return QStringLiteral(" (trop de demandes, réessaie plus tard)");
    case 500:
        return QStringLiteral(" (erreur interne du serveur)");
    case 502:
    case 503:
    case 504:
        return QStringLiteral(" (serveur indisponible, réessaie plus tard)");
    default:
        return QString();
    }
}

bool no_room_left(const QString& folder, qint64 needed)
{
    // A volume that cannot be read, or whose free space is unknown (negative), counts as having
    // room: the write itself will then tell. Exactly the needed size is enough.
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < needed;
}

} // namespace

bool download_url_allowed(const QUrl& url)
{
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        // HTTPS is accepted for any host, as long as there is one.
        return !url.host().isEmpty();
    }
    if (scheme != QLatin1String("http")) {
        return false;
    }
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QString download_redirect_refusal(const QUrl& from, const QUrl& to)
{
    if (from.scheme().toLower() == QLatin1String("https") &&
        to.scheme().toLower() != QLatin1String("https")) {
        return QStringLiteral("Redirection refusée : le serveur renvoie d'une adresse sécurisée (HTTPS) "
                              "vers une adresse qui ne l'est pas (%1).")
            .arg(to.toDisplayString());
    }
    if (!download_url_allowed(to)) {
        return QStringLiteral("Redirection refusée vers « %1 » (HTTPS exigé).").arg(to.toDisplayString());
    }
    return QString();
}

QString download_temporary_pattern(const QString& destination)
{
    const QFileInfo info(destination);
    // For "/data/a.zip" this gives "/data/.a.zip.XXXXXX.part", where QTemporaryFile fills in the
    // six X. Being in the destination's folder lets the last step be a plain rename.
    // remove_abandoned_downloads() recognises this shape, so the two change together.
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".XXXXXX") + kPartSuffix);
}

int remove_abandoned_downloads(const QString& folder)
{
    // Stricter than the wildcards below: ".a.zip.k3XwPb.part" matches, while ".notes.part" lacks
    // the six-character piece and is left alone.
    static const QRegularExpression part(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}\\.part$"));
    const QDir dir(folder);
    QSet<QString> parts;
    // Hidden is needed because the names begin with a dot. Lock files are listed as well, to find
    // those whose download is already gone.
    const QStringList names = dir.entryList({QStringLiteral(".*.part"), QStringLiteral(".*.part.lock")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (QString name : names) {
        if (name.endsWith(kLockSuffix)) {
            // A download and its lock come down to the same name, and the set keeps it once.
            name.chop(kLockSuffix.size());
        }
        if (part.match(name).hasMatch()) {
            parts.insert(name);
        }
    }
    int removed = 0;
    for (const QString& name : std::as_const(parts)) {
        const QString path = dir.filePath(name);
        // Held by a running download, in this program or another one: left alone. The lock of
        // a program that died is stale and taken over.
        QLockFile lock(path + kLockSuffix);
        lock.setStaleLockTime(kLockStaleMs);
        if (!lock.tryLock(0)) {
            continue;
        }
        // When only the lock was left there is nothing to delete, but it still counts as one
        // removed download.
        if (!QFileInfo::exists(path) || QFile::remove(path)) {
            ++removed;
        }
        // Unlocking also deletes the lock file.
        lock.unlock();
    }
    return removed;
}

QString download_size_text(qint64 bytes)
{
    const QLocale french(QLocale::French, QLocale::France);
    // Kilobytes are cut to a whole number, larger units keep one decimal with a French comma: 1536
    // bytes give "1 Ko", 1572864 give "1,5 Mo".
    if (bytes < 1024) {
        return QStringLiteral("%1 octets").arg(bytes);
    }
    if (bytes < 1024 * 1024) {
        return QStringLiteral("%1 Ko").arg(bytes / 1024);
    }
    if (bytes < qint64(1024) * 1024 * 1024) {
        return QStringLiteral("%1 Mo").arg(french.toString(bytes / 1048576.0, 'f', 1));
    }
    return QStringLiteral("%1 Go").arg(french.toString(bytes / 1073741824.0, 'f', 1));
}

FileDownload::FileDownload(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_stall_timer(new QTimer(this)),
      m_total_timer(new QTimer(this))
{
    // This timer fires once for the whole download; the stall timer repeats, one check per period.
    m_total_timer->setSingleShot(true);
    connect(m_stall_timer, &QTimer::timeout, this, &FileDownload::on_stall_check);
    connect(m_total_timer, &QTimer::timeout, this, [this] {
        fail(DownloadEnd::TooSlow, QStringLiteral("Téléchargement trop lent : il n'a pas fini en %1 min.")
                                       .arg(m_limits.total_ms / 60000.0, 0, 'g', 3));
    });
}

FileDownload::~FileDownload()
{
    // Read before release(), which clears m_reply. The destructor frees everything without
    // emitting finished().
    const bool in_flight = m_reply != nullptr;
    release(false);
    if (in_flight) {
        // Destroyed from inside one of the reply's own signals, the reply must outlive this
        // call: its manager, which owns it, goes once the event loop is back.
        m_network->setParent(nullptr);
        m_network->deleteLater();
    }
}

QString FileDownload::temporary_path() const
{
    return m_file ? m_file->fileName() : QString();
}

bool FileDownload::start(const QUrl& url, const QString& destination)
{
    // False means only that a download is already running. A refused address or an unusable folder
    // still answers true, and the reason comes with finished().
    if (m_running) {
        return false;
    }
    // Set before the first possible failure, since fail() does nothing while m_running is false.
    m_running = true;
    m_pending.clear();
    m_url = url;
    m_destination = destination;
    m_received = 0;
    m_received_at_check = 0;
    m_total = -1;
    m_hops = 0;
    // Cleared here and not in release(), so that handlers still on the stack after a failure can
    // see it and stop.
    m_failure.reset();

    const auto fail_soon = [this](DownloadEnd end, const QString& message) {
        // Queued so that callers always see finished() after start() returned.
        QTimer::singleShot(0, this, [this, end, message] { fail(end, message); });
        return true;
    };
    if (!download_url_allowed(url)) {
        return fail_soon(DownloadEnd::Refused,
                         QStringLiteral("Adresse refusée (HTTPS exigé) : %1").arg(url.toDisplayString()));
    }
    const QString folder = QFileInfo(destination).absolutePath();
    m_file = std::make_unique<QTemporaryFile>(download_temporary_pattern(destination));
    if (!m_file->open()) {
        // Asks whether a single byte is free, to tell a full disk from a folder that cannot be
        // written to.
        const bool full = no_room_left(folder, 1);
        qCWarning(lc_app).noquote() << "Téléchargement : fichier temporaire impossible dans" << folder << ":"
                                    << m_file->errorString();
        m_file.reset();
        return fail_soon(full ? DownloadEnd::DiskFull : DownloadEnd::WriteFailed,
                         full ? QStringLiteral("Disque plein : plus de place dans « %1 ».").arg(folder)
                              : QStringLiteral("Impossible d'écrire dans le dossier « %1 ».").arg(folder));
    }
    // Named after the file actually created, so this comes after open(). While it is held,
    // remove_abandoned_downloads() leaves the temporary alone.
    m_lock = std::make_unique<QLockFile>(m_file->fileName() + kLockSuffix);
    m_lock->setStaleLockTime(kLockStaleMs);
    m_lock->tryLock(0);

    send(url);
    // A limit of zero or less turns its timer off. Neither timer is restarted by a redirect, so
    // the total time covers all the hops together.
    if (m_limits.stall_ms > 0) {
        m_stall_timer->start(m_limits.stall_ms);
    }
    if (m_limits.total_ms > 0) {
        m_total_timer->start(m_limits.total_ms);
    }
    return true;
}

void FileDownload::cancel()
{
    if (m_running) {
        // finished() is emitted before this call returns, unlike the failures of start(), which
        // are queued.
        fail(DownloadEnd::Cancelled, QStringLiteral("Téléchargement annulé."));
    }
}

void FileDownload::on_meta_data()
{
    if (!m_reply) {
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        return; // a redirect: followed once it has ended
    }
    if (status >= 400) {
        // An error page is not the file: not one byte of it is written.
        fail(DownloadEnd::ServerError,
             QStringLiteral("Le serveur a répondu par l'erreur %1%2.").arg(status).arg(status_words(status)));
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // -1 stands for a length the server did not give; the end of the transfer is then judged by
    // the network error alone.
    m_total = length.isValid() ? length.toLongLong() : -1;
    if (m_total > m_limits.max_bytes) {
        fail(DownloadEnd::TooBig,
             QStringLiteral("Fichier trop gros : le serveur annonce %1, %2 au plus sont "
                            "attendus. Rien n'a été téléchargé.")
                 .arg(download_size_text(m_total), download_size_text(m_limits.max_bytes)));
        return;
    }
    // Checked as soon as the length is known, rather than after filling the disk.
    if (m_total > 0 && no_room_left(QFileInfo(m_destination).absolutePath(), m_total)) {
        fail(DownloadEnd::DiskFull,
             QStringLiteral("Disque plein : il faut %1 libres dans « %2 ».")
                 .arg(download_size_text(m_total), QFileInfo(m_destination).absolutePath()));
    }
}

void FileDownload::send(const QUrl& url)
{
    QNetworkRequest request(url);
    if (!m_user_agent.isEmpty()) {
        request.setHeader(QNetworkRequest::UserAgentHeader, m_user_agent);
    }
    // Redirects are followed here, one request per hop (follow_redirect), each target checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_network->get(request);
    // Once this much is waiting unread the reply stops taking more from the network, which bounds
    // its memory.
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &FileDownload::on_meta_data);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] { write_available(false); });
    connect(m_reply, &QNetworkReply::finished, this, &FileDownload::on_reply_finished);
}

void FileDownload::follow_redirect(const QUrl& target)
{
    ++m_hops;
    // Counted before the test: with max_redirects at 5, the fifth redirect is followed and the
    // sixth ends the download.
    if (m_hops > m_limits.max_redirects) {
        fail(DownloadEnd::TooManyHops,
             QStringLiteral("Trop de redirections (plus de %1) : téléchargement arrêté.")
                 .arg(m_limits.max_redirects));
        return;
    }
    const QUrl to = m_url.resolved(target);
    const QString refusal = download_redirect_refusal(m_url, to);
    if (!refusal.isEmpty()) {
        fail(DownloadEnd::Refused, refusal);
        return;
    }
    QNetworkReply* old = m_reply;
    m_reply = nullptr;
    // Disconnected so that nothing more from the old reply is taken for the new one. It is deleted
    // later because this runs inside its own finished() signal.
    old->disconnect(this);
    old->deleteLater();
    // The next hop is resolved and checked against this address, not the first one.
    m_url = to;
    send(to);
}

void FileDownload::write_available(bool all)
{
    if (!m_reply || m_failure) {
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body of a redirect or an error is not part of the file.
    if (status >= 300) {
        return;
    }
    // An announced length is the tighter bound; on_meta_data() has already refused one above
    // max_bytes.
    const qint64 limit = m_total >= 0 ? m_total : m_limits.max_bytes;
    // Everything that arrived is taken from the reply at once, so the network side never waits
    // on us; it is written a whole chunk at a time (the rest at the end), which bounds memory
    // to a chunk and the network buffer.
    m_pending += m_reply->readAll();
    // Waiting bytes are counted with the written ones, so the excess is caught before it reaches
    // the disk. With 1000 announced, 900 written and 101 waiting, the download stops at 900.
    if (m_received + m_pending.size() > limit) {
        fail(DownloadEnd::TooBig,
             QStringLiteral("Fichier trop gros : plus de %1 reçus sans fin annoncée, téléchargement arrêté.")
                 .arg(download_size_text(limit)));
        return;
    }
    // With two and a half chunks waiting, a normal call writes two and keeps the half; the last
    // call, with all set, writes it too.
    while (m_pending.size() >= FILE_DOWNLOAD_CHUNK_BYTES || (all && !m_pending.isEmpty())) {
        const QByteArray chunk = m_pending.left(FILE_DOWNLOAD_CHUNK_BYTES);
        m_pending.remove(0, chunk.size());
        if (m_file->write(chunk) != chunk.size()) {
            // The folder and the file's error are read before fail(), which destroys m_file.
            const QString folder = QFileInfo(m_destination).absolutePath();
            qCWarning(lc_app).noquote() << "Téléchargement : écriture impossible dans" << m_file->fileName()
                                        << ":" << m_file->errorString();
            if (m_file->error() == QFileDevice::ResourceError ||
                no_room_left(folder, FILE_DOWNLOAD_CHUNK_BYTES)) {
                fail(DownloadEnd::DiskFull,
                     QStringLiteral("Disque plein : plus de place dans « %1 » après %2.")
                         .arg(folder, download_size_text(m_received)));
            } else {
                fail(DownloadEnd::WriteFailed,
                     QStringLiteral("Impossible d'écrire dans le dossier « %1 ».").arg(folder));
            }
            return;
        }
        m_received += chunk.size();
        // A slot may call cancel() here: release() then empties m_pending, which ends the loop
        // before m_file is used again.
        emit progress(m_received, m_total);
    }
}

void FileDownload::on_stall_check()
{
    if (!m_reply || m_failure) {
        return;
    }
    // Bytes still in the network buffer count: they have arrived.
    const qint64 arrived = m_received + m_pending.size() + m_reply->bytesAvailable();
    // Compared with the previous check, not with the start: with 100000 bytes then, 100500 now and
    // a minimum of 1000, only 500 came in and the download stops.
    if (arrived - m_received_at_check < m_limits.min_progress_bytes) {
        fail(DownloadEnd::TooSlow,
             QStringLiteral("Téléchargement trop lent : moins de %1 reçus en %2 s, arrêté.")
                 .arg(download_size_text(m_limits.min_progress_bytes))
                 .arg(m_limits.stall_ms / 1000.0, 0, 'g', 3));
        return;
    }
    m_received_at_check = arrived;
}

void FileDownload::on_reply_finished()
{
    if (!m_reply || m_failure) {
        return;
    }
    const QNetworkReply::NetworkError error = m_reply->error();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString host = host_of(m_url);
    // Takes the last bytes, less than a chunk, before the length is judged below.
    if (error == QNetworkReply::NoError && status < 300) {
        write_available(true);
        if (m_failure) {
            return;
        }
    }
    const QUrl location = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    // The HTTP status is looked at before the network error, because Qt also reports an error for
    // an answer such as 404 and the server's own number says more.
    if (status >= 300 && status < 400 && !location.isEmpty()) {
        follow_redirect(location);
        return;
    }
    // Among others, a 3xx answer without a target ends here.
    if (status >= 300) {
        fail(DownloadEnd::ServerError, QStringLiteral("Le serveur a répondu %1%2 sans envoyer le fichier.")
                                           .arg(status)
                                           .arg(status_words(status)));
        return;
    }
    if (error != QNetworkReply::NoError) {
        qCWarning(lc_app).noquote() << "Téléchargement de" << m_url.toDisplayString() << ":"
                                    << m_reply->errorString();
    }
    switch (error) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::HostNotFoundError:
        fail(DownloadEnd::NoNetwork,
             QStringLiteral("Serveur « %1 » introuvable : vérifie la connexion à Internet.").arg(host));
        return;
    case QNetworkReply::ConnectionRefusedError:
        fail(DownloadEnd::NoNetwork, QStringLiteral("Le serveur « %1 » refuse la connexion.").arg(host));
        return;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolFailure:
        // Something came or was announced, so this is a cut transfer and not a silent server.
        if (m_received > 0 || m_total > 0) {
            break; // the length check below says how much came
        }
        fail(DownloadEnd::NoNetwork,
             QStringLiteral("Le serveur « %1 » a coupé la connexion sans rien envoyer.").arg(host));
        return;
    // An abort made by this class does not arrive here: release() disconnects the reply first.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        fail(DownloadEnd::TooSlow, QStringLiteral("Le serveur « %1 » ne répond plus.").arg(host));
        return;
    case QNetworkReply::SslHandshakeFailedError:
        fail(DownloadEnd::SecureFailed,
             QStringLiteral("Connexion sécurisée impossible avec « %1 » (certificat refusé).").arg(host));
        return;
    default:
        fail(DownloadEnd::NoNetwork, QStringLiteral("Pas de connexion au serveur « %1 » (erreur réseau %2).")
                                         .arg(host)
                                         .arg(int(error)));
        return;
    }
    // 900 bytes received out of 1000 is a cut even without a network error. When no length was
    // announced, only the error can show it.
    if ((m_total >= 0 && m_received != m_total) || error != QNetworkReply::NoError) {
        fail(DownloadEnd::Cut,
             m_total >= 0 ? QStringLiteral("Connexion coupée avant la fin : %1 reçus sur %2.")
                                .arg(download_size_text(m_received), download_size_text(m_total))
                          : QStringLiteral("Connexion coupée après %1.").arg(download_size_text(m_received)));
        return;
    }
    const QString folder = QFileInfo(m_destination).absolutePath();
    // Bytes still in the file's buffer reach the disk here, so a full disk may show up only now.
    if (!m_file->flush()) {
        fail(no_room_left(folder, 1) || m_file->error() == QFileDevice::ResourceError
                 ? DownloadEnd::DiskFull
                 : DownloadEnd::WriteFailed,
             QStringLiteral("Impossible d'écrire dans le dossier « %1 » (disque plein ?).").arg(folder));
        return;
    }
    // Closed before the check, which is given a path and has to find the whole content there.
    m_file->close();
    if (m_check) {
        const QString refusal = m_check(m_file->fileName());
        // The check answers the reason for a refusal; the empty text accepts the file.
        if (!refusal.isEmpty()) {
            fail(DownloadEnd::ContentRefused, refusal);
            return;
        }
    }
    // The destination is replaced only now, by a rename in its own folder.
    if (QFileInfo::exists(m_destination) && !QFile::remove(m_destination)) {
        fail(DownloadEnd::WriteFailed, QStringLiteral("Impossible de remplacer « %1 ».").arg(m_destination));
        return;
    }
    if (!m_file->rename(m_destination)) {
        fail(DownloadEnd::WriteFailed, QStringLiteral("Impossible d'écrire « %1 ».").arg(m_destination));
        return;
    }
    // The file object now bears the destination's name: left on, auto-removal would delete the
    // finished download when release() destroys it.
    m_file->setAutoRemove(false);
    DownloadResult result;
    result.http_status = status;
    result.received = m_received;
    finish(result);
}

void FileDownload::fail(DownloadEnd end, const QString& message)
{
    // The first failure is the one reported; later ones, such as a timer firing afterwards, are
    // dropped.
    if (!m_running || m_failure) {
        return;
    }
    auto failure = std::make_unique<DownloadResult>();
    failure->end = end;
    failure->message = message;
    failure->received = m_received;
    // Read now, since release() is about to let go of the reply.
    if (m_reply) {
        failure->http_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    m_failure = std::move(failure);
    // finish() works on its own copy, so a slot that calls start() again, which clears m_failure,
    // does not pull the result from under it.
    finish(*m_failure);
}

void FileDownload::finish(DownloadResult result)
{
    // Everything is released before the signal, m_running included, so a slot of finished() can
    // start the next download at once.
    release(result.ok());
    emit finished(result);
}

void FileDownload::release(bool keep_file)
{
    m_stall_timer->stop();
    m_total_timer->stop();
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        // Cleared and disconnected before abort(), which emits finished() on the spot and would
        // otherwise bring control back into on_reply_finished().
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_file && !keep_file) {
        // Not kept: the temporary is deleted, so a failed download leaves nothing behind under
        // either name.
        m_file->setAutoRemove(true);
        m_file->remove();
    }
    m_file.reset();
    m_pending.clear();
    // Unlocked after the file has been dealt with, so that a clean-up running elsewhere cannot
    // take it in between.
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
    m_running = false;
}

} // namespace orvela
