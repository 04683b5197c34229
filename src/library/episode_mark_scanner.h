// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "library/episode_marks_store.h"

class QTimer;

namespace orvela {

class Database;

// Finds the opening titles and end credits of the library's seasons in the background, one
// season at a time: a worker of the shared pool, at the lowest priority, reads which seasons
// are not marked yet through a read-only connection of its own, fingerprints one season's
// episodes with ffmpeg (low-priority children with time limits) and compares them; the marks
// are written on the main thread, and the next season follows. A season whose folder a
// player is playing from waits for it to close, and its work stops at once when a player
// opens there. What is written is kept per file, so a pass stopped by closing the program
// goes on at the next start with the seasons it had not finished.
class EpisodeMarkScanner : public QObject {
    Q_OBJECT

public:
    // The folders players are playing from now.
    using BusyFolders = std::function<QStringList()>;
    // How long the program is left alone after start-up before the first pass.
    static constexpr int IDLE_START_MS = 45'000;
    // The pause between two seasons of a pass.
    static constexpr int BETWEEN_SEASONS_MS = 1'000;

    explicit EpisodeMarkScanner(QObject* parent = nullptr);
    ~EpisodeMarkScanner() override;

    // The library it writes to (main thread), nullptr once closed; the workers open the same
    // file read-only.
    void set_library(Database* db) { m_db = db; }
    void set_busy_folders(BusyFolders busy) { m_busy = std::move(busy); }

    // A pass starts after delay_ms unless one is under way or due sooner.
    void run_soon(int delay_ms = 0);
    // Stops the pass: the running season's children are killed, nothing of it is written.
    void stop();
    // The players changed: a season being worked on in a folder now played from is dropped
    // (and redone later); once the players leave, a pass that skipped their folders resumes.
    void players_changed();

    bool is_running() const { return m_watcher != nullptr; }

signals:
    // The marks of the season in that folder were written.
    void season_marked(const QString& folder);
    // A pass found nothing more to do (or stopped).
    void pass_finished();

private:
    struct Job {
        std::atomic<bool> cancel{false};
        std::mutex mutex;
        QString folder; // the season being worked on, once chosen
    };
    struct Outcome {
        bool chosen = false;
        SeasonToMark season;
        std::vector<EpisodeMarks> marks;
        bool skipped_busy = false;
        QString error;
    };

    void start_job();
    void job_done();
    static Outcome run_job(const QString& library_path, const QStringList& busy, const QSet<QString>& done,
                           const std::shared_ptr<Job>& job);

    Database* m_db = nullptr;
    BusyFolders m_busy;
    QTimer* m_timer = nullptr;
    QFutureWatcher<Outcome>* m_watcher = nullptr;
    std::shared_ptr<Job> m_job;
    // The seasons this pass has done (folder and season), so that a file that changes under
    // it is not redone in a loop.
    QSet<QString> m_done;
    bool m_waiting_for_players = false;
};

} // namespace orvela
