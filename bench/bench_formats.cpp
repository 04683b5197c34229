// SPDX-License-Identifier: GPL-3.0-or-later
// The player on the kinds of file real libraries hold: for each, made once by ffmpeg (short,
// small), a player window of this program plays it in a process of its own (this program
// again, in its child role) and the figures are printed:
//   shown fps / nominal, CPU % of one core, peak RSS, first frame ms, the shape shown
// then a last line "formats: P of N play at full rate with the right shape".
// It measures; it fails nothing. Run it under a display of the size of a real screen (Xvfb
// at 1920x1080 with a window manager) for figures a user would see; offscreen works too.
//   bench_formats [seconds=6] [pattern of the names to run]
#include "bench_support.h"

#include "app/app_paths.h"
#include "app/ui/app_style.h"
#include "media/ui/playback_surface.h"
#include "media/ui/video_canvas.h"
#include "playback/ui/orvela_video_player.h"
#include "support/recording_dialog_service.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>

#include <sys/resource.h>

using namespace orvela;

namespace {

// Long enough for a second of settling and the measured seconds.
constexpr int kClipSeconds = 10;
// Settling and measuring together have to fit in the clip: by default 1 + 6 = 7 of its 10 seconds.
// Past the end no new pictures come and the rate would drop.
constexpr int kSettleMs = 1000;
// Has to stay well below the parent's own limit of seconds + 60, so that a child without a picture
// can still report it.
constexpr int kFirstFrameLimitMs = 20000;

// One row of the table in formats(). The rows are filled by position, so a new field belongs at
// the end with a default, as second_pass has.
struct Format {
    const char* name;
    // Also the key of the kept file: make_file() looks at the name alone, so changed arguments
    // need a new name or the old file deleted.
    const char* file;
    // Display aspect ratio the picture must show at.
    double aspect;
    QStringList arguments; // ffmpeg's, between the inputs and the output
    QStringList inputs;
    // ffmpeg's arguments of a second pass over the file, with the streams copied (the turn
    // of a phone's video is only written that way).
    QStringList second_pass = {};
};

// Two generated inputs, the picture first and a 440 Hz tone second, so no source media is needed.
// "-f lavfi" is repeated because an ffmpeg input option applies to the next input only.
QStringList lavfi(const QString& video)
{
    return {"-f", "lavfi", "-i", video,
            "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(kClipSeconds)};
}

// The two-argument arg() fills %1 and %2 together, then the second call fills %3: "1920x1080" and
// "24" give testsrc2=size=1920x1080:rate=24:duration=10.
QString pattern(const QString& size, const QString& rate)
{
    return QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size, rate).arg(kClipSeconds);
}

// Builds the table from shared encoder settings and each row's own. The aspect is that of the
// picture as displayed, not as stored. The anamorphic row stores 720x576 with pixels of 64:45, so
// it shows 720 * 64 / 45 = 1024 by 576, which is 16:9. The phone row stores 1920x1080 and is
// turned by its second pass, hence 9:16.
QList<Format> formats()
{
    const QStringList x264{"-c:v", "libx264", "-preset", "ultrafast", "-crf", "28"};
    // x265 writes a log of its own that ffmpeg's -loglevel does not quiet, hence log-level=error
    // here. The HDR10 row repeats the whole option, because its colour values have to sit in the
    // same -x265-params string.
    const QStringList x265_10{"-c:v",     "libx265",     "-preset",      "ultrafast",
                              "-pix_fmt", "yuv420p10le", "-x265-params", "log-level=error"};
    const QStringList aac{"-c:a", "aac", "-b:a", "96k"};
    // Two rows change their timing. The 1080i row generates 50 frames a second and tinterlace
    // weaves them in pairs, leaving 25 interlaced frames. The VFR row moves each timestamp by at
    // most 0.02 s; neighbouring shifts differ by less than 0.02 s, under the 0.042 s between
    // frames at 24 fps, so the timestamps still increase.
    return {
        {"1080p H.264 24 fps", "h264_1080p24.mp4", 16.0 / 9, x264 + QStringList{"-pix_fmt", "yuv420p"} + aac,
         lavfi(pattern("1920x1080", "24"))},
        {"1080p HEVC 10-bit", "hevc10_1080p24.mkv", 16.0 / 9, x265_10 + aac,
         lavfi(pattern("1920x1080", "24"))},
        {"4K H.264", "h264_2160p24.mp4", 16.0 / 9, x264 + QStringList{"-pix_fmt", "yuv420p"} + aac,
         lavfi(pattern("3840x2160", "24"))},
        {"4K HEVC 10-bit", "hevc10_2160p24.mkv", 16.0 / 9, x265_10 + aac, lavfi(pattern("3840x2160", "24"))},
        {"4K HDR10 (BT.2020 PQ)", "hdr10_2160p24.mkv", 16.0 / 9,
         QStringList{"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le", "-x265-params",
                     "log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc:"
                     "master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1):"
                     "max-cll=1000,400",
                     "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc"} +
             aac,
         lavfi(pattern("3840x2160", "24"))},
        {"AV1 in MKV", "av1_1080p24.mkv", 16.0 / 9,
         QStringList{"-c:v", "libsvtav1", "-preset", "12", "-crf", "45", "-pix_fmt", "yuv420p"} + aac,
         lavfi(pattern("1280x720", "24"))},
        {"MPEG-2 in .ts", "mpeg2_576i.ts", 16.0 / 9,
         QStringList{"-c:v", "mpeg2video", "-b:v", "4M", "-aspect", "16:9", "-c:a", "mp2"},
         lavfi(pattern("720x576", "25"))},
        {"H.264 in .m2ts", "h264_1080p24.m2ts", 16.0 / 9,
         x264 + QStringList{"-pix_fmt", "yuv420p", "-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"},
         lavfi(pattern("1920x1080", "24"))},
        {"anamorphic 720x576 SAR 64:45", "anamorphic_576.mkv", 16.0 / 9,
         x264 + QStringList{"-pix_fmt", "yuv420p", "-vf", "setsar=64/45"} + aac,
         lavfi(pattern("720x576", "25"))},
        {"1080i MPEG-2", "mpeg2_1080i.ts", 16.0 / 9,
         QStringList{"-vf", "tinterlace=interleave_top,fieldorder=tff", "-c:v", "mpeg2video", "-b:v", "12M",
                     "-flags", "+ilme+ildct", "-top", "1", "-c:a", "mp2"},
         lavfi(pattern("1920x1080", "50"))},
        {"1080p60 H.264", "h264_1080p60.mp4", 16.0 / 9, x264 + QStringList{"-pix_fmt", "yuv420p"} + aac,
         lavfi(pattern("1920x1080", "60"))},
        {"VP9 WebM", "vp9_1080p24.webm", 16.0 / 9,
         QStringList{"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "2M", "-row-mt",
                     "1", "-c:a", "libopus"},
         lavfi(pattern("1920x1080", "24"))},
        {"MJPEG 4:2:2", "mjpeg422_720p.avi", 16.0 / 9,
         QStringList{"-c:v", "mjpeg", "-pix_fmt", "yuvj422p", "-q:v", "5", "-c:a", "pcm_s16le"},
         lavfi(pattern("1280x720", "25"))},
        {"H.264 4:4:4", "h264_444_1080p24.mkv", 16.0 / 9, x264 + QStringList{"-pix_fmt", "yuv444p"} + aac,
         lavfi(pattern("1920x1080", "24"))},
        {"VFR", "vfr_1080p.mkv", 16.0 / 9,
         x264 + QStringList{"-pix_fmt", "yuv420p", "-vf", "setpts='PTS+0.02*sin(N)/TB'", "-fps_mode", "vfr"} +
             aac,
         lavfi(pattern("1920x1080", "24"))},
        {"phone portrait (turned 90)", "portrait_1080p30.mp4", 9.0 / 16,
         x264 + QStringList{"-pix_fmt", "yuv420p"} + aac, lavfi(pattern("1920x1080", "30")),
         QStringList{"-c", "copy", "-metadata:s:v:0", "rotate=90"}},
        {"XviD/MP3 AVI", "xvid_mp3_576.avi", 4.0 / 3,
         QStringList{"-c:v", "mpeg4", "-vtag", "XVID", "-q:v", "5", "-c:a", "libmp3lame", "-b:a", "128k"},
         lavfi(pattern("640x480", "25"))},
        {"AC3 5.1", "h264_ac3_51.mkv", 16.0 / 9,
         x264 + QStringList{"-pix_fmt", "yuv420p", "-c:a", "ac3", "-ac", "6", "-b:a", "384k"},
         lavfi(pattern("1920x1080", "24"))},
    };
}

// Searches PATH and returns an empty string when the tool is absent. The process then does not
// start, its wait returns false, and the callers take their failure path.
QString ffmpeg_tool(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

// The file, made once; empty when ffmpeg cannot make it (an encoder it lacks).
QString make_file(const Format& format, const QString& dir)
{
    const QString path = QDir(dir).filePath(QString::fromLatin1(format.file));
    // QFileInfo::size() is 0 for a missing file, so one test covers both missing and empty.
    if (QFileInfo(path).size() > 0) {
        return path;
    }
    QDir().mkpath(dir);
    // The suffix is repeated at the end, as in h264_1080p24.mp4.part.mp4, because ffmpeg picks the
    // container from it. Working under another name keeps an interrupted encode from being taken
    // for a finished file on the next run.
    const QString partial = path + QStringLiteral(".part.") + QFileInfo(path).suffix();
    QStringList arguments{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    arguments << format.inputs << format.arguments << "-t" << QString::number(kClipSeconds);
    // ".m2ts" does not end in ".ts", so that row is not matched here and carries "-f mpegts" in
    // its own arguments.
    if (QString::fromLatin1(format.file).endsWith(QLatin1String(".ts"))) {
        arguments << "-f"
                  << "mpegts";
    }
    arguments << partial;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(ffmpeg_tool(QStringLiteral("ffmpeg")), arguments);
    // False from the wait means either that 15 minutes passed or that ffmpeg never started. In the
    // first case the process is still running, and the QProcess destructor ends it on return.
    if (!ffmpeg.waitForFinished(15 * 60 * 1000) || ffmpeg.exitCode() != 0) {
        QFile::remove(partial);
        return {};
    }
    // ffmpeg cannot write to the file it reads, so the second pass goes to a name of its own.
    if (!format.second_pass.isEmpty()) {
        const QString turned = partial + QStringLiteral(".2.") + QFileInfo(path).suffix();
        ffmpeg.start(ffmpeg_tool(QStringLiteral("ffmpeg")),
                     QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", partial} +
                         format.second_pass + QStringList{turned});
        const bool made = ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
        // Removed on success as well: QFile::rename() refuses an existing target, and the turned
        // file takes this name below.
        QFile::remove(partial);
        if (!made) {
            QFile::remove(turned);
            return {};
        }
        QFile::rename(turned, partial);
    }
    // The last step, so the final name appears once all passes have succeeded.
    QFile::rename(partial, path);
    return path;
}

// Frames per second the file says it holds (its average rate).
double nominal_fps(const QString& path)
{
    QProcess probe;
    probe.start(ffmpeg_tool(QStringLiteral("ffprobe")),
                {"-v", "error", "-select_streams", "v:0", "-show_entries",
                 "stream=avg_frame_rate,r_frame_rate", "-of", "json", path});
    // A rate of 0 means unknown, and main() never counts such a file as playing at full rate.
    if (!probe.waitForFinished(20000)) {
        return 0;
    }
    const QJsonArray streams = QJsonDocument::fromJson(probe.readAllStandardOutput())["streams"].toArray();
    if (streams.isEmpty()) {
        return 0;
    }
    // ffprobe writes rates as fractions: "24000/1001" becomes 23.976, a plain "25" is divided by
    // 1, and "0/0" gives 0 instead of a division by zero.
    const auto rate = [](const QString& text) {
        const QStringList parts = text.split(QLatin1Char('/'));
        const double den = parts.size() == 2 ? parts.at(1).toDouble() : 1.0;
        return den > 0 ? parts.at(0).toDouble() / den : 0.0;
    };
    // The average comes first because it is what a count of shown pictures over time can be
    // compared with, also when frame times vary. The other rate stands in when the average is 0.
    const double average = rate(streams.first()["avg_frame_rate"].toString());
    return average > 0 ? average : rate(streams.first()["r_frame_rate"].toString());
}

// Runs the event loop until done() holds, or returns false after limit_ms. done() is tested before
// the clock, so a condition met at the last moment still counts. With a condition that is never
// true it is a plain timed wait during which the player keeps working. Needs an application
// object.
bool wait_until(const std::function<bool()>& done, int limit_ms)
{
    QElapsedTimer clock;
    clock.start();
    // The loop sleeps until an event comes, and this timer brings one now and then: a loop
    // that only turned would spend a core of its own, counted as the player's.
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (clock.elapsed() > limit_ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// User plus system time of the whole process, all threads included. Decoding on several threads
// can therefore exceed 100 %: 12 s of CPU time over 6 s of play is 200 %.
double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The child: plays path fullscreen and prints
// "RESULT <shown fps> <cpu %> <peak MB> <first frame ms> <shown w> <shown h> <message>".
int run_child(int argc, char** argv, const QString& path, int seconds)
{
    apply_environment_defaults();
    // Declared before the application and the player, so it is destroyed after them and the folder
    // outlives whatever they keep in it.
    QTemporaryDir home;
    set_app_dir(home.path());
    QApplication app(argc, argv);
    apply_app_look(app);
    test::RecordingDialogService dialogs;
    // A recorded box is how a playback error reaches this function: it ends the wait for the first
    // picture and its text becomes the message. The service is declared before the player and so
    // outlives it.
    DialogService::set_instance(&dialogs);

    QElapsedTimer clock;
    clock.start();
    // As the program starts its media framework before its first player; inside the clock, so
    // the first frame's time still counts the framework's start as a player alone pays it.
    PlaybackSurface::start_media_framework();
    OrvelaVideoPlayer player(path, QFileInfo(path).fileName());
    player.showFullScreen();
    // Null when the player shows its video through another kind of widget. Nothing is counted
    // then, and the result reads "no picture" unless a box was recorded.
    auto* canvas = qobject_cast<VideoCanvas*>(player.video());
    std::atomic<int> shown{0};
    double first_ms = -1;
    if (canvas) {
        // Counts picture changes on the canvas, not frames decoded, so frames dropped on the way
        // lower the rate. The first change also fixes the first-frame time.
        QObject::connect(canvas, &VideoCanvas::picture_changed, canvas, [&] {
            if (first_ms < 0) {
                first_ms = double(clock.nsecsElapsed()) / 1e6;
            }
            ++shown;
        });
    }
    QString message;
    // A recorded box ends the wait early, so a file that cannot be played does not cost the full
    // 20 seconds.
    const bool started =
        canvas && wait_until([&] { return first_ms >= 0 || !dialogs.boxes.isEmpty(); }, kFirstFrameLimitMs);
    if (!dialogs.boxes.isEmpty()) {
        // simplified() turns line breaks into spaces. The parent reads the result line by line, so
        // the message must stay on one.
        message = dialogs.boxes.first().text.simplified();
    } else if (!started) {
        message = QStringLiteral("no picture");
    }
    double fps = 0, cpu = 0;
    // A default QSize is -1 by -1. Without a first picture that is what gets printed, and the
    // parent's h > 0 tests treat it as no shape.
    QSize shape;
    if (first_ms >= 0) {
        // The burst of work at the start is left out of both rate and CPU use.
        wait_until([] { return false; }, kSettleMs);
        const int before = shown.load();
        const double cpu_before = cpu_seconds();
        QElapsedTimer measured;
        measured.start();
        wait_until([] { return false; }, seconds * 1000);
        // The wait overshoots a little, so both figures are divided by the time that really
        // passed: 144 pictures in 6.0 s are 24 fps.
        const double wall = double(measured.nsecsElapsed()) / 1e9;
        fps = double(shown.load() - before) / wall;
        cpu = (cpu_seconds() - cpu_before) / wall * 100.0;
        shape = canvas->picture_rect().size();
        // Catches a box that came up during play; an earlier message is kept.
        if (!dialogs.boxes.isEmpty() && message.isEmpty()) {
            message = dialogs.boxes.first().text.simplified();
        }
    }
    player.close();
    // The parent splits this line at spaces and reads the fields by position. The message goes
    // last because it may contain spaces itself.
    std::printf("RESULT %.2f %.1f %.0f %.0f %d %d %s\n", fps, cpu, bench::peak_rss_mb(), first_ms,
                shape.width(), shape.height(), qPrintable(message.left(160)));
    // A pipe is buffered in blocks, so the line is pushed out before the player and the
    // application are torn down.
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Tested before any application object exists: the child builds its own QApplication, and a
    // process may hold only one.
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        return run_child(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]).toInt());
    }
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, so the measured time is never
    // zero.
    const int seconds = argc > 1 ? std::max(1, QString::fromLatin1(argv[1]).toInt()) : 6;
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString dir = bench::data_dir() + QStringLiteral("/formats");
    std::printf("formats: %d s of play each, display %s, %d cores\n", seconds,
                qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen"
                                                       : qPrintable(qEnvironmentVariable("DISPLAY")),
                QThread::idealThreadCount());
    std::printf("%-30s %15s %7s %8s %8s %-22s %s\n", "file", "shown/nominal", "CPU %", "peak MB", "first ms",
                "shape shown", "note");
    int passed = 0, total = 0;
    for (const Format& format : formats()) {
        const QString name = QString::fromLatin1(format.name);
        // The pattern matches anywhere in the name, in either case: "hevc" runs the 1080p and the
        // 4K HEVC rows.
        if (!filter.isEmpty() &&
            !name.contains(QRegularExpression(filter, QRegularExpression::CaseInsensitiveOption))) {
            continue;
        }
        // Counted before the file is made, so a format that cannot be made or whose child fails
        // still lowers "P of N".
        ++total;
        const QString path = make_file(format, dir);
        if (path.isEmpty()) {
            std::printf("%-30s not made (ffmpeg lacks its encoder)\n", format.name);
            continue;
        }
        const double nominal = nominal_fps(path);
        // A process per file keeps peak memory and CPU time separate, since both are totals of a
        // whole process.
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A platform set by the user wins. Otherwise the child uses the X display if there is one
        // and runs offscreen if not.
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), env.contains(QStringLiteral("DISPLAY"))
                                                              ? QStringLiteral("xcb")
                                                              : QStringLiteral("offscreen"));
        }
        // The media framework's list of plug-ins is kept between runs, as on a user's machine.
        env.insert(QStringLiteral("GST_REGISTRY"), bench::data_dir() + QStringLiteral("/gst-registry.bin"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--child", path, QString::number(seconds)});
        // By default 66 s, against at most about 20 + 1 + 6 = 27 s of waits in the child. A child
        // still running then has printed no result and is reported as failed.
        child.waitForFinished((seconds + 60) * 1000);
        QString line;
        for (const QString& out :
             QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // Other text on the child's output is passed over; the prefix is 7 characters long.
            if (out.startsWith(QLatin1String("RESULT "))) {
                line = out.mid(7);
            }
        }
        const QStringList fields = line.split(QLatin1Char(' '));
        // Without a result line the split yields a single empty field, which also ends here.
        if (fields.size() < 6) {
            std::printf("%-30s child failed\n", format.name);
            continue;
        }
        const double fps = fields.at(0).toDouble();
        const double cpu = fields.at(1).toDouble();
        const double rss = fields.at(2).toDouble();
        const double first = fields.at(3).toDouble();
        const int w = fields.at(4).toInt();
        const int h = fields.at(5).toInt();
        const QString note = fields.mid(6).join(QLatin1Char(' ')).trimmed();
        const double shown_aspect = h > 0 ? double(w) / h : 0.0;
        // Within 2 % leaves room for rounding to whole pixels. Real mistakes are far outside: the
        // anamorphic clip shown as 720x576 gives 1.25 / 1.778 = 0.70, and the phone clip left
        // unturned gives 1.778 / 0.5625 = 3.16.
        const bool right_shape = h > 0 && std::abs(shown_aspect / format.aspect - 1.0) < 0.02;
        // Five percent of slack: a 24 fps file passes from 22.8 fps upwards.
        const bool full_rate = nominal > 0 && fps >= nominal * 0.95;
        const bool ok = right_shape && full_rate;
        passed += ok ? 1 : 0;
        const QString shape = h > 0 ? QStringLiteral("%1x%2 (%3%4)")
                                          .arg(w)
                                          .arg(h)
                                          .arg(shown_aspect, 0, 'f', 3)
                                          .arg(right_shape ? QString() : QStringLiteral(" wrong"))
                                    : QStringLiteral("-");
        // A message from the child takes the place of "ok", even on a row that passed; a failed
        // row without a message has an empty note.
        std::printf("%-30s %6.1f / %-6.2f %7.0f %8.0f %8.0f %-22s %s\n", format.name, fps, nominal, cpu, rss,
                    first, qPrintable(shape),
                    qPrintable(note.isEmpty() ? (ok ? QStringLiteral("ok") : QString()) : note));
        std::fflush(stdout);
    }
    std::printf("formats: %d of %d play at full rate with the right shape\n", passed, total);
    return 0;
}
