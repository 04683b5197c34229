// SPDX-License-Identifier: GPL-3.0-or-later
// Scans N generated clips into a fresh library, then rescans them, and compares with the
// same ffmpeg work done by a plain serial loop; the rescan of unchanged files is compared
// with the same duration probes run one after another.
//   bench_folder_scan [N=200]
#include "bench_support.h"

#include "app/app_paths.h"
#include "app/process_launcher.h"
#include "library/database.h"
#include "library/folder_scan.h"
#include "library/library_schema.h"
#include "library/ui/folder_scan_runner.h"
#include "support/scan_wait.h"
#include "media/video_duration.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>

#include <cstdio>

using namespace orvela;

namespace {

QString prepare_clips(int count)
{
    const QString dir = bench::data_dir() + QStringLiteral("/scan-clips-%1").arg(count);
    if (QDir(dir).entryList(QDir::Files).size() == count) {
        return dir;
    }
    // QFile::copy never overwrites an existing target, so the folder is emptied before the clips
    // are copied in.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString source = test::clip_path(test::Clip::Mp4_5s);
    // Worked names: i = 9 gives Serie.2/Serie.2.S01E10.mp4 and i = 7 gives Film.Number.7.1987.mp4.
    // The series names come round again after 420 clips, so i = 420 asks for the same name as i =
    // 0.
    for (int i = 0; i < count; ++i) {
        // Spread over folders like a real collection: films and series episodes.
        const QString name = (i % 3 == 0)
                                 ? QStringLiteral("Serie.%1/Serie.%1.S01E%2.mp4").arg(i % 7).arg(i % 20 + 1)
                                 : QStringLiteral("Film.Number.%1.%2.mp4").arg(i).arg(1980 + i % 40);
        const QString target = dir + QLatin1Char('/') + name;
        // QFile::copy does not create folders, and the series clips sit one level below dir.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
    }
    return dir;
}

struct ScanFigures {
    double seconds = 0;
    // Subprocesses started during the scan, divided by the number of files.
    double runs_per_file = 0;
};

// Runs one scan with a new runner and derives both figures from differences: the clock around the
// scan, and the subprocess counter read before and after it. The files argument is the divisor and
// also the number of status texts expected.
ScanFigures timed_scan(Database& db, const QString& folder, QLabel& status, int files)
{
    FolderScanRunner runner;
    const quint64 before = orvela_subprocess_started_count();
    QElapsedTimer clock;
    clock.start();
    int repaints = 0;
    const auto outcome = test::run_scan(
        runner, db, folder,
        [&](const QString& text) {
            status.setText(text);
            // repaint() paints at once where update() would merge requests, so the cost of showing
            // each status text is part of the measured time.
            status.repaint();
            ++repaints;
        },
        24 * 3600 * 1000);
    ScanFigures figures;
    figures.seconds = clock.nsecsElapsed() / 1e9;
    figures.runs_per_file = double(orvela_subprocess_started_count() - before) / files;
    // A mismatch is reported on the error channel only; the figures are still returned and
    // printed.
    if (outcome.result != FolderScanRunner::Result::Finished || repaints != files) {
        std::fprintf(stderr, "scan did not finish cleanly (%d repaints)\n", repaints);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    const QString clips = prepare_clips(count);
    // Counted from the folder and not taken from the argument, since repeated names leave fewer
    // files than clips asked for.
    const int files = int(collect_video_files(clips).size());
    QLabel status;
    status.resize(255, 40);
    // A hidden widget ignores repaint(), so the label has to be on screen before the scans.
    status.show();

    // The serial floor: the same per-file ffmpeg work, one file after another.
    test::make_app_dir(QStringLiteral("bench-floor"));
    QElapsedTimer clock;
    clock.start();
    for (const QString& path : collect_video_files(clips)) {
        examine_video_file(path);
    }
    const double floor = clock.nsecsElapsed() / 1e9;

    test::make_app_dir(QStringLiteral("bench-scan"));
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    const ScanFigures first = timed_scan(db, clips, status, files);
    // Uses the same database and folder as the first scan, so the order of these two calls is what
    // makes this one a rescan.
    const ScanFigures again = timed_scan(db, clips, status, files);

    // The rescan's floor: one duration probe per file, one file after another.
    clock.restart();
    for (const QString& path : collect_video_files(clips)) {
        get_video_duration_seconds(path);
    }
    const double probe_floor = clock.nsecsElapsed() / 1e9;

    std::printf("files: %d, worker threads: %d\n", files, QThread::idealThreadCount());
    std::printf("serial floor:   %7.2f s  (%6.1f files/s)\n", floor, files / floor);
    // A ratio below 1 means the scan beat the serial loop: 5 s against a floor of 20 s prints
    // 0.25.
    std::printf("first scan:     %7.2f s  (%6.1f files/s)  ffmpeg runs/file %.2f  ratio scan/floor %.2f\n",
                first.seconds, files / first.seconds, first.runs_per_file, first.seconds / floor);
    std::printf("rescan:         %7.2f s  (%6.1f files/s)  ffmpeg runs/file %.2f\n", again.seconds,
                files / again.seconds, again.runs_per_file);
    std::printf("serial probes:  %7.2f s\n", probe_floor);
    std::printf("rescan / serial probes = %.3f\n", again.seconds / probe_floor);
    std::printf("peak RSS:       %7.1f MB\n", bench::peak_rss_mb());
    return 0;
}
