// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/missing_media_resolver.h"

#include <cmath>

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "app/logging.h"
#include "app/worker_pool.h"
#include "library/database.h"
#include "library/video_row.h"
#include "media/video_duration.h"
#include "media/video_poster.h"

namespace orvela {

namespace {

// Finds posters and durations that rows lack, without blocking the caller. request() decides what
// is missing and queues a job, start_waiting() launches jobs up to the limit, and launch() does
// the look-up on worker_pool(). The watcher's finished handler then runs on the resolver's thread,
// where apply() records failures, writes to the database and emits media_resolved. The worker
// touches none of the resolver's members, so they need no lock as long as request() is called on
// that same thread.
const char* const kStoreDuration = "UPDATE videos SET duration=? WHERE id=?";
// Unlike the duration's statement, this one also moves updated_at.
const char* const kStorePoster = "UPDATE videos SET poster_path=?, updated_at=CURRENT_TIMESTAMP WHERE id=?";
// ffmpeg runs as a child process; two at a time keep the window responsive on a small
// machine while a page of new videos is worked through.
constexpr int kRunningLimit = 2;

} // namespace

MissingMediaResolver::MissingMediaResolver(Database& db, QObject* parent) : QObject(parent), m_db(db)
{
}

MissingMediaResolver::~MissingMediaResolver() = default;

QString MissingMediaResolver::stored_poster(const VideoRow& row)
{
    const QString stored = row.text(QStringLiteral("poster_path"));
    // A file test and a few string checks: cheap enough for every card of a page.
    return is_generic_or_bad_poster(stored, row.path()) ? QString() : stored;
}

double MissingMediaResolver::stored_duration(const VideoRow& row)
{
    const double duration = row.has(QStringLiteral("duration")) ? row.real(QStringLiteral("duration")) : 0.0;
    // NaN, infinite, zero and negative values all come back as 0.0, which means unknown.
    return std::isfinite(duration) && duration > 0 ? duration : 0.0;
}

bool MissingMediaResolver::failed(const QString& videoPath) const
{
    return m_failed_posters.contains(videoPath) || m_failed_durations.contains(videoPath);
}

void MissingMediaResolver::request(const VideoRow& row)
{
    const QString path = row.path();
    // A path already waiting or running is not queued twice.
    if (row.is_null() || path.isEmpty() || m_pending.contains(path)) {
        return;
    }
    const QString stored = row.text(QStringLiteral("poster_path"));
    // Failures are kept apart for each kind: a video whose poster was not found can still have its
    // duration looked up.
    const bool wants_poster = stored_poster(row).isEmpty() && !m_failed_posters.contains(path);
    const bool wants_duration = stored_duration(row) <= 0 && !m_failed_durations.contains(path);
    if (!wants_poster && !wants_duration) {
        return;
    }
    const int request_id = ++m_last_request_id;
    m_pending.insert(path, request_id);
    m_waiting.append(Job{path, row.id(), request_id, stored, wants_poster, wants_duration});
    start_waiting();
}

void MissingMediaResolver::start_waiting()
{
    while (m_running < kRunningLimit && !m_waiting.isEmpty()) {
        launch(m_waiting.takeFirst());
    }
}

void MissingMediaResolver::launch(const Job& job)
{
    ++m_running;
    // The watcher is a child of the resolver: once the resolver is gone nothing is
    // delivered, and the worker finishes on its own with nobody listening.
    auto* watcher = new QFutureWatcher<Outcome>(this);
    // Connected before setFuture(), so that a very quick job cannot finish unheard.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, job] {
        watcher->deleteLater();
        --m_running;
        Outcome outcome;
        const QFuture<Outcome> future = watcher->future();
        // Without a result, a default Outcome goes on to apply(), so the path still leaves
        // m_pending.
        if (!future.isCanceled() && future.resultCount() > 0) {
            outcome = future.result();
        }
        apply(job.path, job.id, job.request_id, job.wants_poster, job.wants_duration, job.stored, outcome);
        // A slot of media_resolved may already have called request() and taken the free place; the
        // loop's limit then stops this call.
        start_waiting();
    });
    // The worker may outlive the resolver, so it gets copies and never this.
    const QString path = job.path;
    const QString stored = job.stored;
    const bool wants_poster = job.wants_poster;
    const bool wants_duration = job.wants_duration;
    watcher->setFuture(QtConcurrent::run(worker_pool(), [path, stored, wants_poster, wants_duration] {
        Outcome outcome;
        if (wants_poster) {
            outcome.poster = resolve_video_visual(path, stored);
        }
        if (wants_duration) {
            outcome.duration = get_video_duration_seconds(path);
        }
        return outcome;
    }));
}

void MissingMediaResolver::apply(const QString& path, qint64 id, int request_id, bool wanted_poster,
                                 bool wanted_duration, const QString& stored, const Outcome& outcome)
{
    // Only the request still recorded for this path may report its outcome.
    if (m_pending.value(path) != request_id) {
        return;
    }
    m_pending.remove(path);
    if (wanted_poster && outcome.poster.isEmpty()) {
        m_failed_posters.insert(path);
    }
    // Written as a negation so that NaN counts as a failure too.
    if (wanted_duration && !(outcome.duration > 0)) {
        m_failed_durations.insert(path);
    }
    if (m_db.is_open()) {
        // A failed write is not fatal: the values are still shown, and looked up again in
        // a later run.
        try {
            // When a stored poster was rejected and no other was found, the empty text is written
            // over it. An unchanged value costs no write.
            if (wanted_poster && outcome.poster != stored) {
                m_db.execute(QString::fromLatin1(kStorePoster), {outcome.poster, id});
            }
            if (wanted_duration && outcome.duration > 0) {
                m_db.execute(QString::fromLatin1(kStoreDuration), {outcome.duration, id});
            }
        } catch (const DatabaseError& e) {
            qCWarning(lc_browser) << "video" << id << "found poster or duration not kept:" << e.message();
        }
        const bool found =
            (wanted_poster && !outcome.poster.isEmpty()) || (wanted_duration && outcome.duration > 0);
        if (found) {
            // An empty poster or a duration of 0.0 tells the receiver that this part brought
            // nothing.
            emit media_resolved(id, wanted_poster ? outcome.poster : QString(),
                                wanted_duration ? outcome.duration : 0.0);
        }
    }
}

} // namespace orvela
