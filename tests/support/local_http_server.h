// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace orvela::test {

// A small HTTP/1.1 server on 127.0.0.1 for download tests: each path answers as told.
class LocalHttpServer : public QObject {
    Q_OBJECT

public:
    struct Response {
        int status = 200;
        QByteArray body;
        bool content_length = true;
        // Closes the connection after this many body bytes (a cut download); -1 sends all.
        qint64 cut_after = -1;
        // Reads the request and never answers.
        bool stall = false;
    };

    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names lower-cased
    };

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    void serve(const QByteArray& path, const Response& response) { m_routes.insert(path, response); }
    // Answers with this redirect status and Location (absolute, or relative to the path).
    void serve_redirect(const QByteArray& path, int status, const QByteArray& location)
    {
        m_redirects.insert(path, qMakePair(status, location));
    }
    // A slow server: the headers at once, then `step_bytes` of the body every step_ms (with
    // step_bytes 0, nothing after the headers).
    struct Trickle {
        QByteArray body;
        int step_bytes = 1;
        int step_ms = 20;
        bool content_length = true;
    };
    void serve_trickle(const QByteArray& path, const Trickle& trickle) { m_trickles.insert(path, trickle); }
    QUrl url(const QByteArray& path) const;
    const QList<Request>& requests() const { return m_requests; }

private:
    void on_connection();
    void on_ready_read(QTcpSocket* socket);

    QTcpServer* m_server;
    void send_trickle(QTcpSocket* socket, const Trickle& trickle);

    QMap<QByteArray, Response> m_routes;
    QMap<QByteArray, QPair<int, QByteArray>> m_redirects;
    QMap<QByteArray, Trickle> m_trickles;
    QMap<QTcpSocket*, QByteArray> m_pending;
    QList<Request> m_requests;
};

} // namespace orvela::test
