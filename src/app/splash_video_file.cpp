// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/splash_video_file.h"

#include <QDir>
#include <QFileInfo>

#include "app/app_paths.h"

namespace orvela {

// Looks for an intro video by trying a fixed list of names in six folders and returns the
// link-free path of the first usable file. The folder loop is the outer one, so a late name in an
// early folder beats the first name in a later one: APP_DIR/assets/intro.mp4 wins over
// APP_DIR/splash_video.mp4. Only the names are kept between calls; the folders and the disk are
// read again by each search.
const QStringList& SPLASH_VIDEO_NAMES()
{
    static const QStringList names{QStringLiteral("splash_video.mp4"), QStringLiteral("video_splash.mp4"),
                                   QStringLiteral("orvela_video_splash.mp4"), QStringLiteral("intro.mp4")};
    return names;
}

QStringList splash_video_folders()
{
    // When the working folder is APP_DIR or its parent, the same folders appear twice; the second
    // pass only repeats lookups that already found nothing.
    const QString app = APP_DIR();
    const QString parent = QFileInfo(app).dir().absolutePath();
    const QString cwd = QDir::currentPath();
    // Each assets folder before the folder that holds it.
    return {QDir(app).filePath(QStringLiteral("assets")),    app,
            QDir(parent).filePath(QStringLiteral("assets")), parent,
            QDir(cwd).filePath(QStringLiteral("assets")),    cwd};
}

std::optional<QString> find_splash_video_file()
{
    for (const QString& folder : splash_video_folders()) {
        for (const QString& name : SPLASH_VIDEO_NAMES()) {
            const QFileInfo candidate(QDir(folder).filePath(name));
            // canonicalFilePath resolves links, and is empty for a dangling one.
            const QString resolved = candidate.canonicalFilePath();
            if (resolved.isEmpty()) {
                continue;
            }
            const QFileInfo target(resolved);
            // An empty file or a folder bearing one of the names does not end the search: the next
            // name is tried.
            if (target.isFile() && target.size() > 0) {
                return resolved;
            }
        }
    }
    return std::nullopt;
}

} // namespace orvela
