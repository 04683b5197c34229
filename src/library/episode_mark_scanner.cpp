// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/episode_mark_scanner.h"

#include <QDir>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "app/logging.h"
#include "app/process_launcher.h"
#include "app/worker_pool.h"
#include "library/database.h"

namespace orvela {

namespace {

// A season's ffmpeg runs take about a second per 45-minute episode; a child past this has hung.
constexpr double kFingerprintTimeoutSeconds = 60.0;

// The season part is empty when the library has no season for the files. The line break keeps the
// two parts apart: without it, folder "/tv/Show1" with season 2 and folder "/tv/Show" with season
// 12 would give the same text.
QString season_id(const SeasonToMark& season)
{
    return season.folder + QLatin1Char('\n') + season.season.toString();
}

// Both sides are cleaned first, so "/tv/Show/" and "/tv/./Show" count as "/tv/Show". The
// comparison is of text alone: a subfolder of a listed folder does not match, and an empty list
// matches nothing.
bool folder_among(const QString& folder, const QStringList& folders)
{
    const QString clean = QDir::cleanPath(folder);
    for (const QString& other : folders) {
        if (QDir::cleanPath(other) == clean) {
            return true;
        }
    }
    return false;
}

} // namespace

EpisodeMarkScanner::EpisodeMarkScanner(QObject* parent) : QObject(parent)
{
    m_timer = new QTimer(this);
    // Single shot: each job is armed by run_soon() or by job_done() once the one before has ended,
    // so the timer cannot fire into a job that is still running.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &EpisodeMarkScanner::start_job);
}

EpisodeMarkScanner::~EpisodeMarkScanner()
{
    stop();
}

// A timer due sooner is left alone: with 500 ms to go, a call for 1000 changes nothing, while a
// call for 0 brings the start forward. Starting the timer here opens a new pass, hence the emptied
// m_done; job_done() starts the timer itself between seasons in order to keep that set.
void EpisodeMarkScanner::run_soon(int delay_ms)
{
    if (is_running()) {
        return;
    }
    if (!m_timer->isActive() || m_timer->remainingTime() > delay_ms) {
        m_done.clear();
        m_timer->start(std::max(0, delay_ms));
    }
}

void EpisodeMarkScanner::stop()
{
    m_timer->stop();
    m_waiting_for_players = false;
    if (m_job) {
        m_job->cancel.store(true);
    }
    if (m_watcher) {
        // The worker ends on its own (its child is killed within a moment) and its answer is
        // dropped: nothing waits for it here.
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
    // The worker holds its own share of the Job, so the cancel flag it reads outlives this reset.
    m_job.reset();
}

// The job's folder is empty until run_job() has chosen a season, and it is read under the mutex
// because the worker writes it.
void EpisodeMarkScanner::players_changed()
{
    const QStringList busy = m_busy ? m_busy() : QStringList();
    if (m_job) {
        const std::lock_guard<std::mutex> lock(m_job->mutex);
        if (!m_job->folder.isEmpty() && folder_among(m_job->folder, busy)) {
            m_job->cancel.store(true);
        }
    }
    // Nothing here checks that the skipped folder is free again: the next job takes a fresh list
    // of busy folders, and job_done() sets the flag again if seasons are still held back.
    if (m_waiting_for_players && !is_running()) {
        m_waiting_for_players = false;
        run_soon(BETWEEN_SEASONS_MS);
    }
}

void EpisodeMarkScanner::start_job()
{
    if (!m_db || !m_db->is_open() || is_running()) {
        return;
    }
    // A fresh Job for each run: a cancel flag raised for an earlier season cannot stop this one.
    m_job = std::make_shared<Job>();
    m_watcher = new QFutureWatcher<Outcome>(this);
    // Connected before the future is set, so that a job that ends at once is still noticed.
    connect(m_watcher, &QFutureWatcher<Outcome>::finished, this, &EpisodeMarkScanner::job_done);
    m_watcher->setFuture(QtConcurrent::run(worker_pool(), &EpisodeMarkScanner::run_job, m_db->path(),
                                           m_busy ? m_busy() : QStringList(), m_done, m_job));
}

// Runs on a pool thread and touches no member: all it needs comes in as copies, besides the shared
// Job. It handles one season at most, and job_done() arms the next run.
EpisodeMarkScanner::Outcome EpisodeMarkScanner::run_job(const QString& library_path, const QStringList& busy,
                                                        const QSet<QString>& done,
                                                        const std::shared_ptr<Job>& job)
{
    QThread* thread = QThread::currentThread();
    const QThread::Priority priority = thread->priority();
    thread->setPriority(QThread::LowestPriority);
    ChildRunScope scope(&job->cancel);
    Outcome outcome;
    try {
        Database db;
        db.open(library_path, true);
        const std::vector<SeasonToMark> seasons = fetch_seasons_to_mark(db);
        db.close();
        for (const SeasonToMark& season : seasons) {
            // Tested before the busy folders, so that a season already done does not set
            // skipped_busy and make the pass wait for a player for nothing.
            if (done.contains(season_id(season))) {
                continue;
            }
            if (folder_among(season.folder, busy)) {
                outcome.skipped_busy = true;
                continue;
            }
            outcome.chosen = true;
            outcome.season = season;
            break;
        }
    } catch (const DatabaseError& error) {
        outcome.error = error.message();
    }
    if (outcome.chosen && !job->cancel.load()) {
        {
            // The lock covers the assignment alone. Held during the detection below, it would
            // block players_changed(), and the main thread with it, until the season was finished.
            const std::lock_guard<std::mutex> lock(job->mutex);
            job->folder = outcome.season.folder;
        }
        // Built in the order of season.files, since store_season_marks() pairs marks and files by
        // index.
        std::vector<SeasonEpisode> episodes;
        for (const SeasonFile& file : outcome.season.files) {
            episodes.push_back({file.path, file.duration});
        }
        FingerprintOptions options;
        options.timeout_seconds = kFingerprintTimeoutSeconds;
        options.low_priority = true;
        outcome.marks = detect_season_marks(episodes, options, &job->cancel);
    }
    // The thread goes back to a shared pool, so its priority must be restored. InheritPriority can
    // be read from a thread but is not accepted by setPriority(), hence the normal priority in its
    // place.
    if (priority != QThread::InheritPriority) {
        thread->setPriority(priority);
    } else {
        thread->setPriority(QThread::NormalPriority);
    }
    return outcome;
}

void EpisodeMarkScanner::job_done()
{
    const Outcome outcome = m_watcher->result();
    // Read before m_job is let go below. A cancelled job still reports its season as chosen, so
    // this flag is what keeps its incomplete marks from being stored.
    const bool cancelled = m_job && m_job->cancel.load();
    m_watcher->deleteLater();
    m_watcher = nullptr;
    m_job.reset();
    if (!outcome.error.isEmpty()) {
        qCWarning(lc_library) << "titles and credits: the library could not be read:" << outcome.error;
        emit pass_finished();
        return;
    }
    if (!outcome.chosen) {
        // Nothing left, or only seasons a player is on: those wait for it to close.
        m_waiting_for_players = outcome.skipped_busy;
        emit pass_finished();
        return;
    }
    if (cancelled) {
        // A player opened on that season: the others go on, it waits.
        m_waiting_for_players = true;
        m_timer->start(BETWEEN_SEASONS_MS);
        return;
    }
    // Noted before the write, so that a season whose files change meanwhile is not chosen again in
    // this pass.
    m_done.insert(season_id(outcome.season));
    if (m_db && m_db->is_open()) {
        try {
            store_season_marks(*m_db, outcome.season, outcome.marks);
            emit season_marked(outcome.season.folder);
        } catch (const DatabaseError& error) {
            qCWarning(lc_library) << "titles and credits: not written:" << error.message();
            emit pass_finished();
            return;
        }
    }
    m_timer->start(BETWEEN_SEASONS_MS);
}

} // namespace orvela
