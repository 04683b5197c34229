// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/subtitle_loader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <initializer_list>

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
// A stretch is reached through the file's index and read alone: well under a second on a
// local disk.
constexpr double kStretchTimeoutSeconds = 20.0;

bool has_suffix(const SubtitleTrack& track, std::initializer_list<QLatin1String> suffixes)
{
    const QString suffix = QFileInfo(track.path).suffix().toLower();
    return std::any_of(suffixes.begin(), suffixes.end(), [&](QLatin1String s) { return suffix == s; });
}

bool read_as_it_is(const SubtitleTrack& track)
{
    return track.source == SubtitleTrack::Source::File &&
           has_suffix(track, {QLatin1String("srt"), QLatin1String("vtt")});
}

QString stream_map(const SubtitleTrack& track)
{
    return track.source == SubtitleTrack::Source::Embedded ? QStringLiteral("0:%1").arg(track.stream_index)
                                                           : QStringLiteral("0:s:0");
}

// One file ffmpeg writes: the stream taken, its codec and format, then the file.
struct FfmpegOutput {
    QStringList arguments;
    QString path;
};

QStringList webvtt_of(const QString& map)
{
    return {QStringLiteral("-map"), map,
            QStringLiteral("-c:s"), QStringLiteral("webvtt"),
            QStringLiteral("-f"),   QStringLiteral("webvtt")};
}

QStringList ass_of(const QString& map)
{
    return {QStringLiteral("-map"), map, QStringLiteral("-c:s"), QStringLiteral("copy"), QStringLiteral("-f"),
            QStringLiteral("ass")};
}

// Runs ffmpeg once on input for every output; true when it ended well.
bool ffmpeg_write(const QStringList& input_options, const QString& input, const QList<FfmpegOutput>& outputs,
                  double timeout_seconds, const std::atomic<bool>* stop)
{
    const QString ffmpeg = get_ffmpeg_exe();
    if (ffmpeg.isEmpty()) {
        qCWarning(lc_playback) << "subtitles cannot be read: no ffmpeg";
        return false;
    }
    QStringList command{ffmpeg,
                        QStringLiteral("-nostdin"),
                        QStringLiteral("-hide_banner"),
                        QStringLiteral("-loglevel"),
                        QStringLiteral("error"),
                        QStringLiteral("-y")};
    command += input_options;
    command << QStringLiteral("-i") << ffmpeg_input_argument(input);
    for (const FfmpegOutput& output : outputs) {
        command += output.arguments;
        command << output.path;
    }
    const ChildRunScope scope(stop);
    ProcessOptions options;
    options.capture_stderr = true;
    options.timeout_seconds = timeout_seconds;
    const ProcessResult result = orvela_subprocess_run(command, options);
    const bool done = result.started && !result.timed_out && !result.cancelled && result.exit_code == 0;
    if (!done && !result.cancelled) {
        qCWarning(lc_playback) << "subtitles not read:" << input << result.stderr_data.left(400);
    }
    return done;
}

// Writes output.path from input unless it is there already. Written under another name and
// renamed once whole: a killed run leaves no half file that would be read as the real one.
// Two players may convert the same track at once: each writes its own file.
bool convert_once(const QString& input, const FfmpegOutput& output, const std::atomic<bool>* stop)
{
    if (QFileInfo::exists(output.path)) {
        return true;
    }
    const QString partial =
        output.path + QStringLiteral(".part-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    const bool converted =
        ffmpeg_write({}, input, {{output.arguments, partial}}, kConvertTimeoutSeconds, stop);
    // Renamed only when whole; another run may have put its copy there first.
    const bool kept = converted && (QFile::rename(partial, output.path) || QFileInfo::exists(output.path));
    QFile::remove(partial);
    return kept;
}

// A styled script as UTF-8, whatever its file's encoding; up to SUBTITLE_READ_LIMIT.
QByteArray read_script(const QString& path, bool* cut)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.read(SUBTITLE_READ_LIMIT);
    *cut = !file.atEnd();
    return decode_subtitle_text(bytes).toUtf8();
}

