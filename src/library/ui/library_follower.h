// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "library/folder_watch.h"
#include "library/ui/folder_scan_runner.h"

namespace orvela {

class Database;

// Keeps the library up with the folders the user scanned, without being asked: files that
// come into them are catalogued once they stopped growing, with the usual scan and its summary
// in the status line; at start-up, the folders changed since their scan are scanned again in
// the background, and a folder whose drive is missing is said to be offline, its videos kept.
class LibraryFollower : public QObject {
    Q_OBJECT

public:
    // The open library, or nullptr once the window has closed it.
    using LibraryAccess = std::function<Database*()>;
    using StatusLine = std::function<void(const QString&)>;
    // True while the user's own scan runs: the follower's wait for it.
    using Busy = std::function<bool()>;

    LibraryFollower(LibraryAccess library, StatusLine status, Busy busy, QObject* parent = nullptr);

    // The timing new followers take (tests shorten it); the system's defaults otherwise.
    static void set_timing_for_tests(const FolderWatch::Timing& timing);

    // Reads the folders scanned before: offline ones are told, the others followed, and those
    // whose modification time changed since are scanned again.
    void start();
    // After the user's own scan: follows the folder it remembered, then runs what waited.
    void user_scan_ended();

    FolderWatch* watch() const { return m_watch; }
    FolderScanRunner* runner() const { return m_runner; }
    QStringList offline_folders() const { return m_offline; }

signals:
    // Rows were added or refreshed: the view is to be read again, then the scan's summary
    // ("1 vidéo(s) ajoutée(s) · 0 vidéo(s) mise(s) à jour") put in the status line.
    void catalogued(const QString& summary);

private:
    struct Job {
        QString folder;    // a whole folder to scan again
        QStringList files; // or the files that came
    };

    void queue(const Job& job);
    void run_next();
    void ended(const FolderScanRunner::Outcome& outcome);

    LibraryAccess m_library;
    StatusLine m_status;
    Busy m_busy;
    FolderWatch* m_watch;
    FolderScanRunner* m_runner;
    QList<Job> m_jobs;
    QStringList m_offline;
};

} // namespace orvela
