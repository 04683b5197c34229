// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/subtitle_loader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "app/app_paths.h"
#include "app/logging.h"
#include "app/process_launcher.h"
#include "media/ffmpeg_locator.h"
#include "media/frame_grab.h"
#include "media/safe_media_names.h"

namespace orvela {

namespace {

// Taking the text streams out of a film means reading the whole file once: a few seconds on
// a local disk, more on a slow share.
constexpr double kConvertTimeoutSeconds = 120.0;

bool read_as_it_is(const SubtitleTrack& track)
{
    if (track.source != SubtitleTrack::Source::File) {
        return false;
    }
    const QString suffix = QFileInfo(track.path).suffix().toLower();
    return suffix == QLatin1String("srt") || suffix == QLatin1String("vtt");
}

} // namespace

QString SUBTITLE_CACHE_DIR()
{
    return QDir(APP_DIR()).filePath(QStringLiteral("video_subtitles"));
}

QString subtitle_cache_file(const SubtitleTrack& track, const QString& cache_dir)
{
    if (track.image || read_as_it_is(track) || cache_dir.isEmpty()) {
        return QString();
    }
    const QFileInfo source(track.path);
    if (!source.isFile()) {
        return QString();
    }
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(source.absoluteFilePath())
                            .arg(source.size())
                            .arg(source.lastModified().toMSecsSinceEpoch())
                            .arg(track.source == SubtitleTrack::Source::Embedded ? track.stream_index : -1);
    return QDir(cache_dir).filePath(path_digest_hex(key, 40) + QStringLiteral(".vtt"));
}

LoadedSubtitles load_subtitle_track(const SubtitleTrack& track, const QString& cache_dir,
                                    const std::atomic<bool>* stop)
{
    LoadedSubtitles loaded;
    if (track.image) {
        return loaded;
    }
    if (read_as_it_is(track)) {
        loaded.readable = QFileInfo(track.path).isReadable();
        loaded.cues = read_subtitle_file(track.path, &loaded.cut, stop);
        loaded.readable = loaded.readable && !loaded.cues.isEmpty();
        return loaded;
    }
    const QString cached = subtitle_cache_file(track, cache_dir);
    if (cached.isEmpty()) {
        return loaded;
    }
    if (!QFileInfo::exists(cached)) {
        const QString ffmpeg = get_ffmpeg_exe();
        if (ffmpeg.isEmpty() || !QDir().mkpath(cache_dir)) {
            qCWarning(lc_playback) << "subtitles cannot be converted: no ffmpeg or no cache folder"
                                   << cache_dir;
            return loaded;
        }
        // Written under another name and renamed once whole: a killed run leaves no half file
        // that would be read as the real one.
        // Two players may convert the same track at once: each writes its own file.
        const QString partial =
            cached + QStringLiteral(".part-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        const QString stream = track.source == SubtitleTrack::Source::Embedded
                                   ? QStringLiteral("0:%1").arg(track.stream_index)
                                   : QStringLiteral("0:s:0");
        const ChildRunScope scope(stop);
        ProcessOptions options;
        options.capture_stderr = true;
        options.timeout_seconds = kConvertTimeoutSeconds;
        const ProcessResult result = orvela_subprocess_run(
            {ffmpeg, QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
             QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
             ffmpeg_input_argument(track.path), QStringLiteral("-map"), stream, QStringLiteral("-c:s"),
             QStringLiteral("webvtt"), QStringLiteral("-f"), QStringLiteral("webvtt"), partial},
            options);
        const bool converted =
            result.started && !result.timed_out && !result.cancelled && result.exit_code == 0;
        // Renamed only when whole; another run may have put its copy there first.
        const bool kept = converted && (QFile::rename(partial, cached) || QFileInfo::exists(cached));
        QFile::remove(partial);
        if (!kept) {
            qCWarning(lc_playback) << "subtitles not converted:" << track.path << track.stream_index
                                   << result.stderr_data.left(400);
            return loaded;
        }
    }
    loaded.cues = read_subtitle_file(cached, &loaded.cut, stop);
    loaded.readable = true;
    return loaded;
}

} // namespace orvela
