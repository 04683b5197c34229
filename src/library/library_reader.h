// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

#include "library/database.h"

class QThread;

namespace orvela {

// Reads the library away from the main thread, on a thread and a read-only connection of its
// own, so that a click never waits for SQL. One read runs at a time, in the order asked;
// only the newest one matters: asking for another interrupts the one running (its statement
// stops at once) and drops every older answer. The library is still written on the main
// thread only; in WAL mode that write and these reads never wait for each other.
//
// The reader lives on the thread that made it (the main thread): read() is called there and
// the answers are put in place there.
class LibraryReader : public QObject {
    Q_OBJECT

public:
    // What a read hands back: run on the reader's own thread when the read is still the newest.
    using Answer = std::function<void()>;
    // The read itself, run on the worker with the reader's connection. It may throw
    // DatabaseError (an interrupted read does); anything it needs is copied into it.
    using Read = std::function<Answer(Database&)>;
    // Run instead of the answer when the newest read failed.
    using Failure = std::function<void(const DatabaseError&)>;

    // Opens path read-only and starts the thread. Throws DatabaseError when the file cannot be
    // opened.
    explicit LibraryReader(const QString& path, QObject* parent = nullptr);
    // Interrupts the running read and waits for the thread; no answer is delivered after.
    ~LibraryReader() override;

    // Queues a read and returns its request id (increasing from 1).
    int read(Read read, Failure on_failure = {});

    // The id of the newest read asked, 0 before the first.
    int latest_request() const { return m_latest; }
    // True while the newest read has not answered yet.
    bool pending() const { return m_answered != m_latest; }

    // The reads' connection, for what a read keeps between reads (a memo over it): it is to
    // be used only inside a read, on the worker.
    Database& connection() { return m_db; }

    // Stops the reader for good: the running read is interrupted, the thread ends, the
    // connection closes; later reads never answer.
    void close();

signals:
    // The newest read's answer (or its failure) is in place.
    void answered(int request_id);

private:
    void run(int request_id, const Read& read, const Failure& on_failure);
    void deliver(int request_id, const Answer& answer, const std::optional<DatabaseError>& error,
                 const Failure& on_failure);

    Database m_db;
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    // Shared with the worker: the newest request and the one running now (0 when idle).
    std::mutex m_mutex;
    int m_newest = 0;
    int m_running = 0;
    bool m_closed = false;
    // The reader's own thread only.
    int m_latest = 0;
    int m_answered = 0;
};

} // namespace orvela
