// SPDX-License-Identifier: GPL-3.0-or-later
// A folder scan in the real window, first and again, over N real small clips (a 5 s clip
// copied, each copy made unique) and over N files ffmpeg cannot measure (random bytes named
// .mkv): the scan's time, the ffmpeg runs per file, and the longest stall of the main thread,
// over the whole scan and from the last file examined until the closing message is up over
// the new view. A 2 ms heartbeat timer measures the stalls.
//   bench_scan_end_stall [N=5000] [kinds=clips,unplayable]
#include "bench_support.h"

#include "app/app_paths.h"
#include "app/process_launcher.h"
#include "app/ui/app_style.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/ui/folder_scan_runner.h"
#include "shell/orvela_video_rozir.h"
#include "support/recording_dialog_service.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace orvela;

namespace {

// Sub-folders of 500 files, as a collection is laid out.
QString file_path(const QString& dir, int i, const char* suffix)
{
    return QStringLiteral("%1/Dossier %2/Film.Numero.%3.%4.%5")
        .arg(dir)
        .arg(i / 500)
        .arg(i)
        .arg(1970 + i % 50)
        .arg(QLatin1String(suffix));
}

QString prepare(const QString& kind, int count)
{
    const QString dir = bench::data_dir() + QStringLiteral("/scan-end-%1-%2").arg(kind).arg(count);
    const QString done = dir + QStringLiteral("/.complete");
    if (QFile::exists(done)) {
        return dir;
    }
    QDir(dir).removeRecursively();
    QFile source(test::clip_path(test::Clip::Mp4_5s));
    source.open(QIODevice::ReadOnly);
    const QByteArray clip = source.readAll();
    QRandomGenerator random(7);
    for (int i = 0; i < count; ++i) {
        const bool real = kind == QLatin1String("clips");
        const QString path = file_path(dir, i, real ? "mp4" : "mkv");
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        if (real) {
            // Bytes after the last box: the clip still plays, and its content key is its own.
            file.write(clip + QByteArray::number(i).rightJustified(16, '#'));
        } else {
            QByteArray noise(2048, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
            file.write(noise);
        }
    }
    QFile mark(done);
    mark.open(QIODevice::WriteOnly);
    return dir;
}

struct ScanRun {
    double seconds = 0;
    double runs_per_file = 0;
    double longest_ms = 0;
    double end_ms = 0;        // from the last file examined to the closing message
    double longest_at_ms = 0; // when the longest stall ended, from the scan's start
    double walked_ms = -1;    // the first file's status, once the walk is done
    double examined_ms = -1;  // the last file examined
};

ScanRun scan(OrvelaVideoRozir& window, test::RecordingDialogService& dialogs, const QString& folder,
             int files)
{
    auto* runner = window.findChild<FolderScanRunner*>();
    dialogs.reset();
    ScanRun run;
    QElapsedTimer clock;
    double last_beat = 0;
    double end_phase = -1;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(2);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        if (now - last_beat > 100 && qEnvironmentVariableIsSet("ORVELA_BENCH_GAPS")) {
            std::printf("           gap %.0f ms ending at %.0f ms\n", now - last_beat, now);
        }
        if (now - last_beat > run.longest_ms) {
            run.longest_ms = now - last_beat;
            run.longest_at_ms = now;
        }
        if (end_phase >= 0 && now >= end_phase) {
            run.end_ms = std::max(run.end_ms, now - last_beat);
        }
        last_beat = now;
    });
    const auto connection = QObject::connect(runner, &FolderScanRunner::progress, [&](int done, int total) {
        if (run.walked_ms < 0) {
            run.walked_ms = clock.nsecsElapsed() / 1e6;
        }
        if (done == total && end_phase < 0) {
            end_phase = clock.nsecsElapsed() / 1e6;
            run.examined_ms = end_phase;
        }
    });
    const quint64 before = orvela_subprocess_started_count();
    clock.start();
    heartbeat.start();
    // The folder chooser answers with the folder.
    dialogs.folders = {folder};
    QTimer::singleShot(0, &window, [&] { window.scan_folder(); });
    const auto told = [&] {
        for (const auto& box : dialogs.boxes) {
            if (box.title.startsWith(QStringLiteral("Scan"))) {
                return true;
            }
        }
        return false;
    };
    QDeadlineTimer limit(3 * 3600 * 1000);
    while (!told() && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    run.seconds = clock.nsecsElapsed() / 1e9;
    // The new view painted after the message.
    const double end = clock.nsecsElapsed() / 1e6 + 200;
    while (clock.nsecsElapsed() / 1e6 < end) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    heartbeat.stop();
    QObject::disconnect(connection);
    run.runs_per_file = double(orvela_subprocess_started_count() - before) / files;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000);
    const QStringList kinds =
        (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("clips,unplayable"))
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    app.setStyleSheet(STYLE());
    test::RecordingDialogService dialogs;
    DialogService::set_instance(&dialogs);

    std::printf("scan in the window, %d files, %d worker threads, offscreen\n", count,
                QThread::idealThreadCount());
    {
        // The media framework loaded once, as the hero preview of a library with videos has done
        // long before a scan ends: its first load is no part of a scan.
        QMediaPlayer warm;
        QAudioOutput muted;
        muted.setMuted(true);
        warm.setAudioOutput(&muted);
        warm.setSource(QUrl::fromLocalFile(test::clip_path(test::Clip::Mp4_5s)));
        warm.play();
        QDeadlineTimer playing(10000);
        while (warm.playbackState() == QMediaPlayer::PlayingState && warm.position() == 0 &&
               !playing.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        warm.stop();
    }
    for (const QString& kind : kinds) {
        const QString folder = prepare(kind, count);
        test::make_app_dir(QStringLiteral("bench-scan-end-") + kind);
        auto conn = std::make_unique<Database>();
        conn->open(DB_FILE());
        setup_database(*conn);
        OrvelaVideoRozir window(std::move(conn));
        window.resize(1440, 860);
        window.show();
        QDeadlineTimer settle(5000);
        while (!settle.hasExpired() && window.view_pending()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        for (const char* pass : {"first scan", "rescan"}) {
            const ScanRun run = scan(window, dialogs, folder, count);
            std::printf(
                "%-10s %-10s %8.1f s  ffmpeg runs/file %.2f  longest stall %7.1f ms  at the end %7.1f ms\n",
                qPrintable(kind), pass, run.seconds, run.runs_per_file, run.longest_ms, run.end_ms);
            std::printf(
                "           (longest stall ended at %.0f ms; walk done at %.0f ms, last file examined at "
                "%.0f ms)\n",
                run.longest_at_ms, run.walked_ms, run.examined_ms);
            std::fflush(stdout);
        }
    }
    std::printf("peak RSS: %.1f MB\n", bench::peak_rss_mb());
    return 0;
}
