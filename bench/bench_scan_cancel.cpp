// SPDX-License-Identifier: GPL-3.0-or-later
// How long a folder scan takes to stop once cancelled: from FolderScanRunner::cancel() to
// its finished() reporting Cancelled, over slow clips (1080p with a single key frame, so every poster
// grab decodes from the start) with the real ffmpeg, and over an ffmpeg that never answers.
// The cancel falls at a different moment of the per-file work in each run.
//   bench_scan_cancel [runs=9]
#include "bench_support.h"

#include "app/app_paths.h"
#include "app/process_launcher.h"
#include "library/database.h"
#include "library/folder_scan.h"
#include "library/library_schema.h"
#include "library/ui/folder_scan_runner.h"
#include "support/scan_wait.h"
#include "media/ffmpeg_locator.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvela;

namespace {

constexpr int kFiles = 8;

// Eight copies of a 40 s 1080p clip whose only key frame is the first one.
QString prepare_slow_clips()
{
    const QString dir = bench::data_dir() + QStringLiteral("/cancel-clips");
    if (QDir(dir).entryList(QDir::Files).size() == kFiles) {
        return dir;
    }
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString first = dir + QStringLiteral("/slow-0.mp4");
    ProcessOptions options;
    options.timeout_seconds = 600;
    const ProcessResult made = orvela_subprocess_check_call(
        {get_ffmpeg_exe(), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=40"), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
         QStringLiteral("-g"), QStringLiteral("100000"), QStringLiteral("-sc_threshold"), QStringLiteral("0"),
         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), first},
        options);
    if (!made.ok) {
        std::fprintf(stderr, "cannot make the slow clip: %s\n", qPrintable(made.error_text));
        return {};
    }
    for (int i = 1; i < kFiles; ++i) {
        QFile::copy(first, dir + QStringLiteral("/slow-%1.mp4").arg(i));
    }
    return dir;
}

// An ffmpeg in the application folder that never answers.
bool install_hung_ffmpeg()
{
    QFile script(APP_DIR() + QStringLiteral("/ffmpeg"));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    script.write("#!/bin/sh\nexec sleep 600\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    reset_ffmpeg_cache_for_tests();
    return true;
}

struct CancelRun {
    double cancel_to_return_ms = -1;
    bool cancelled = false;
};

// One scan, cancelled `delay_ms` after its `children`-th ffmpeg child has started.
CancelRun cancelled_scan(Database& db, const QString& folder, quint64 children, int delay_ms)
{
    FolderScanRunner runner;
    const quint64 before = orvela_subprocess_started_count();
    QElapsedTimer since_cancel;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &runner, [&] {
        if (orvela_subprocess_started_count() - before < children) {
            return;
        }
        poll.stop();
        QTimer::singleShot(delay_ms, &runner, [&] {
            since_cancel.start();
            runner.cancel();
        });
    });
    poll.start();
    double to_finished_ms = -1;
    QObject::connect(&runner, &FolderScanRunner::finished, &runner, [&] {
        if (since_cancel.isValid()) {
            to_finished_ms = since_cancel.nsecsElapsed() / 1e6;
        }
    });
    const auto outcome = test::run_scan(runner, db, folder, [](const QString&) {});
    CancelRun run;
    run.cancelled = outcome.result == FolderScanRunner::Result::Cancelled;
    run.cancel_to_return_ms = to_finished_ms;
    return run;
}

void report(const char* what, const std::vector<CancelRun>& runs)
{
    std::vector<double> times;
    int not_cancelled = 0;
    for (const CancelRun& run : runs) {
        if (run.cancelled && run.cancel_to_return_ms >= 0) {
            times.push_back(run.cancel_to_return_ms);
        } else {
            ++not_cancelled;
        }
    }
    if (times.empty()) {
        std::printf("%-28s no run was cancelled\n", what);
        return;
    }
    std::printf("%-28s median %7.1f ms  min %7.1f  max %7.1f  (%zu runs", what, bench::median(times),
                *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                times.size());
    if (not_cancelled > 0) {
        std::printf(", %d ended before the cancel", not_cancelled);
    }
    std::printf(")\n");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 9;
    test::make_app_dir(QStringLiteral("bench-cancel"));
    const QString clips = prepare_slow_clips();
    if (clips.isEmpty()) {
        return 1;
    }
    Database db;
    db.open(DB_FILE());
    setup_database(db);

    // Real ffmpeg: the cancel lands on a probe or on one of the poster grabs.
    std::vector<CancelRun> real;
    for (int r = 0; r < runs; ++r) {
        real.push_back(cancelled_scan(db, clips, quint64(1 + r % 5), (r * 83) % 400));
    }
    // An ffmpeg that never answers: every worker is waiting on it when the cancel comes.
    if (!install_hung_ffmpeg()) {
        std::fprintf(stderr, "cannot install the hung ffmpeg\n");
        return 1;
    }
    std::vector<CancelRun> hung;
    for (int r = 0; r < runs; ++r) {
        hung.push_back(cancelled_scan(db, clips, 1, 50 + (r * 83) % 400));
    }
    QFile::remove(APP_DIR() + QStringLiteral("/ffmpeg"));
    reset_ffmpeg_cache_for_tests();

    const int stored = db.query_value(QStringLiteral("SELECT COUNT(*) FROM videos")).toInt();
    std::printf("files: %d, worker threads: %d, runs per case: %d\n", kFiles, QThread::idealThreadCount(),
                runs);
    report("cancel -> return, ffmpeg:", real);
    report("cancel -> return, hung:", hung);
    std::printf("rows written by cancelled scans: %d\n", stored);
    return 0;
}
