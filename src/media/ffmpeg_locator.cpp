#include "media/ffmpeg_locator.h"

#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include "app/app_paths.h"

namespace orvela {

namespace {

#ifdef Q_OS_WIN
const QString kExecutableName = QStringLiteral("ffmpeg.exe");
#else
const QString kExecutableName = QStringLiteral("ffmpeg");
#endif

// Main thread and hover workers may ask at the same moment: the first lookup fills
// the cache under the lock, everyone else reads that answer.
struct ExecutableCache {
    QMutex mutex;
    std::optional<QString> path;
};

ExecutableCache& cache()
{
    static ExecutableCache instance;
    return instance;
}

bool is_runnable(const QString& candidate)
{
    const QFileInfo info(candidate);
    return info.isFile() && info.isExecutable();
}

} // namespace

QString find_ffmpeg_exe(const QString& app_dir)
{
    if (!app_dir.isEmpty()) {
        const QDir dir(app_dir);
        for (const QString& candidate :
             {dir.filePath(kExecutableName), dir.filePath(QStringLiteral("ffmpeg/bin/") + kExecutableName)}) {
            if (is_runnable(candidate)) {
                return QDir::toNativeSeparators(QFileInfo(candidate).absoluteFilePath());
            }
        }
    }
    const QString on_path = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    return on_path.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(on_path).absoluteFilePath());
}

QString get_ffmpeg_exe()
{
    ExecutableCache& c = cache();
    QMutexLocker locker(&c.mutex);
    if (!c.path) {
        c.path = find_ffmpeg_exe(APP_DIR());
#ifndef NDEBUG
        if (c.path->isEmpty()) {
            qWarning("FFmpeg introuvable : ni à côté du programme ni dans le PATH ; "
                     "durées, affiches et aperçus restent vides.");
        }
#endif
    }
    return *c.path;
}

void reset_ffmpeg_cache_for_tests()
{
    ExecutableCache& c = cache();
    QMutexLocker locker(&c.mutex);
    c.path.reset();
}

} // namespace orvela
