// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/folder_watch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#include "app/app_paths.h"
#include "library/database.h"
#include "library/video_row.h"

namespace orvela {

namespace {

// Keeps a record of scanned folders in the library database, tells when one is unreachable, and
// follows folder trees for new or changed video files. FolderWatch holds the followed folders in
// m_folders with the stamps of their videos, and watch() fills it through add_folder(). Notices
// from QFileSystemWatcher and time differences found by poll() both end in folder_changed(), which
// compares a folder with its stored stamps and puts differing files in m_waiting. check_waiting()
// looks at those on a timer and emits files_settled() once their stamps hold still. Timers and
// notices need a running event loop in the object's thread.
const char* const kCreateFolders = "CREATE TABLE IF NOT EXISTS scanned_folders (path TEXT PRIMARY KEY, "
                                   "modified_ms INTEGER NOT NULL, scanned_at TEXT DEFAULT CURRENT_TIMESTAMP)";
// The upsert leaves a known folder its rowid, so scanning it again renews its time but not its
// place in kSelectFolders; INSERT OR REPLACE would move it to the end.
const char* const kRememberFolder = "INSERT INTO scanned_folders (path, modified_ms) VALUES (?, ?) "
                                    "ON CONFLICT(path) DO UPDATE SET modified_ms = excluded.modified_ms, "
                                    "scanned_at = CURRENT_TIMESTAMP";
const char* const kSelectFolders = "SELECT path, modified_ms FROM scanned_folders ORDER BY rowid";
// A range instead of LIKE, so % and _ in a folder name match only themselves. 1114111 is the
// highest Unicode code point, which puts the upper bound after the paths that start with ?1.
const char* const kAnyRowBelow =
    "SELECT 1 FROM videos WHERE path >= ?1 AND path < ?1 || char(1114111) LIMIT 1";

// File systems that send no change notices for changes made elsewhere.
const QStringList kNetworkFileSystems{
    QStringLiteral("nfs"),   QStringLiteral("nfs4"),       QStringLiteral("cifs"), QStringLiteral("smb3"),
    QStringLiteral("smbfs"), QStringLiteral("fuse.sshfs"), QStringLiteral("9p"),   QStringLiteral("afs")};

// Watches left for the rest of the system: a quarter of its limit is ours, at most 8192.
int system_watch_share()
{
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    if (!limit.open(QIODevice::ReadOnly)) {
        return 1024;
    }
    bool ok = false;
    const int value = limit.readAll().trimmed().toInt(&ok);
    // A limit of 8192 gives 2048, 65536 gives 16384 and is cut to 8192, and 40 gives 10 and is
    // raised to 16. Text that is no positive int falls back to 1024.
    return ok && value > 0 ? std::clamp(value / 4, 16, 8192) : 1024;
}

bool on_network_file_system(const QString& path)
{
    const QStorageInfo storage(path);
    return storage.isValid() &&
           kNetworkFileSystems.contains(QString::fromLatin1(storage.fileSystemType()).toLower());
}

} // namespace

void remember_scanned_folder(Database& db, const QString& folder)
{
    db.exec(QString::fromLatin1(kCreateFolders));
    // The cleaned path is the key, so "/media/usb/" and "/media/usb" share one row. A folder that
    // is gone by now is stored with -1.
    db.execute(QString::fromLatin1(kRememberFolder), {QDir::cleanPath(folder), folder_modified_ms(folder)});
}

QList<ScannedFolder> fetch_scanned_folders(Database& db)
{
    QList<ScannedFolder> folders;
    // Only read: a library that takes no writes (read-only, damaged) is left as it is.
    if (!db.has_table(QStringLiteral("scanned_folders"))) {
        return folders;
    }
    for (const VideoRow& row : db.query_rows(QString::fromLatin1(kSelectFolders))) {
        folders.append(
            {row.text(QStringLiteral("path")), row.value(QStringLiteral("modified_ms")).toLongLong()});
    }
    return folders;
}

qint64 folder_modified_ms(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() ? info.lastModified().toMSecsSinceEpoch() : -1;
}

bool folder_is_offline(Database& db, const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir() &&
        !QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        return false;
    }
    // The closing slash keeps neighbours out: for "/media/usb", a video in "/media/usb2" does not
    // count as a row below it.
    const QString prefix = QDir::cleanPath(folder) + QLatin1Char('/');
    return db.query_value(QString::fromLatin1(kAnyRowBelow), {prefix}).isValid();
}

QString offline_status_text(const QStringList& folders)
{
    if (folders.isEmpty()) {
        return {};
    }
    return QStringLiteral("Hors ligne : %1 (ses vidéos restent dans la vidéothèque)")
        .arg(folders.join(QStringLiteral(", ")));
}

FolderWatch::FolderWatch(Timing timing, QObject* parent) : QObject(parent), m_timing(timing)
{
    // A limit of 0 is taken as given and leaves every folder to polling; only a negative one asks
    // the system.
    m_limit = m_timing.watch_limit >= 0 ? m_timing.watch_limit : system_watch_share();
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatch::folder_changed);
    m_check_timer.setInterval(m_timing.check_ms);
    connect(&m_check_timer, &QTimer::timeout, this, &FolderWatch::check_waiting);
    m_poll_timer.setInterval(m_timing.poll_ms);
    connect(&m_poll_timer, &QTimer::timeout, this, &FolderWatch::poll);
}

int FolderWatch::watched_folder_count() const
{
    return int(m_watcher.directories().size());
}

int FolderWatch::polled_folder_count() const
{
    return int(std::count_if(m_folders.cbegin(), m_folders.cend(), [](const Folder& f) { return f.polled; }));
}

