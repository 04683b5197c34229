// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace orvela {

// One program per library. The first start takes a lock in the user's runtime folder
// (named after the library's folder) and, once its window is up, listens on a local socket
// beside it that only this user may open. A later start finds the lock taken, hands its files
// and folders to the running program through that socket and ends; the running one raises its
// window and plays or scans them. The lock is what keeps two starts at once from both opening
// the library for writing: whichever takes it first is the one that opens it.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // app_dir names the library (APP_DIR); runtime_dir holds the lock and the socket.
    SingleInstance(const QString& app_dir, const QString& runtime_dir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock when it is free (or left by a program that died). Never throws.
    bool try_lock();

    enum class HandOver {
        Delivered,  // the running program has the paths
        NowPrimary, // the running program ended meanwhile: this one holds the lock now
        Failed,     // no answer within the time given; error_text() says why, in French
    };
    // For a start that did not get the lock: sends the paths (made absolute from working_dir)
    // to the running program and waits for its receipt, trying again while that program is
    // still starting (it listens once its window is up), for at most wait_ms. Needs a
    // QCoreApplication. Never throws.
    HandOver hand_over(const QStringList& paths, const QString& working_dir, int wait_ms);

    // For the start that holds the lock, once it can take paths: listens, and emits
    // paths_received for each later start. False (with error_text()) when the socket cannot
    // be made; the program then runs alone all the same.
    bool listen();

    QString server_name() const { return m_server_name; }
    QString error_text() const { return m_error_text; }

signals:
    // A later start's files and folders (absolute), empty when it was given none.
    void paths_received(const QStringList& paths);

private:
    void read_request(QLocalSocket* socket);

    QString m_server_name;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
    QString m_error_text;
};

// The runtime folder the lock and the socket go in: XDG_RUNTIME_DIR when it is set, else
// the toolkit's runtime location.
QString instance_runtime_dir();

// Each argument as the running program must read it from another working folder: an address
// (file://...) as it is, a path made absolute from working_dir. Never throws.
QStringList absolute_arguments(const QStringList& paths, const QString& working_dir);

} // namespace orvela
