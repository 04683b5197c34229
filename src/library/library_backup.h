// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace orvela {

class Database;

// Copies of the library kept in "backups" beside it, in the data folder: the user's own values
// (favourites, positions, the protected space's record) can come back from one when the
// file is damaged.
QString library_backup_dir(const QString& library_path);

// How many good copies are kept: the newest ones.
inline constexpr int LIBRARY_BACKUPS_KEPT = 3;

// The copies in dir, newest first ("orvela_video_qt-20270103-224500.sqlite3").
QStringList library_backups(const QString& dir);

// True when dir holds no copy made on that day.
bool library_backup_due(const QString& dir, const QDate& today);

// Copies the library db has open to dir with SQLite's online backup, under a temporary name;
// checks the copy with SQLite's integrity check and only then gives it its name, and removes
// the copies past the newest LIBRARY_BACKUPS_KEPT. A copy of a damaged library fails its
// check and is removed: the good ones stay. Also removes the temporary files of a run that was
// killed. The copy's path, or empty when none was made. Blocks on the disk; never throws.
QString back_up_library(Database& db, const QString& dir);

// What a restore did.
struct LibraryRestore {
    bool ok = false;
    QString backup;       // the copy it started from
    QString kept_aside;   // where the damaged file now is
    int rows_updated = 0; // rows whose newer values came from the damaged file
    int rows_added = 0;   // rows only the damaged file had
    QString error;        // for the log, when not ok
};

// Rebuilds the library file at library_path from the newest good copy in its backup folder
// plus what can still be read from the damaged file: for a video in both, the damaged file's
// values win when it changed them later (its updated_at is newer); a video only the damaged
// file holds comes back as it reads; a row whose path or time is not believable (bytes of a
// damaged page) is left out; its settings (the protected space's record) win when
// readable. The damaged file is kept aside under "<library>.damaged-<time>" and the rebuilt
// one takes its place. Run it with the library closed, or at least no longer written.
// Never throws.
LibraryRestore restore_library_from_backup(const QString& library_path);

} // namespace orvela
