// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/ui/library_follower.h"

#include <QDebug>

#include "app/logging.h"
#include "library/database.h"

namespace orvela {

namespace {

// One value shared by the process, built on first use and returned by reference so that
// set_timing_for_tests() can assign to it. A follower reads it once, in its constructor, so a
// later change leaves existing followers as they are.
FolderWatch::Timing& follower_timing()
{
    static FolderWatch::Timing timing;
    return timing;
}

} // namespace

void LibraryFollower::set_timing_for_tests(const FolderWatch::Timing& timing)
{
    follower_timing() = timing;
}

// The watch and the runner are children of this object and go with it. With 8 cores the runner
// gets 4 workers; with 1 core the division gives 0, which qMax raises to 1.
LibraryFollower::LibraryFollower(LibraryAccess library, StatusLine status, Busy busy, QObject* parent)
    : QObject(parent), m_library(std::move(library)), m_status(std::move(status)), m_busy(std::move(busy)),
      m_watch(new FolderWatch(follower_timing(), this)), m_runner(new FolderScanRunner(this))
{
    // In the background: half the cores, so that the window and a player keep theirs.
    m_runner->set_worker_count(qMax(1, QThread::idealThreadCount() / 2));
    // The empty folder marks a job of single files: run_next() then calls start_files() instead of
    // start().
    connect(m_watch, &FolderWatch::files_settled, this, [this](const QString&, const QStringList& files) {
        queue({QString(), files});
    });
    connect(m_runner, &FolderScanRunner::finished, this, &LibraryFollower::ended);
}

void LibraryFollower::start()
{
    Database* db = m_library();
    if (!db) {
        return;
    }
    try {
        for (const ScannedFolder& folder : fetch_scanned_folders(*db)) {
            // An offline folder is neither watched nor compared; user_scan_ended() takes it up if
            // it is back by then.
            if (folder_is_offline(*db, folder.path)) {
                m_offline << folder.path;
                continue;
            }
            m_watch->watch(folder.path);
            // Watched first, because queue() may start the rescan at once.
            if (folder_modified_ms(folder.path) != folder.modified_ms) {
                queue({folder.path, {}});
            }
        }
    } catch (const DatabaseError& e) {
        qCWarning(lc_library).noquote()
            << QStringLiteral("Suivi des dossiers : vidéothèque illisible :") << e.message();
    }
    if (!m_offline.isEmpty()) {
        m_status(offline_status_text(m_offline));
    }
}

void LibraryFollower::user_scan_ended()
{
    if (Database* db = m_library()) {
        try {
            for (const ScannedFolder& folder : fetch_scanned_folders(*db)) {
                // Folders already watched are skipped, so none is watched twice.
                if (!m_watch->roots().contains(folder.path) && !folder_is_offline(*db, folder.path)) {
                    m_offline.removeAll(folder.path);
                    m_watch->watch(folder.path);
                }
            }
        } catch (const DatabaseError& e) {
            qCWarning(lc_library).noquote()
                << QStringLiteral("Suivi des dossiers : vidéothèque illisible :") << e.message();
        }
    }
    run_next();
}

void LibraryFollower::queue(const Job& job)
{
    m_jobs.append(job);
    run_next();
}

void LibraryFollower::run_next()
{
    // The jobs stay in the list: ended() and user_scan_ended() call here again once the scan in
    // the way is over.
    if (m_jobs.isEmpty() || m_runner->is_running() || (m_busy && m_busy())) {
        return;
    }
    Database* db = m_library();
    if (!db) {
        m_jobs.clear();
        return;
    }
    // Taken out before it starts, so a job whose scan fails is not tried again.
    const Job job = m_jobs.takeFirst();
    if (!job.folder.isEmpty()) {
        m_runner->start(*db, job.folder);
    } else {
        m_runner->start_files(*db, job.files);
    }
}

void LibraryFollower::ended(const FolderScanRunner::Outcome& outcome)
{
    // Attached files count too: a scan that stored just one trailer (0 added, 0 updated, 1
    // attached) still refreshes the view. A cancelled scan says nothing.
    if (outcome.result == FolderScanRunner::Result::Finished &&
        outcome.added + outcome.updated + outcome.attached > 0) {
        // The scan's own summary, on one line: the counts, without the word on Shorts.
        QStringList lines = scan_summary_text(outcome.added, outcome.updated, 0, outcome.attached)
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeLast();
        emit catalogued(lines.join(QStringLiteral(" · ")));
    } else if (outcome.result == FolderScanRunner::Result::Failed) {
        m_status(QStringLiteral("Mise à jour automatique impossible : %1").arg(outcome.error));
    }
    // Queued, so that the next scan starts after the runner's finished() has reached its other
    // direct listeners, not in the middle of that signal.
    QMetaObject::invokeMethod(this, &LibraryFollower::run_next, Qt::QueuedConnection);
}

} // namespace orvela
