// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include "app/logging.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace orvela {

namespace {

// First word of a request, so that a stray client (another program's socket by mistake) is
// told apart from a start of this one.
constexpr quint32 kRequestMagic = 0x4f52564c; // "ORVL"
constexpr char kReceipt = 'k';
// A request holds a few paths; anything larger is not one of ours.
constexpr qint64 kRequestLimit = 4 * 1024 * 1024;
// How long a start waits between two tries while the running one is still starting.
constexpr int kRetryMs = 100;

QString instance_name(const QString& app_dir)
{
    // The path as start-up computes it, not its canonical form: on a first run the folder does not
    // exist yet, and every start must name it alike.
    const QByteArray key = QDir::cleanPath(QFileInfo(app_dir).absoluteFilePath()).toUtf8();
    return QStringLiteral("orvela-video-rozir-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
}

} // namespace

QString instance_runtime_dir()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir()) {
        return xdg;
    }
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

QStringList absolute_arguments(const QStringList& paths, const QString& working_dir)
{
    QStringList absolute;
    for (const QString& path : paths) {
        if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) || path.isEmpty()) {
            absolute << path;
        } else {
            absolute << QDir::cleanPath(QDir(working_dir).absoluteFilePath(path));
        }
    }
    return absolute;
}

SingleInstance::SingleInstance(const QString& app_dir, const QString& runtime_dir, QObject* parent)
    : QObject(parent), m_lock(QDir(runtime_dir).filePath(instance_name(app_dir) + QStringLiteral(".lock")))
{
    // The lock is held for the program's whole life: never taken for stale by its age, only when
    // the process that wrote it is gone.
    m_lock.setStaleLockTime(0);
#ifdef Q_OS_WIN
    m_server_name = instance_name(app_dir);
#else
    // A path, so that the socket sits in the user's own runtime folder.
    m_server_name = QDir(runtime_dir).filePath(instance_name(app_dir) + QStringLiteral(".socket"));
#endif
}

SingleInstance::~SingleInstance()
{
    if (m_server) {
        m_server->close();
    }
}

bool SingleInstance::try_lock()
{
    if (m_lock.isLocked()) {
        return true;
    }
    const bool locked = m_lock.tryLock(0);
    qCDebug(lc_app) << (locked ? "holds the library's start-up lock" : "start-up lock held by another start")
                    << m_lock.fileName();
    return locked;
}

SingleInstance::HandOver SingleInstance::hand_over(const QStringList& paths, const QString& working_dir,
                                                   int wait_ms)
{
    QByteArray request;
    {
        QDataStream out(&request, QIODevice::WriteOnly);
        out << kRequestMagic << absolute_arguments(paths, working_dir);
    }
    const QDeadlineTimer deadline(wait_ms);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(m_server_name);
        if (socket.waitForConnected(int(qBound<qint64>(1, deadline.remainingTime(), qint64(2000))))) {
            socket.write(request);
            socket.flush();
            while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState &&
                   !deadline.hasExpired()) {
                socket.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), qint64(1000))));
            }
            if (socket.bytesAvailable() >= 1 && socket.read(1).at(0) == kReceipt) {
                qCDebug(lc_app) << "handed" << paths.size() << "path(s) to the running program";
                return HandOver::Delivered;
            }
        }
        // The program that held the lock may have ended meanwhile (or died).
        if (try_lock()) {
            return HandOver::NowPrimary;
        }
        if (deadline.hasExpired()) {
            m_error_text =
                QStringLiteral("ORVELA • Video Rozir est déjà ouvert sur cette vidéothèque mais ne "
                               "répond pas : ferme-le, puis relance-le.");
            qCWarning(lc_app) << "the running program did not answer on" << m_server_name;
            return HandOver::Failed;
        }
        QThread::msleep(kRetryMs);
    }
}

bool SingleInstance::listen()
{
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a program that died: the lock says no one listens on it.
    QLocalServer::removeServer(m_server_name);
    if (!m_server->listen(m_server_name)) {
        m_error_text = m_server->errorString();
        qCWarning(lc_app) << "later starts cannot reach this program:" << m_error_text;
        m_server.reset();
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read_request(socket); });
            read_request(socket);
        }
    });
    qCDebug(lc_app) << "listening for later starts on" << m_server_name;
    return true;
}

void SingleInstance::read_request(QLocalSocket* socket)
{
    if (socket->bytesAvailable() > kRequestLimit) {
        socket->abort();
        return;
    }
    QDataStream in(socket);
    in.startTransaction();
    quint32 magic = 0;
    QStringList paths;
    in >> magic >> paths;
    if (!in.commitTransaction()) {
        return; // the rest is still coming
    }
    if (magic != kRequestMagic) {
        socket->abort();
        return;
    }
    socket->write(&kReceipt, 1);
    socket->flush();
    socket->disconnectFromServer();
    qCDebug(lc_app) << "a later start handed over" << paths;
    emit paths_received(paths);
}

} // namespace orvela