// The styled script kept beside a stream's WebVTT in the cache.
QString script_cache_file(const QString& webvtt_cache_file)
{
    return webvtt_cache_file.chopped(4) + QStringLiteral(".ass");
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

bool subtitle_track_is_styled(const SubtitleTrack& track)
{
    if (track.source == SubtitleTrack::Source::Embedded) {
        return track.codec == QLatin1String("ass") || track.codec == QLatin1String("ssa");
    }
    return has_suffix(track, {QLatin1String("ass"), QLatin1String("ssa")});
}

bool subtitle_track_needs_pass(const SubtitleTrack& track, const QString& cache_dir)
{
    if (track.source != SubtitleTrack::Source::Embedded || track.image) {
        return false;
    }
    const QString cached = subtitle_cache_file(track, cache_dir);
    return !cached.isEmpty() &&
           !QFileInfo::exists(subtitle_track_is_styled(track) ? script_cache_file(cached) : cached);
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
    if (!QDir().mkpath(cache_dir)) {
        qCWarning(lc_playback) << "subtitles cannot be converted: no cache folder" << cache_dir;
        return loaded;
    }
    const bool styled = subtitle_track_is_styled(track);
    const bool embedded = track.source == SubtitleTrack::Source::Embedded;
    QString script;
    if (styled && embedded) {
        // The film is read once, for its script; the cues come from that small file.
        script = script_cache_file(cached);
        if (!convert_once(track.path, {ass_of(stream_map(track)), script}, stop) ||
            !convert_once(script, {webvtt_of(QStringLiteral("0:s:0")), cached}, stop)) {
            return loaded;
        }
    } else {
        script = styled ? track.path : QString();
        if (!convert_once(track.path, {webvtt_of(stream_map(track)), cached}, stop)) {
            return loaded;
        }
    }
    loaded.cues = read_subtitle_file(cached, &loaded.cut, stop);
    loaded.readable = true;
    if (!script.isEmpty()) {
        bool cut = false;
        loaded.styled_script = read_script(script, &cut);
        loaded.cut = loaded.cut || cut;
    }
    return loaded;
}

LoadedSubtitles load_subtitle_stretch(const SubtitleTrack& track, qint64 from_ms, const QString& cache_dir,
                                      const std::atomic<bool>* stop)
{
    LoadedSubtitles loaded;
    if (track.source != SubtitleTrack::Source::Embedded || track.image || !QFileInfo(track.path).isFile() ||
        !QDir().mkpath(cache_dir)) {
        return loaded;
    }
    const qint64 from = std::max<qint64>(0, from_ms);
    const QString base = QDir(cache_dir).filePath(
        QStringLiteral("stretch-%1").arg(QRandomGenerator::global()->generate64(), 0, 16));
    const QString cues = base + QStringLiteral(".vtt");
    const QString script = base + QStringLiteral(".ass");
    // Seeking before the input goes through the file's index; the stream's own times are kept,
    // and each output ends at the stretch's end, a time of the film then (a limit on the input
    // does not hold for subtitles, and a length on the output counts from the film's start).
    const QStringList length{QStringLiteral("-to"),
                             QString::number((from + SUBTITLE_STRETCH_MS) / 1000.0, 'f', 3)};
    QList<FfmpegOutput> outputs{{webvtt_of(stream_map(track)) + length, cues}};
    const bool styled = subtitle_track_is_styled(track);
    if (styled) {
        outputs.append({ass_of(stream_map(track)) + length, script});
    }
    const QStringList seek{QStringLiteral("-ss"), QString::number(from / 1000.0, 'f', 3),
                           QStringLiteral("-copyts")};
    if (ffmpeg_write(seek, track.path, outputs, kStretchTimeoutSeconds, stop)) {
        loaded.cues = read_subtitle_file(cues, nullptr, stop);
        if (styled) {
            bool cut = false;
            loaded.styled_script = read_script(script, &cut);
        }
        loaded.readable = true;
        loaded.covered_from_ms = from;
        loaded.covered_to_ms = from + SUBTITLE_STRETCH_MS;
    }
    QFile::remove(cues);
    QFile::remove(script);
    return loaded;
}

} // namespace orvela
