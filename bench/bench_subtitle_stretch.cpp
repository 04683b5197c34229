// SPDX-License-Identifier: GPL-3.0-or-later
// How soon a text track inside a long film shows: a two-hour Matroska film (1080p H.264 at
// about 2 Mbit/s, made once by looping a generated minute, a subrip and an ASS track with a
// line every 4 s) is read as the player reads it when the track is chosen half-way through:
//   stretch  the two minutes around the position (what shows first)
//   whole    the whole track, one pass over the film (what showed first before the stretch)
// each with an empty cache, three runs, the median printed, with the film's pages first put out
// of the system's memory (a film not played lately, read from the disk) and then kept there,
// then "subtitles: first lines after X ms (stretch), whole track after Y ms" for the former.
// It measures; it fails nothing. The film stays in the bench data folder (about 1.8 GB);
// delete it once measured.
#include "bench_support.h"

#include "app/process_launcher.h"
#include "playback/subtitle_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace orvela;

namespace {

constexpr int kFilmMinutes = 120;
constexpr int kRuns = 3;

QString two_digits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString srt_time(int seconds)
{
    return QStringLiteral("%1:%2:%3,000")
        .arg(two_digits(seconds / 3600), two_digits(seconds / 60 % 60), two_digits(seconds % 60));
}

bool run_ffmpeg(const QStringList& arguments)
{
    ProcessOptions options;
    options.timeout_seconds = 1800;
    options.capture_stderr = true;
    const ProcessResult result = orvela_subprocess_check_call(
        QStringList{QStringLiteral("ffmpeg"), "-v", "error", "-y"} + arguments, options);
    if (!result.ok) {
        std::printf("ffmpeg failed: %s\n", result.stderr_data.constData());
    }
    return result.ok;
}

QString make_film(const QString& dir)
{
    const QString film = dir + QStringLiteral("/two_hours.mkv");
    if (QFileInfo(film).size() > 0) {
        return film;
    }
    const QString minute = dir + QStringLiteral("/minute.mkv");
    const QString srt = dir + QStringLiteral("/two_hours.srt");
    QFile lines(srt);
    if (!lines.open(QIODevice::WriteOnly)) {
        return {};
    }
    for (int i = 0, at = 2; at < kFilmMinutes * 60; ++i, at += 4) {
        lines.write(QStringLiteral("%1\n%2 --> %3\nLigne %1\n\n")
                        .arg(i + 1)
                        .arg(srt_time(at), srt_time(at + 2))
                        .toUtf8());
    }
    lines.close();
    const QString partial = film + QStringLiteral(".part.mkv");
    const bool made = run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=24:duration=60", "-c:v",
                                  "libx264", "-preset", "veryfast", "-b:v", "2M", "-g", "48", minute}) &&
                      run_ffmpeg({"-stream_loop", QString::number(kFilmMinutes - 1),
                                  "-i",           minute,
                                  "-i",           srt,
                                  "-i",           srt,
                                  "-map",         "0:v",
                                  "-map",         "1:s",
                                  "-map",         "2:s",
                                  "-c:v",         "copy",
                                  "-c:s:0",       "srt",
                                  "-c:s:1",       "ass",
                                  "-t",           QString::number(kFilmMinutes * 60),
                                  partial}) &&
                      QFile::rename(partial, film);
    QFile::remove(minute);
    QFile::remove(partial);
    return made ? film : QString();
}

// Puts the file's pages out of the page cache (only this file's, and only clean ones).
void forget_pages(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = bench::data_dir() + QStringLiteral("/subtitles");
    QDir().mkpath(dir);
    const QString film = make_film(dir);
    if (film.isEmpty()) {
        std::printf("subtitles: the film could not be made\n");
        return 1;
    }
    std::printf("subtitles: %s, %.0f MB, %d min\n", qPrintable(film), QFileInfo(film).size() / 1e6,
                kFilmMinutes);
    const qint64 position = qint64(kFilmMinutes) * 60 * 1000 / 2;
    double stretch_ms = 0.0;
    double whole_ms = 0.0;
    for (const bool cold : {true, false}) {
        for (const auto& [codec, index] : {std::pair{"subrip", 1}, std::pair{"ass", 2}}) {
            SubtitleTrack track;
            track.source = SubtitleTrack::Source::Embedded;
            track.path = film;
            track.stream_index = index;
            track.codec = QString::fromLatin1(codec);
            std::vector<double> stretch, whole;
            int shown = 0;
            for (int run = 0; run < kRuns; ++run) {
                QTemporaryDir cache;
                if (cold) {
                    forget_pages(film);
                }
                QElapsedTimer timer;
                timer.start();
                const LoadedSubtitles first = load_subtitle_stretch(track, position - 10000, cache.path());
                stretch.push_back(double(timer.nsecsElapsed()) / 1e6);
                shown = int(first.cues.size());
                if (cold) {
                    forget_pages(film);
                }
                timer.restart();
                const LoadedSubtitles all = load_subtitle_track(track, cache.path());
                whole.push_back(double(timer.nsecsElapsed()) / 1e6);
                if (!all.readable) {
                    std::printf("subtitles: %s track not read\n", codec);
                }
            }
            std::printf("%-5s %-8s stretch %7.0f ms (%d lines)   whole %7.0f ms\n", cold ? "disk" : "cache",
                        codec, bench::median(stretch), shown, bench::median(whole));
            if (cold) {
                stretch_ms = std::max(stretch_ms, bench::median(stretch));
                whole_ms = std::max(whole_ms, bench::median(whole));
            }
        }
    }
    std::printf("subtitles: first lines after %.0f ms (stretch), whole track after %.0f ms\n", stretch_ms,
                whole_ms);
    return 0;
}
