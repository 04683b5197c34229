// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/frame_grab.h"

#include <filesystem>
#include <system_error>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <signal.h>
#endif

#include "app/app_paths.h"
#include "app/process_launcher.h"

namespace orvela {

namespace {

std::filesystem::path toFilesystemPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString partial_path_for(const QString& target)
{
    const QFileInfo info(target);
    const QString random = QString::number(QRandomGenerator::global()->generate64(), 16);
    // Hidden and never named frame_*.jpg or like a poster: nothing reads it as a picture.
    // The writer's process id tells a later start whether the writer is still alive.
    return info.dir().filePath(QStringLiteral(".%1.part-%2-%3.jpg")
                                   .arg(info.fileName())
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(random));
}

// ffmpeg writes a JPEG from its start-of-image to its end-of-image marker; a file cut
// short by a kill lacks the end marker.
bool is_complete_jpeg(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 4) {
        return false;
    }
    const QByteArray head = file.read(2);
    if (!file.seek(file.size() - 2)) {
        return false;
    }
    const QByteArray tail = file.read(2);
    return head == QByteArray("\xFF\xD8", 2) && tail == QByteArray("\xFF\xD9", 2);
}

// Replaces target in one step (rename over it), so a reader sees the old file or the
// new one, never half of one.
bool replace_file(const QString& from, const QString& target)
{
    std::error_code error;
    std::filesystem::rename(toFilesystemPath(from), toFilesystemPath(target), error);
    return !error;
}

// The process id after "marker" in name ("...part-<pid>-..."), or 0.
qint64 writer_pid(const QString& name, QLatin1String marker)
{
    const qsizetype at = name.lastIndexOf(marker);
    if (at < 0) {
        return 0;
    }
    const qsizetype begin = at + marker.size();
    const qsizetype end = name.indexOf(QLatin1Char('-'), begin);
    return end > begin ? name.mid(begin, end - begin).toLongLong() : 0;
}

bool process_is_gone(qint64 pid)
{
#ifdef Q_OS_UNIX
    return pid > 0 && pid != QCoreApplication::applicationPid() && ::kill(pid_t(pid), 0) != 0 &&
           errno == ESRCH;
#else
    Q_UNUSED(pid);
    return false;
#endif
}

// Left by a process that has ended (its children died with it), or old enough that no
// run can still be writing it.
bool is_stale(const QFileInfo& info, QLatin1String marker, const QDateTime& limit)
{
    return process_is_gone(writer_pid(info.fileName(), marker)) || info.lastModified() < limit;
}

int remove_stale_partials(const QString& folder, const QDateTime& limit)
{
    int removed = 0;
    const QFileInfoList partials = QDir(folder).entryInfoList({QStringLiteral(".*.part-*.jpg")},
                                                              QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& partial : partials) {
        if (is_stale(partial, QLatin1String(".part-"), limit) && QFile::remove(partial.absoluteFilePath())) {
            ++removed;
        }
    }
    return removed;
}

} // namespace

int remove_stale_media_temporaries(int min_age_seconds)
{
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-min_age_seconds);
    int removed = remove_stale_partials(THUMBS_DIR(), limit);
    QDirIterator frame_folders(HOVER_PREVIEWS_DIR(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    while (frame_folders.hasNext()) {
        removed += remove_stale_partials(frame_folders.next(), limit);
    }
    // Probe folders hold one link each; a killed probe leaves its folder behind.
    const QFileInfoList probes = QDir::temp().entryInfoList(
        {QStringLiteral("orvela-probe-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& probe : probes) {
        if (probe.isDir() && probe.isWritable() && is_stale(probe, QLatin1String("orvela-probe-"), limit) &&
            QDir(probe.absoluteFilePath()).removeRecursively()) {
            ++removed;
        }
    }
    return removed;
}

QString ffmpeg_input_argument(const QString& video_path)
{
    return QDir::toNativeSeparators(QFileInfo(video_path).absoluteFilePath());
}

bool grab_video_frame(const QString& exe, const QString& video_path, const QString& seek, int quality,
                      double timeout_seconds, const QString& target)
{
    if (exe.isEmpty() || video_path.isEmpty() || target.isEmpty()) {
        return false;
    }
    const QString partial = partial_path_for(target);
    // "-update 1" makes the image writer take the output name literally: a "%d" in the
    // application folder's path would otherwise be read as a frame-number pattern.
    const QStringList command{exe,
                              QStringLiteral("-y"),
                              QStringLiteral("-ss"),
                              seek,
                              QStringLiteral("-i"),
                              ffmpeg_input_argument(video_path),
                              QStringLiteral("-frames:v"),
                              QStringLiteral("1"),
                              QStringLiteral("-vf"),
                              QStringLiteral("scale=640:-1:force_original_aspect_ratio=decrease"),
                              QStringLiteral("-q:v"),
                              QString::number(quality),
                              QStringLiteral("-update"),
                              QStringLiteral("1"),
                              QDir::toNativeSeparators(partial)};
    ProcessOptions options;
    options.timeout_seconds = timeout_seconds;
    // The exit status is not trusted either way: what counts is a complete picture.
    const ProcessResult result = orvela_subprocess_run(command, options);
    const bool done = result.started && !result.timed_out && !result.crashed && is_complete_jpeg(partial) &&
                      replace_file(partial, target);
    if (!done) {
        QFile::remove(partial);
    }
    return done;
}

} // namespace orvela
