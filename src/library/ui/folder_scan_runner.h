// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "library/folder_scan.h"

namespace orvela {

class Database;

// One folder scan against the library, as a job: start() returns at once, the walk and the
// per-file ffmpeg work run on a small pool of workers (at most one per core), and once every
// file is examined the rows are written in one short transaction on the main thread, then
// finished() reports the outcome. No transaction is open while the files are examined, so
// the library's other writes (a player's position, a play count) commit on their own and a
// cancelled or failed scan cannot take them along. status_changed() names every file, in
// order.
class FolderScanRunner : public QObject {
    Q_OBJECT

public:
    enum class Result { NoVideos, Finished, Failed, Cancelled };

    struct Outcome {
        Result result = Result::NoVideos;
        // Videos as the lists show them: the extras and later parts of films are `attached`.
        int added = 0;
        int updated = 0;
        // Files whose duration was taken from their unchanged row, without ffmpeg.
        int unchanged = 0;
        // Of the updated files, those found under a new name or in a new folder: their rows
        // moved with them.
        int moved = 0;
        // Files kept under their film, added or updated: a trailer, a featurette, a film's
        // second part.
        int attached = 0;
        // After a cancel: the files not examined yet, left for the next scan.
        int left = 0;
        // Files gone (removed or renamed) between the walk and their row: they get none.
        int vanished = 0;
        QString error;
        // Entries the scan found but cannot catalogue (a name that is not UTF-8, a path
        // too long), as far as they can be shown.
        QStringList unreadable;
        // Everything the walk left out, and why (the names above among them).
        WalkProblems left_out;
        // New files ffmpeg could not measure: they get their row with an unknown duration
        // and are named once, by the scan that adds them.
        QStringList unknown_duration;
    };

    explicit FolderScanRunner(QObject* parent = nullptr);
    ~FolderScanRunner() override;

    bool is_running() const { return m_running; }

    // How many files are examined at once: one per core unless set otherwise, at least one.
    // Ignored while a scan runs.
    void set_worker_count(int count);

    // Starts a scan of folder into db and returns at once; a call while a scan runs is
    // ignored. db must stay open until finished() or cancel().
    void start(Database& db, const QString& folder);
    // The same for the files given, without a walk (files that came into a followed folder).
    void start_files(Database& db, const QStringList& files);

    // Stops a running scan at once: the running ffmpeg children are killed, the files examined
    // to the end so far are written in one short transaction, and finished() reports Cancelled
    // (or Failed, when that write fails) before this returns.
    void cancel();

    // The status text shown while file number `index` (1-based) is examined.
    static QString status_text(int index, int total, const QString& path);

    // The status line after a scan that left entries out: "N fichier(s) ignoré(s) : nom
    // illisible"; the empty text when there are none.
    static QString ignored_text(int count);

signals:
    // A scan has begun: its walk of the folder starts.
    void started();
    // The file now awaited, as status_text() words it.
    void status_changed(const QString& text);
    // How many of the scan's files have been examined so far, out of total.
    void progress(int done, int total);
    // The scan has ended, whatever its result.
    void finished(const orvela::FolderScanRunner::Outcome& outcome);

private:
    struct Walk {
        QStringList files;
        WalkProblems problems;
        // What the library knows of earlier scans, read on the walk's worker too (tens of
        // thousands of rows would otherwise hold the window); unread when that failed.
        QHash<QString, KnownFile> known;
        bool known_read = false;
    };

    void start_with(Database& db, const QString& folder, const std::function<Walk()>& walk);
    void walked(QFutureWatcher<Walk>* watcher);
    void start_more(int up_to);
    void advance();
    void write_examined(Result result);
    void finish(Result result);

    QThreadPool m_pool;
    bool m_running = false;
    // Per scan, so that the workers of a cancelled scan never see the flag of the next.
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    Database* m_db = nullptr;
    QString m_folder; // the folder walked; empty for files given
    QFutureWatcher<Walk>* m_walk = nullptr;
    Outcome m_outcome;
    QStringList m_files;
    QHash<QString, KnownFile> m_known;
    std::vector<QFuture<ScannedFile>> m_futures;
    std::vector<ScannedFile> m_examined;
    int m_next_to_start = 0;
    int m_next_done = 0;
    int m_announced = -1;     // the last file whose status was given
    quint64 m_generation = 0; // which scan a worker's answer belongs to
};

} // namespace orvela