void FolderWatch::watch(const QString& root)
{
    const QString clean = QDir::cleanPath(root);
    // A root that is no folder right now is not recorded, so a later call can still add it.
    if (m_roots.contains(clean) || !QFileInfo(clean).isDir()) {
        return;
    }
    m_roots << clean;
    add_folder(clean, clean, false);
}

void FolderWatch::add_folder(const QString& path, const QString& root, bool tell_files)
{
    if (m_folders.contains(path)) {
        return;
    }
    // Breadth first, without following links to folders (no loops), as the scan walks.
    QStringList queue{path};
    const bool network = on_network_file_system(path);
    while (!queue.isEmpty()) {
        const QString folder = queue.takeFirst();
        // Reached when roots overlap: a folder already followed keeps its first root, and the walk
        // does not go below it again.
        if (m_folders.contains(folder)) {
            continue;
        }
        Folder state;
        state.root = root;
        // Read before the listing: if an entry arrives in between, the stored time is the older
        // one and the next poll sees a difference.
        state.modified_ms = folder_modified_ms(folder);
        const QDir dir(folder);
        for (const QFileInfo& entry :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (entry.isDir() && !entry.isSymLink()) {
                queue << entry.filePath();
            } else if (entry.isFile() && is_video_file_name(entry.fileName())) {
                const FileStamp stamp{entry.size(), entry.lastModified().toMSecsSinceEpoch()};
                state.files.insert(entry.filePath(), stamp);
                if (tell_files) {
                    m_waiting.insert(entry.filePath(), {root, stamp, {}});
                    m_waiting[entry.filePath()].unchanged.start();
                }
            }
        }
        // The order matters: a system watch is asked for only on a local folder while the limit
        // has room, and a refused addPath() also ends in polling.
        state.polled = network || watched_folder_count() >= m_limit || !m_watcher.addPath(folder);
        m_folders.insert(folder, state);
    }
    if (polled_folder_count() > 0 && !m_poll_timer.isActive()) {
        m_poll_timer.start();
    }
    if (!m_waiting.isEmpty() && !m_check_timer.isActive()) {
        m_check_timer.start();
    }
}

void FolderWatch::folder_changed(const QString& path)
{
    auto found = m_folders.find(path);
    if (found == m_folders.end()) {
        return;
    }
    // Copied, because add_folder() below inserts into m_folders and may invalidate found; for the
    // same reason found->files is set before that loop.
    const QString root = found->root;
    const QDir dir(path);
    if (!dir.exists()) {
        // Gone, or its drive unplugged: its rows stay as they are.
        m_watcher.removePath(path);
        m_folders.erase(found);
        return;
    }
    found->modified_ms = folder_modified_ms(path);
    QHash<QString, FileStamp> now;
    QStringList new_folders;
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && !entry.isSymLink()) {
            if (!m_folders.contains(entry.filePath())) {
                new_folders << entry.filePath();
            }
        } else if (entry.isFile() && is_video_file_name(entry.fileName())) {
            const FileStamp stamp{entry.size(), entry.lastModified().toMSecsSinceEpoch()};
            now.insert(entry.filePath(), stamp);
            const auto known = found->files.constFind(entry.filePath());
            // A file already waiting keeps its entry and its running clock; check_waiting()
            // notices by itself when the stamp moves on.
            if ((known == found->files.constEnd() || *known != stamp) &&
                !m_waiting.contains(entry.filePath())) {
                Waiting waiting{root, stamp, {}};
                waiting.unchanged.start();
                m_waiting.insert(entry.filePath(), waiting);
            }
        }
    }
    // Replacing the whole table drops files that have gone, so one that returns under the same
    // name counts as new.
    found->files = now;
    for (const QString& folder : new_folders) {
        // A folder copied in whole: its files are new too.
        add_folder(folder, root, true);
    }
    if (!m_waiting.isEmpty() && !m_check_timer.isActive()) {
        m_check_timer.start();
    }
}

void FolderWatch::check_waiting()
{
    QHash<QString, QStringList> ready;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        const QFileInfo info(it.key());
        if (!info.isFile()) {
            it = m_waiting.erase(it); // gone again before it settled
            continue;
        }
        const FileStamp stamp{info.size(), info.lastModified().toMSecsSinceEpoch()};
        if (stamp != it->stamp) {
            it->stamp = stamp; // still growing
            it->unchanged.restart();
            ++it;
            continue;
        }
        // With the default times, a file whose last change is seen at 2 s restarts its clock there
        // and is ready at about 5 s, on the first check after 3 s without a change.
        if (it->unchanged.elapsed() >= m_timing.settle_ms) {
            ready[it->root] << it.key();
            const QString folder = info.absolutePath();
            // The final stamp becomes the known one, or the next notice for this folder would tell
            // the file again. The test keeps operator[] from creating an entry for a folder no
            // longer followed.
            if (m_folders.contains(folder)) {
                m_folders[folder].files.insert(it.key(), stamp);
            }
            it = m_waiting.erase(it);
            continue;
        }
        ++it;
    }
    if (m_waiting.isEmpty()) {
        m_check_timer.stop();
    }
    // Emitted after the loop, one signal per root, so a slot that calls back into this object
    // cannot disturb the iteration over m_waiting. The sort is needed because a QHash has no fixed
    // order.
    for (auto it = ready.begin(); it != ready.end(); ++it) {
        it->sort();
        emit files_settled(it.key(), *it);
    }
}

void FolderWatch::poll()
{
    // Collected first, since folder_changed() inserts into and erases from m_folders. A vanished
    // folder reads as -1, differs from its stored time and is forgotten there.
    QStringList changed;
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it) {
        if (it->polled && folder_modified_ms(it.key()) != it->modified_ms) {
            changed << it.key();
        }
    }
    for (const QString& folder : changed) {
        folder_changed(folder);
    }
}

} // namespace orvela
