// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/library_reader.h"

#include <QElapsedTimer>
#include <QThread>

#include "app/logging.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace orvela {

namespace {

constexpr qint64 kTrimAfterMs = 50;

} // namespace

LibraryReader::LibraryReader(const QString& path, QObject* parent) : QObject(parent)
{
    m_db.open(path, true);
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("library reader"));
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

LibraryReader::~LibraryReader()
{
    close();
}

void LibraryReader::close()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed) {
            return;
        }
        m_closed = true;
        // Reads still queued see the reader closed and return at once.
        m_newest = -1;
        m_db.interrupt();
    }
    m_thread->quit();
    m_thread->wait();
    m_db.close();
}

int LibraryReader::read(Read read, Failure on_failure)
{
    const int request_id = ++m_latest;
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed) {
            return request_id;
        }
        m_newest = request_id;
        // Under the lock the worker cannot move on to the next read: only the stale one is
        // stopped. A statement it starts after this one ends is not touched.
        if (m_running != 0) {
            m_db.interrupt();
        }
    }
    QMetaObject::invokeMethod(
        m_worker,
        [this, request_id, read = std::move(read), on_failure = std::move(on_failure)] {
            run(request_id, read, on_failure);
        },
        Qt::QueuedConnection);
    return request_id;
}

// On the worker.
void LibraryReader::run(int request_id, const Read& read, const Failure& on_failure)
{
    {
        const std::lock_guard lock(m_mutex);
        if (request_id != m_newest) {
            return;
        }
        m_running = request_id;
    }
    Answer answer;
    std::optional<DatabaseError> error;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        answer = {};
        error.reset();
        const quint64 interrupts = m_db.interrupt_count();
        try {
            answer = read(m_db);
        } catch (const DatabaseError& e) {
            error = e;
        } catch (const std::exception& e) {
            error = DatabaseError(QString::fromUtf8(e.what()));
        }
        const std::lock_guard lock(m_mutex);
        const bool stale = request_id != m_newest;
        // An interrupt meant for the read before, landing on this one's first statement (a
        // list that swallows its errors may have come back short without saying so).
        if (!stale && (m_db.interrupt_count() != interrupts || (error && error->interrupted()))) {
            continue;
        }
        m_running = 0;
        if (stale) {
            qCDebug(lc_library) << "library read" << request_id << "dropped for a newer one after"
                                << clock.elapsed() << "ms";
            return;
        }
        break;
    }
    qCDebug(lc_library) << "library read" << request_id << (error ? "failed" : "done") << "in"
                        << clock.elapsed() << "ms";
    QMetaObject::invokeMethod(
        this,
        [this, request_id, answer, error, on_failure] { deliver(request_id, answer, error, on_failure); },
        Qt::QueuedConnection);
#ifdef __GLIBC__
    // A list over the whole table leaves what its scan used free in this thread's own arena;
    // handed back to the system, it does not stay resident beside the main thread's memory.
    // A page read costs a few milliseconds and leaves little: only long reads are followed.
    if (clock.elapsed() >= kTrimAfterMs) {
        malloc_trim(0);
    }
#endif
}

void LibraryReader::deliver(int request_id, const Answer& answer, const std::optional<DatabaseError>& error,
                            const Failure& on_failure)
{
    // A newer read was asked meanwhile: its answer is the one to show.
    if (request_id != m_latest) {
        return;
    }
    m_answered = request_id;
    if (error) {
        if (on_failure) {
            on_failure(*error);
        } else {
            qCWarning(lc_library).noquote()
                << QStringLiteral("Vidéothèque : lecture refusée :") << error->message();
        }
    } else if (answer) {
        answer();
    }
    emit answered(request_id);
}

} // namespace orvela
