// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/ffmpeg_locator.h"

#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include "app/app_paths.h"
#include "app/logging.h"

namespace orvela {

namespace {

// Finds the ffmpeg and ffprobe executables and remembers each answer for the run. Each getter
// locks its own cache, searches on the first request and returns the stored path afterwards; both
// searches go through find_tool, which tries the program's folder before PATH. A failed search is
// remembered too, so a tool installed later is not noticed until a restart or a cache reset.
QString executable_name(const QString& tool)
{
#ifdef Q_OS_WIN
    return tool + QStringLiteral(".exe");
#else
    return tool;
#endif
}

// Main thread and hover workers may ask at the same moment: the first lookup fills
// the cache under the lock, everyone else reads that answer.
struct ExecutableCache {
    QMutex mutex;
    // No value means not looked up yet; an empty string means looked up and not found.
    std::optional<QString> path;
};

ExecutableCache& cache()
{
    static ExecutableCache instance;
    return instance;
}

ExecutableCache& probe_cache()
{
    static ExecutableCache instance;
    return instance;
}

bool is_runnable(const QString& candidate)
{
    const QFileInfo info(candidate);
    // The file test matters on Unix, where folders usually carry the execute bit: with the
    // ffmpeg/bin layout, the first candidate, app_dir/ffmpeg, is itself a folder.
    return info.isFile() && info.isExecutable();
}

// tool beside the program (app_dir/tool, then app_dir/ffmpeg/bin/tool), else on PATH.
QString find_tool(const QString& app_dir, const QString& tool)
{
    // An empty path would make QDir stand for the current directory, and a tool lying there would
    // be picked up.
    if (!app_dir.isEmpty()) {
        const QDir dir(app_dir);
        const QString name = executable_name(tool);
        for (const QString& candidate :
             {dir.filePath(name), dir.filePath(QStringLiteral("ffmpeg/bin/") + name)}) {
            if (is_runnable(candidate)) {
                return QDir::toNativeSeparators(QFileInfo(candidate).absoluteFilePath());
            }
        }
    }
    const QString on_path = QStandardPaths::findExecutable(tool);
    return on_path.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(on_path).absoluteFilePath());
}

} // namespace

QString find_ffmpeg_exe(const QString& app_dir)
{
    return find_tool(app_dir, QStringLiteral("ffmpeg"));
}

QString find_ffprobe_exe(const QString& app_dir)
{
    return find_tool(app_dir, QStringLiteral("ffprobe"));
}

QString get_ffmpeg_exe()
{
    ExecutableCache& c = cache();
    QMutexLocker locker(&c.mutex);
    if (!c.path) {
        c.path = find_ffmpeg_exe(APP_DIR());
#ifndef NDEBUG
        if (c.path->isEmpty()) {
            qCWarning(lc_media, "FFmpeg introuvable : ni à côté du programme ni dans le PATH ; "
                                "durées, affiches et aperçus restent vides.");
        }
#endif
    }
    // The copy is made before the locker's destructor runs, so a reset in another thread cannot
    // change the text while it is read.
    return *c.path;
}

QString get_ffprobe_exe()
{
    ExecutableCache& c = probe_cache();
    QMutexLocker locker(&c.mutex);
    if (!c.path) {
        c.path = find_ffprobe_exe(APP_DIR());
    }
    return *c.path;
}

void reset_ffmpeg_cache_for_tests()
{
    // The locks are taken one after the other, never both at once, so this cannot deadlock with
    // the getters.
    for (ExecutableCache* c : {&cache(), &probe_cache()}) {
        QMutexLocker locker(&c->mutex);
        c->path.reset();
    }
}

} // namespace orvela
