// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/opened_paths.h"

#include "app/app_paths.h"
#include "library/database.h"
#include "library/folder_scan.h"

#include <QFileInfo>
#include <QUrl>
#include <QVariant>

namespace orvela {

namespace {

// The path is compared as text, so callers pass it in the form sort_opened_paths gives videos:
// absolute, cleaned, with native separators.
const char* const kFindByPath = "SELECT id FROM videos WHERE path = ?";

} // namespace

OpenedPaths sort_opened_paths(const QStringList& arguments, const QString& working_dir)
{
    OpenedPaths opened;
    for (const QString& argument : arguments) {
        QString path = argument;
        if (argument.startsWith(QLatin1String("file://"))) {
            path = QUrl(argument).toLocalFile();
        }
        // An empty path must stay empty: absoluteFilePath would turn it into working_dir itself,
        // and the whole folder would be opened.
        const QFileInfo info(path.isEmpty() ? QString() : QDir(working_dir).absoluteFilePath(path));
        if (path.isEmpty() || !info.exists()) {
            opened.ignored.append(argument);
        } else if (info.isDir()) {
            opened.folders.append(QDir::cleanPath(info.absoluteFilePath()));
        } else if (info.isFile() && is_video_file_name(info.fileName())) {
            opened.videos.append(QDir::toNativeSeparators(QDir::cleanPath(info.absoluteFilePath())));
        } else {
            opened.ignored.append(argument);
        }
    }
    return opened;
}

// Ids come back in the order of the paths, each once. Every new video has its own transaction, so
// a failure on a later one keeps those already stored.
QList<qint64> catalogue_opened_videos(Database& db, const QStringList& videos)
{
    QList<qint64> ids;
    for (const QString& path : videos) {
        QVariant id = db.query_value(QString::fromLatin1(kFindByPath), {path});
        if (!id.isValid() || id.isNull()) {
            // Examined before the write begins: ffmpeg's time holds no transaction open.
            const ScannedFile file = examine_video_file(path);
            Transaction transaction(db);
            store_scanned_file(db, file);
            refresh_listed_videos(db);
            transaction.commit();
            // Asked again now that the row may exist; a path that still has no id is left out of
            // the result.
            id = db.query_value(QString::fromLatin1(kFindByPath), {path});
        }
        if (id.isValid() && !id.isNull() && !ids.contains(id.toLongLong())) {
            ids.append(id.toLongLong());
        }
    }
    return ids;
}

} // namespace orvela
