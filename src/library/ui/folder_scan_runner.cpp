#include "library/ui/folder_scan_runner.h"

#include "library/database.h"
#include "library/folder_scan.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <deque>

namespace orvela {

FolderScanRunner::FolderScanRunner(QObject* parent) : QObject(parent)
{
    // One ffmpeg process per core: more only makes them fight for the same cores.
    m_pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
}

FolderScanRunner::~FolderScanRunner()
{
    m_cancelled = true;
    m_pool.waitForDone();
}

QString FolderScanRunner::status_text(int index, int total, const QString& path)
{
    return QStringLiteral("Scan %1/%2 : %3").arg(index).arg(total).arg(QFileInfo(path).fileName());
}

FolderScanRunner::Outcome FolderScanRunner::run(Database& db, const QString& folder,
                                                const std::function<void(const QString&)>& setStatus)
{
    Outcome outcome;
    const QStringList files = collect_video_files(folder);
    if (files.isEmpty()) {
        outcome.result = Result::NoVideos;
        return outcome;
    }

    m_running = true;
    m_cancelled = false;
    const int total = int(files.size());
    const int ahead = m_pool.maxThreadCount();
    std::deque<QFuture<ScannedFile>> in_flight;
    int next_to_start = 0;
    auto start_more = [&](int up_to) {
        while (next_to_start < total && next_to_start <= up_to) {
            const QString path = files.at(next_to_start++);
            in_flight.push_back(QtConcurrent::run(&m_pool, [path] { return examine_video_file(path); }));
        }
    };

    try {
        Transaction transaction(db);
        for (int i = 0; i < total && !m_cancelled; ++i) {
            start_more(i + ahead - 1);
            setStatus(status_text(i + 1, total, files.at(i)));
            QCoreApplication::processEvents();

            QFuture<ScannedFile> future = in_flight.front();
            in_flight.pop_front();
            if (!future.isFinished()) {
                // Keep the window alive while the workers run, without spinning.
                QEventLoop loop;
                QFutureWatcher<ScannedFile> watcher;
                connect(&watcher, &QFutureWatcher<ScannedFile>::finished, &loop, &QEventLoop::quit);
                watcher.setFuture(future);
                if (!future.isFinished()) {
                    loop.exec();
                }
            }
            if (m_cancelled) {
                break;
            }
            if (store_scanned_file(db, future.result())) {
                ++outcome.added;
            } else {
                ++outcome.updated;
            }
        }
        if (m_cancelled) {
            outcome.result = Result::Cancelled;
        } else {
            transaction.commit();
            outcome.result = Result::Finished;
        }
    } catch (const DatabaseError& e) {
        // The transaction rolled back: the library is exactly as it was before the scan.
        outcome.result = Result::Failed;
        outcome.error = e.message();
    }
    for (QFuture<ScannedFile>& pending : in_flight) {
        pending.waitForFinished();
    }
    m_running = false;
    if (outcome.result != Result::Finished) {
        outcome.added = 0;
        outcome.updated = 0;
    }
    return outcome;
}

} // namespace orvela
