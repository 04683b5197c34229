// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/ui/folder_scan_runner.h"

#include <QElapsedTimer>

#include "app/logging.h"
#include "app/process_launcher.h"
#include "library/database.h"
#include "library/folder_watch.h"

#include <QDebug>
#include <QFileInfo>
#include <QtConcurrent>

namespace orvela {

FolderScanRunner::FolderScanRunner(QObject* parent) : QObject(parent)
{
    // One ffmpeg process per core: more only makes them fight for the same cores.
    m_pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
}

void FolderScanRunner::set_worker_count(int count)
{
    if (!m_running) {
        m_pool.setMaxThreadCount(qMax(1, count));
    }
}

FolderScanRunner::~FolderScanRunner()
{
    // The library may already be gone: nothing is written, the workers are only stopped.
    if (m_cancelled) {
        *m_cancelled = true;
    }
    m_pool.waitForDone();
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

void FolderScanRunner::start(Database& db, const QString& folder)
{
    start_with(db, folder, [folder] {
        Walk walk;
        walk.files = collect_video_files(folder, &walk.problems);
        return walk;
    });
}

void FolderScanRunner::start_files(Database& db, const QStringList& files)
{
    start_with(db, QString(), [files] {
        Walk walk;
        walk.files = files;
        return walk;
    });
}

void FolderScanRunner::start_with(Database& db, const QString& folder, const std::function<Walk()>& walk)
{
    if (m_running) {
        return;
    }
    m_running = true;
    ++m_generation;
    m_db = &db;
    m_folder = folder;
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_outcome = Outcome{};
    m_files.clear();
    m_known.clear();
    m_futures.clear();
    m_examined.clear();
    m_next_to_start = 0;
    m_next_done = 0;
    m_announced = -1;
    qCDebug(lc_library) << "scan started:" << folder;

    // The walk of a large tree takes seconds on a slow disk: a worker does it.
    m_walk = new QFutureWatcher<Walk>(this);
    connect(m_walk, &QFutureWatcher<Walk>::finished, this, [this, watcher = m_walk] { walked(watcher); });
    QString library_path;
    try {
        prepare_scan_stamps(db);
        library_path = db.path();
    } catch (const DatabaseError&) {
        // Read on this thread after the walk, which reports the failure.
    }
    m_walk->setFuture(QtConcurrent::run(&m_pool, [walk, library_path] {
        Walk found = walk();
        if (!found.files.isEmpty() && !library_path.isEmpty()) {
            try {
                Database reader;
                reader.open(library_path, true);
                found.known = read_known_files(reader);
                found.known_read = true;
            } catch (const DatabaseError& e) {
                qCDebug(lc_library) << "scan: earlier stamps read on the window's connection:" << e.message();
            }
        }
        return found;
    }));
    emit started();
}

void FolderScanRunner::walked(QFutureWatcher<Walk>* watcher)
{
    watcher->deleteLater();
    if (watcher != m_walk) {
        return; // the walk of a scan cancelled meanwhile
    }
    m_walk = nullptr;
    const Walk walk = watcher->result();
    m_files = walk.files;
    qCDebug(lc_library) << "scan walk found" << m_files.size() << "video file(s)";
    m_outcome.left_out = walk.problems;
    m_outcome.unreadable = walk.problems.unnameable;
    // The user sees the counts and the first names; every name, as far as it can be shown,
    // goes here.
    const auto log = [](const QStringList& paths, const QString& why) {
        for (const QString& path : paths) {
            qCWarning(lc_library).noquote() << QStringLiteral("Scan : ignoré (%1) :").arg(why) << path;
        }
    };
    log(walk.problems.unnameable, QStringLiteral("nom illisible"));
    log(walk.problems.unreadable_folders, QStringLiteral("dossier illisible"));
    log(walk.problems.unopenable_files, QStringLiteral("fichier impossible à ouvrir"));
    log(walk.problems.too_deep, QStringLiteral("dossier trop profond"));
    if (m_files.isEmpty()) {
        finish(Result::NoVideos);
        return;
    }
    try {
        m_known = walk.known_read ? walk.known : fetch_known_files(*m_db);
    } catch (const DatabaseError& e) {
        m_outcome.error = e.user_text();
        qCWarning(lc_library).noquote() << QStringLiteral("Scan : échec de la vidéothèque :") << e.message();
        finish(Result::Failed);
        return;
    }
    m_futures.reserve(size_t(m_files.size()));
    m_examined.reserve(size_t(m_files.size()));
    advance();
}

void FolderScanRunner::start_more(int up_to)
{
    const int total = int(m_files.size());
    while (m_next_to_start < total && m_next_to_start <= up_to) {
        const QString path = m_files.at(m_next_to_start++);
        const auto found = m_known.constFind(path);
        const bool is_known = found != m_known.constEnd();
        const KnownFile known_file = is_known ? *found : KnownFile{};
        const std::shared_ptr<std::atomic<bool>> cancel_flag = m_cancelled;
        QFuture<ScannedFile> future = QtConcurrent::run(&m_pool, [path, is_known, known_file, cancel_flag] {
            // One hung ffmpeg run per file: the file's later runs are not started.
            const ChildRunScope scope(cancel_flag.get());
            return examine_video_file(path, is_known ? &known_file : nullptr);
        });
        auto* watcher = new QFutureWatcher<ScannedFile>(this);
        connect(watcher, &QFutureWatcher<ScannedFile>::finished, this,
                [this, watcher, generation = m_generation] {
                    watcher->deleteLater();
                    if (generation == m_generation) {
                        advance();
                    }
                });
        watcher->setFuture(future);
        m_futures.push_back(future);
    }
}

// Takes the examined files in the walk's order, keeping one file per worker in flight.
void FolderScanRunner::advance()
{
    const int total = int(m_files.size());
    const int ahead = m_pool.maxThreadCount();
    while (m_running && m_next_done < total) {
        start_more(m_next_done + ahead - 1);
        if (m_announced < m_next_done) {
            m_announced = m_next_done;
            emit status_changed(status_text(m_next_done + 1, total, m_files.at(m_next_done)));
            emit progress(m_next_done, total);
            if (!m_running) {
                return; // cancelled from the status line's listener
            }
        }
        const QFuture<ScannedFile>& future = m_futures.at(size_t(m_next_done));
        if (!future.isFinished()) {
            return; // its watcher calls again
        }
        m_examined.push_back(future.result());
        ++m_next_done;
    }
    if (m_running && m_next_done == total) {
        emit progress(total, total);
        write_examined(Result::Finished);
    }
}

void FolderScanRunner::write_examined(Result result)
{
    QElapsedTimer clock;
    clock.start();
    try {
        // Only the scan's own rows, in one short transaction.
        Transaction transaction(*m_db);
        struct Stored {
            const ScannedFile* file;
            StoredAs how;
        };
        std::vector<Stored> stored_files;
        ScanStore store(*m_db);
        for (const ScannedFile& file : m_examined) {
            if (!scanned_file_still_there(file)) {
                ++m_outcome.vanished;
                qCDebug(lc_library) << "scan: gone before its row was written:" << file.path;
                continue;
            }
            const StoredAs stored = store.store(file);
            qCDebug(lc_library).nospace() << "scan: "
                                          << (stored == StoredAs::Added   ? "added "
                                              : stored == StoredAs::Moved ? "moved "
                                                                          : "updated ")
                                          << file.path << " (duration " << file.duration << " s"
                                          << (file.probe_skipped ? ", unchanged, not probed" : "")
                                          << (file.poster_path.isEmpty() ? ", no poster" : "") << ")";
            stored_files.push_back({&file, stored});
        }
        refresh_listed_videos(*m_db);
        // Counted as the lists show them: an extra or a film's later part is no video of its
        // own (the hidden rows are few, read at once).
        const QSet<QString> attached = fetch_attached_paths(*m_db);
        for (const Stored& entry : stored_files) {
            const ScannedFile& file = *entry.file;
            if (entry.how == StoredAs::Added && file.duration <= 0) {
                m_outcome.unknown_duration << file.path;
            }
            if (attached.contains(file.path)) {
                ++m_outcome.attached;
                continue;
            }
            if (entry.how == StoredAs::Added) {
                ++m_outcome.added;
            } else {
                ++m_outcome.updated;
                if (entry.how == StoredAs::Moved) {
                    ++m_outcome.moved;
                }
            }
            if (file.probe_skipped) {
                ++m_outcome.unchanged;
            }
        }
        if (result == Result::Finished && !m_folder.isEmpty()) {
            // Followed from now on, and rescanned at start-up when it changed meanwhile.
            remember_scanned_folder(*m_db, m_folder);
        }
        transaction.commit();
        qCDebug(lc_library) << "scan: rows written in" << clock.elapsed() << "ms";
    } catch (const DatabaseError& e) {
        // The transaction rolled back: the library is exactly as it was before the scan.
        m_outcome.error = e.user_text();
        qCWarning(lc_library).noquote() << QStringLiteral("Scan : échec de la vidéothèque :") << e.message();
        finish(Result::Failed);
        return;
    }
    finish(result);
}

void FolderScanRunner::cancel()
{
    if (!m_running) {
        return;
    }
    if (m_walk) {
        // Still walking: nothing examined, nothing to keep.
        m_walk = nullptr;
        *m_cancelled = true;
        finish(Result::Cancelled);
        return;
    }
    // The files whose work has ended are kept, taken before the children are killed so that
    // none of them is a half-examined one.
    for (size_t i = size_t(m_next_done); i < m_futures.size(); ++i) {
        if (m_futures[i].isFinished()) {
            m_examined.push_back(m_futures[i].result());
        }
    }
    // The other workers return as soon as their child is killed; their results are dropped.
    *m_cancelled = true;
    m_outcome.left = int(m_files.size() - qsizetype(m_examined.size()));
    write_examined(Result::Cancelled);
}

void FolderScanRunner::finish(Result result)
{
    m_running = false;
    m_db = nullptr;
    m_outcome.result = result;
    if (result == Result::Failed || result == Result::NoVideos) {
        m_outcome.added = 0;
        m_outcome.updated = 0;
        m_outcome.unchanged = 0;
        m_outcome.moved = 0;
    }
    m_known.clear();
    m_futures.clear();
    m_examined.clear();
    const Outcome outcome = m_outcome;
    qCDebug(lc_library) << "scan ended:" << int(result) << "added" << outcome.added << "updated"
                        << outcome.updated << "unchanged" << outcome.unchanged << "left" << outcome.left
                        << "vanished" << outcome.vanished;
    emit finished(outcome);
}

} // namespace orvela
