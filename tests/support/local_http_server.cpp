// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/local_http_server.h"

#include <QTcpServer>

#include <memory>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace orvela::test {

// Answers local HTTP requests with canned replies looked up by exact request path. A new
// connection leads to on_connection(), which hooks up the socket, and on_ready_read() gathers
// bytes per socket in m_pending until the header block is complete. The request is then logged in
// m_requests and answered from the redirect, trickle or route table, in that order. Everything
// runs on signals, so the owning thread's event loop must turn for replies to go out.
LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    // No port is given, so the system picks a free one; url() reads it back.
    m_server->listen(QHostAddress::LocalHost);
    connect(m_server, &QTcpServer::newConnection, this, &LocalHttpServer::on_connection);
}

LocalHttpServer::~LocalHttpServer() = default;

QUrl LocalHttpServer::url(const QByteArray& path) const
{
    return QUrl(
        QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(QString::fromUtf8(path)));
}

void LocalHttpServer::on_connection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_ready_read(socket); });
        // Deletion is deferred because the socket is still emitting this signal; a trickle timer
        // goes with it as its child.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LocalHttpServer::on_ready_read(QTcpSocket* socket)
{
    QByteArray& pending = m_pending[socket];
    pending += socket->readAll();
    // A request may arrive in several pieces, so nothing is parsed before the blank line that ends
    // the headers.
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0) {
        return;
    }
    const QList<QByteArray> lines = pending.left(end).split('\n');
    // This ends the life of the entry `pending` refers to; `lines` holds its own copies.
    m_pending.remove(socket);
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) {
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
        }
    }
    m_requests << request;

    if (const auto redirect = m_redirects.constFind(request.path); redirect != m_redirects.constEnd()) {
        socket->write("HTTP/1.1 " + QByteArray::number(redirect->first) + " Moved\r\nLocation: " +
                      redirect->second + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    if (const auto trickle = m_trickles.constFind(request.path); trickle != m_trickles.constEnd()) {
        send_trickle(socket, *trickle);
        return;
    }
    const auto route = m_routes.constFind(request.path);
    Response response = route != m_routes.constEnd() ? *route : Response{404, "Not Found", true, -1, false};
    if (response.stall) {
        // The request is already logged, and the socket stays open without a reply.
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) +
                      (response.status == 200   ? " OK\r\n"
                       : response.status == 404 ? " Not Found\r\n"
                                                : " Error\r\n");
    head += "Content-Type: application/zip\r\nConnection: close\r\n";
    if (response.content_length) {
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    head += "\r\n";
    socket->write(head);
    // Content-Length above still states the full size: with a 100-byte body and cut_after 10, the
    // client is promised 100 bytes and gets 10.
    socket->write(response.cut_after >= 0 ? response.body.left(response.cut_after) : response.body);
    socket->disconnectFromHost();
}

void LocalHttpServer::send_trickle(QTcpSocket* socket, const Trickle& trickle)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\n";
    if (trickle.content_length) {
        head += "Content-Length: " + QByteArray::number(trickle.body.size()) + "\r\n";
    }
    socket->write(head + "\r\n");
    if (trickle.step_bytes <= 0) {
        return;
    }
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QPointer<QTcpSocket> guarded(socket);
    // `trickle` is captured by value since the timer outlives this call; with 5 bytes in steps of
    // 2, the ticks send 2, 2 and 1, then close.
    connect(timer, &QTimer::timeout, socket, [guarded, timer, sent, trickle] {
        if (!guarded || guarded->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        guarded->write(trickle.body.mid(*sent, trickle.step_bytes));
        *sent += trickle.step_bytes;
        if (*sent >= trickle.body.size()) {
            timer->stop();
            guarded->disconnectFromHost();
        }
    });
    timer->start(trickle.step_ms);
}

} // namespace orvela::test
