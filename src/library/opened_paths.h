// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

namespace orvela {

class Database;

// What the program was handed when it started (the menu entry's files, a file manager's
// "Open with"): videos to play and folders to scan, each in the order given, as absolute paths.
struct OpenedPaths {
    QStringList videos;
    QStringList folders;
    // Arguments that are neither an existing video file nor an existing folder.
    QStringList ignored;
};

// Sorts the arguments; a relative path is taken from working_dir, a file:// address is taken as
// its local file. Never throws.
OpenedPaths sort_opened_paths(const QStringList& arguments, const QString& working_dir = QDir::currentPath());

// The library id of each video, in order: the row of that path when the library has one,
// otherwise a row made now as a scan makes it (metadata, poster, duration: ffmpeg runs for each
// new file). Throws DatabaseError; a file the library already holds is not examined again.
QList<qint64> catalogue_opened_videos(Database& db, const QStringList& videos);

} // namespace orvela
