#include "media/frame_grab.h"

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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
    return info.dir().filePath(QStringLiteral(".%1.part-%2.jpg").arg(info.fileName(), random));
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

} // namespace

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
