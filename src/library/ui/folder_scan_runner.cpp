#include "library/ui/folder_scan_runner.h"

#include "app/process_launcher.h"
#include "library/database.h"
#include "library/folder_scan.h"

#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <deque>
#include <vector>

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

void FolderScanRunner::cancel()
{
    m_cancelled = true;
    emit cancel_requested();
}

QString FolderScanRunner::status_text(int index, int total, const QString& path)
{
    return QStringLiteral("Scan %1/%2 : %3").arg(index).arg(total).arg(QFileInfo(path).fileName());
}

QString FolderScanRunner::ignored_text(int count)
{
    if (count <= 0) {
        return {};
    }
    return QStringLiteral("%1 fichier(s) ignoré(s) : nom illisible").arg(count);
}

FolderScanRunner::Outcome FolderScanRunner::run(Database& db, const QString& folder,
                                                const std::function<void(const QString&)>& setStatus)
{
    Outcome outcome;
    const QStringList files = collect_video_files(folder, &outcome.unreadable);
    for (const QString& name : std::as_const(outcome.unreadable)) {
        // The user sees the count; the names, as far as they can be shown, go here.
        qWarning().noquote() << QStringLiteral("Scan : ignoré (nom illisible) :") << name;
    }
    if (files.isEmpty()) {
        outcome.result = Result::NoVideos;
        return outcome;
    }

    m_running = true;
    m_cancelled = false;
    QHash<QString, KnownFile> known;
    try {
        known = fetch_known_files(db);
    } catch (const DatabaseError& e) {
        m_running = false;
        outcome.result = Result::Failed;
        outcome.error = e.user_text();
        qWarning().noquote() << QStringLiteral("Scan : échec de la vidéothèque :") << e.message();
        emit finished();
        return outcome;
    }

    const int total = int(files.size());
    const int ahead = m_pool.maxThreadCount();
    std::deque<QFuture<ScannedFile>> in_flight;
    std::vector<ScannedFile> examined;
    examined.reserve(size_t(total));
    int next_to_start = 0;
    auto start_more = [&](int up_to) {
        while (next_to_start < total && next_to_start <= up_to) {
            const QString path = files.at(next_to_start++);
            const auto found = known.constFind(path);
            const bool is_known = found != known.constEnd();
            const KnownFile known_file = is_known ? *found : KnownFile{};
            const std::atomic<bool>* cancel_flag = &m_cancelled;
            in_flight.push_back(QtConcurrent::run(&m_pool, [path, is_known, known_file, cancel_flag] {
                // One hung ffmpeg run per file: the file's later runs are not started.
                const ChildRunScope scope(cancel_flag);
                return examine_video_file(path, is_known ? &known_file : nullptr);
            }));
        }
    };

    for (int i = 0; i < total && !m_cancelled; ++i) {
        start_more(i + ahead - 1);
        setStatus(status_text(i + 1, total, files.at(i)));
        emit progress(i, total);
        QCoreApplication::processEvents();

        QFuture<ScannedFile> future = in_flight.front();
        in_flight.pop_front();
        if (!future.isFinished() && !m_cancelled) {
            // Keep the window alive while the workers run, without spinning.
            QEventLoop loop;
            QFutureWatcher<ScannedFile> watcher;
            connect(&watcher, &QFutureWatcher<ScannedFile>::finished, &loop, &QEventLoop::quit);
            connect(this, &FolderScanRunner::cancel_requested, &loop, &QEventLoop::quit);
            watcher.setFuture(future);
            if (!future.isFinished() && !m_cancelled) {
                loop.exec();
            }
        }
        if (m_cancelled) {
            in_flight.push_front(future);
            break;
        }
        examined.push_back(future.result());
    }
    // Cancelled workers return as soon as their child is killed.
    for (QFuture<ScannedFile>& pending : in_flight) {
        pending.waitForFinished();
    }

    if (m_cancelled) {
        outcome.result = Result::Cancelled;
    } else {
        emit progress(total, total);
        try {
            // Only the scan's own rows, in one short transaction.
            Transaction transaction(db);
            for (const ScannedFile& file : examined) {
                if (store_scanned_file(db, file)) {
                    ++outcome.added;
                } else {
                    ++outcome.updated;
                }
                if (file.probe_skipped) {
                    ++outcome.unchanged;
                }
            }
            transaction.commit();
            outcome.result = Result::Finished;
        } catch (const DatabaseError& e) {
            // The transaction rolled back: the library is exactly as it was before the scan.
            outcome.result = Result::Failed;
            outcome.error = e.user_text();
            qWarning().noquote() << QStringLiteral("Scan : échec de la vidéothèque :") << e.message();
        }
    }
    m_running = false;
    emit finished();
    if (outcome.result != Result::Finished) {
        outcome.added = 0;
        outcome.updated = 0;
        outcome.unchanged = 0;
    }
    return outcome;
}

} // namespace orvela
