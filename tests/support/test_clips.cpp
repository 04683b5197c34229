// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_clips.h"

#include "app/process_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace orvela::test {

namespace {

// Makes the test clips on demand with ffmpeg and keeps them in one folder, so that later calls and
// other test programs find them ready. clip_path() takes a file name and ffmpeg arguments from
// recipe(), holds a lock file named after the clip, and runs ffmpeg only when no filled file is
// there. The output goes to a partial name and is renamed once ffmpeg succeeds, so the final name
// does not show a half-written clip. copy_clip() goes through clip_path() and gives the test a
// copy of its own.
struct ClipRecipe {
    const char* fileName;
    QStringList arguments;
};

// The arguments hold the inputs first, then the output options; clip_path() adds the output path
// last. ffmpeg applies options to the next file named, so codec options must stay after the last
// -i. An existing clip is found by name alone, so changed arguments take effect only once the old
// file is gone.
ClipRecipe recipe(Clip clip)
{
    // testsrc gives RGB frames, for which libx264 would pick 4:4:4 chroma; yuv420p keeps to what
    // common decoders take.
    const QStringList h264{QStringLiteral("-c:v"),     QStringLiteral("libx264"),
                           QStringLiteral("-preset"),  QStringLiteral("ultrafast"),
                           QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    switch (clip) {
    case Clip::Mp4_5s:
        return {"clip_5s.mp4", QStringList{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=5",
                                           "-f", "lavfi", "-i", "sine=frequency=440:duration=5"} +
                                   h264 + QStringList{"-c:a", "aac", "-shortest"}};
    case Clip::Mp4_70s:
        return {"clip_70s.mp4", QStringList{"-f", "lavfi", "-i", "testsrc=size=160x90:rate=10:duration=70",
                                            "-f", "lavfi", "-i", "sine=frequency=330:duration=70"} +
                                    h264 + QStringList{"-c:a", "aac", "-shortest"}};
    case Clip::Mkv_TwoAudio:
        // Input 0 is the picture, 1 and 2 are the tones. Without the -map options ffmpeg would
        // keep a single audio stream.
        return {"clip_two_audio.mkv",
                QStringList{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=6", "-f", "lavfi",
                            "-i", "sine=frequency=440:duration=6", "-f", "lavfi", "-i",
                            "sine=frequency=880:duration=6", "-map", "0:v", "-map", "1:a", "-map", "2:a"} +
                    h264 +
                    QStringList{"-c:a", "aac", "-metadata:s:a:0", "language=fre", "-metadata:s:a:0",
                                "title=Français", "-metadata:s:a:1", "language=eng", "-metadata:s:a:1",
                                "title=English", "-shortest"}};
    case Clip::Mkv_Subtitles:
    case Clip::Mp4_MovText: {
        const QString srt = QStringLiteral(ORVELA_TEST_DATA_DIR "/subtitles/clip.fr.srt");
        const QString ass = QStringLiteral(ORVELA_TEST_DATA_DIR "/subtitles/clip.en.ass");
        const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=5",
                                  "-f", "lavfi", "-i", "sine=frequency=440:duration=5"};
        if (clip == Clip::Mkv_Subtitles) {
            // The text files follow picture and tone, so they are inputs 2 and 3 and become
            // subtitle streams 0 and 1. -t 5 ends the clip with the picture even if a cue runs
            // longer.
            return {"clip_subtitles.mkv",
                    picture +
                        QStringList{"-i", srt, "-i", ass, "-map", "0:v", "-map", "1:a", "-map", "2:s", "-map",
                                    "3:s"} +
                        h264 +
                        QStringList{"-c:a", "aac", "-c:s:0", "srt", "-c:s:1", "ass", "-metadata:s:s:0",
                                    "language=fre", "-metadata:s:s:1", "language=eng", "-t", "5"}};
        }
        return {
            "clip_mov_text.mp4",
            picture + QStringList{"-i", srt, "-map", "0:v", "-map", "1:a", "-map", "2:s"} + h264 +
                QStringList{"-c:a", "aac", "-c:s", "mov_text", "-metadata:s:s:0", "language=eng", "-t", "5"}};
    }
    case Clip::Mp4_White:
        return {"clip_white.mp4",
                QStringList{"-f", "lavfi", "-i", "color=c=white:size=640x360:rate=25:duration=10"} + h264};
    case Clip::Mp4_1080p:
        return {"clip_1080p.mp4",
                QStringList{"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=8", "-f", "lavfi",
                            "-i", "sine=frequency=440:duration=8"} +
                    h264 + QStringList{"-c:a", "aac", "-shortest"}};
    case Clip::Mkv_Anamorphic:
        // setsar changes the pixel shape, not the stored size: 720 * 64/45 = 1024, and 1024x576 is
        // 16:9.
        return {"clip_anamorphic.mkv",
                QStringList{"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=3", "-f", "lavfi",
                            "-i", "sine=frequency=440:duration=3", "-vf", "setsar=64/45"} +
                    h264 + QStringList{"-c:a", "aac", "-shortest"}};
    case Clip::Mkv_Chapters:
        // -map_chapters names the chapter file by its input number, 2; an input added before it
        // would shift that number.
        return {"clip_chapters.mkv",
                QStringList{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=6", "-f", "lavfi",
                            "-i", "sine=frequency=440:duration=6", "-i",
                            ORVELA_TEST_DATA_DIR "/media/chapters.ffmeta", "-map", "0:v", "-map", "1:a",
                            "-map_chapters", "2"} +
                    h264 + QStringList{"-c:a", "aac", "-shortest"}};
    case Clip::Mkv_Av1:
        return {"clip_av1.mkv",
                QStringList{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=2", "-f", "lavfi",
                            "-i", "sine=frequency=440:duration=2", "-c:v", "libaom-av1", "-cpu-used", "8",
                            "-crf", "50", "-pix_fmt", "yuv420p", "-c:a", "libopus", "-shortest"}};
    case Clip::Ts_Mpeg2:
        return {"clip_mpeg2.ts", QStringList{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=2",
                                             "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v",
                                             "mpeg2video", "-c:a", "mp2", "-shortest", "-f", "mpegts"}};
    case Clip::Mkv_Interlaced:
    case Clip::Mkv_Woven: {
        // Each field a frame of its own at 50 a second, then pairs woven into frames.
        const QString fields = QStringLiteral(
            "color=c=black:size=640x240:rate=50:duration=3[bg];color=c=white:size=160x160:rate=50[box];"
            "[bg][box]overlay=x='mod(t*600\\,400)':y=40:shortest=1,tinterlace=mode=merge");
        if (clip == Clip::Mkv_Interlaced) {
            return {"clip_interlaced.mkv",
                    QStringList{"-filter_complex", fields + QStringLiteral(",setfield=tff"), "-c:v",
                                "mpeg2video", "-b:v", "4M", "-flags", "+ilme+ildct", "-top", "1"}};
        }
        return {"clip_woven.mkv",
                QStringList{"-filter_complex", fields + QStringLiteral(",setfield=prog")} + h264};
    }
    case Clip::Mp4_NoAudio:
        return {"clip_no_audio.mp4",
                QStringList{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=4"} + h264};
    }
    // Reached only by a value outside the enum, since each clip has its case above.
    return {"", {}};
}

} // namespace

QString clip_path(Clip clip)
{
    const QString dir = QStringLiteral(ORVELA_TEST_CLIPS_DIR);
    QDir().mkpath(dir);
    const ClipRecipe r = recipe(clip);
    const QString target = QDir(dir).filePath(QString::fromLatin1(r.fileName));
    // Several test programs may ask for the same clip at once.
    QLockFile lock(target + QStringLiteral(".lock"));
    // Age alone must not make the lock stale: ffmpeg may run for up to 180 s here, longer than
    // Qt's default limit of 30 s.
    lock.setStaleLockTime(0);
    lock.lock();
    // Checked under the lock, so a program that waited for another to make the clip finds it here.
    // A missing file has size 0.
    if (QFileInfo(target).size() > 0) {
        return target;
    }
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        qFatal("ffmpeg is needed to make the test clips");
    }
    // The suffix is repeated (clip_5s.mp4.part.mp4) because ffmpeg chooses the container from it.
    const QString partial = target + QStringLiteral(".part.") + QFileInfo(target).suffix();
    QStringList command{ffmpeg, QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error")};
    command += r.arguments;
    command += partial;
    ProcessOptions options;
    options.timeout_seconds = 180;
    options.capture_stderr = true;
    const ProcessResult result = orvela_subprocess_check_call(command, options);
    if (!result.ok || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        qFatal("could not make test clip %s: %s", r.fileName, result.stderr_data.constData());
    }
    return target;
}

// QFile::copy() does not overwrite, so an earlier target is removed first.
bool copy_clip(Clip clip, const QString& target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    return QFile::copy(clip_path(clip), target);
}

} // namespace orvela::test
