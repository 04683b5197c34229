// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "library/folder_scan.h"

namespace orvela {

class Database;

// A folder the user scanned, as remembered at the end of its scan.
struct ScannedFolder {
    QString path;
    qint64 modified_ms = -1; // the folder's own modification time then
};

// Remembers the folder at the end of its scan, with its modification time (creates the table on
// first use). Throws DatabaseError.
void remember_scanned_folder(Database& db, const QString& folder);
// The folders remembered, oldest scan first; writes nothing. Throws DatabaseError.
QList<ScannedFolder> fetch_scanned_folders(Database& db);
// The folder's modification time, -1 when it cannot be read.
qint64 folder_modified_ms(const QString& folder);
// True when the folder cannot be reached while the library has rows below it: it is gone, or
// it is an empty folder (an unplugged drive leaves its mount point behind). Its rows are kept
// and shown as they were; nothing is read as deleted. Throws DatabaseError.
bool folder_is_offline(Database& db, const QString& folder);
// The status line's word for offline folders: "Hors ligne : /media/usb (ses vidéos restent dans
// la vidéothèque)".
QString offline_status_text(const QStringList& folders);

// Follows the folders below some roots and says which video files came or changed once they
// stopped growing. Folders are watched by the system (QFileSystemWatcher) up to a share of its
// watch limit; past it, and on network file systems, which send no notices, their modification
// times are polled. A file that disappears is only forgotten: its row stays until a full scan.
class FolderWatch : public QObject {
    Q_OBJECT

public:
    struct Timing {
        int settle_ms = 3000; // a file unchanged this long is ready
        int check_ms = 1000;  // how often waiting files are looked at
        int poll_ms = 30000;  // how often polled folders are looked at
        int watch_limit = -1; // folders the system watches at most; -1: a quarter of its limit
    };

    explicit FolderWatch(Timing timing, QObject* parent = nullptr);
    explicit FolderWatch(QObject* parent = nullptr) : FolderWatch(Timing{}, parent) {}

    // Follows every folder below root (already followed roots are left as they are). The
    // files there now are the known ones: only what comes or changes later is told.
    void watch(const QString& root);
    QStringList roots() const { return m_roots; }
    int watched_folder_count() const;
    int polled_folder_count() const;

signals:
    // New or changed video files below root that stopped growing, in name order.
    void files_settled(const QString& root, const QStringList& paths);

private:
    struct Folder {
        QString root;
        qint64 modified_ms = -1;
        QHash<QString, FileStamp> files; // video files directly in it
        bool polled = false;
    };
    struct Waiting {
        QString root;
        FileStamp stamp;
        QElapsedTimer unchanged;
    };

    void add_folder(const QString& path, const QString& root, bool tell_files);
    void folder_changed(const QString& path);
    void check_waiting();
    void poll();

    Timing m_timing;
    int m_limit = 0;
    QFileSystemWatcher m_watcher;
    QTimer m_check_timer;
    QTimer m_poll_timer;
    QStringList m_roots;
    QHash<QString, Folder> m_folders;
    QHash<QString, Waiting> m_waiting;
};

} // namespace orvela
