// SPDX-License-Identifier: GPL-3.0-or-later
// The program left alone on its home view: a library of generated clips catalogued by a
// real scan, the main window built as at start-up and shown (offscreen), then nothing
// done for a while. Each run is a fresh process (this program again, in its child role)
// that reports its resident memory now and at its peak, and the share of a core it used
// while idle.
//   bench_idle_program [clips=40] [runs=3] [idle_seconds=10]
#include "bench_support.h"

#include "app/app_paths.h"
#include "app/app_translations.h"
#include "app/ui/app_style.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/ui/folder_scan_runner.h"
#include "media/ui/playback_surface.h"
#include "support/scan_wait.h"
#include "shell/orvela_video_rozir.h"
#include "support/test_clips.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace orvela;

namespace {

// Limit for one whole child run, 5 minutes. It has to cover start-up, the 3 s of settling and the
// idle time, so an idle_seconds near 297 or more ends in a kill.
constexpr int kChildLimitMs = 300000;

// User plus system time of this process, all its threads included but not the processes it starts.
// For example, 1.2 s user and 0.3 s system give 1.5.
double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Reads one kB value of /proc/self/status as MB. The field is passed with its colon: "VmRSS:
// 123456 kB" is cut to "123456 kB" and gives 120.6. An unreadable file or an absent field gives 0.
double status_mb(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// Waits inside an event loop and not in a sleep, so that the window's timers and paints go on as
// they would in use.
void wait_ms(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program's start-up (src/shell/main.cpp) on the folder, then idle_seconds of nothing.
int run_child(int argc, char** argv, const QString& app_dir, int idle_seconds)
{
    apply_environment_defaults();
    set_app_dir(app_dir);
    auto conn = std::make_unique<Database>();
    conn->open(DB_FILE());
    setup_database(*conn);

    QApplication app(argc, argv);
    // As the program starts its media framework.
    PlaybackSurface::start_media_framework();
    install_qt_french_translations(app);
    apply_app_look(app);
    OrvelaVideoRozir window(std::move(conn));
    window.resize(1440, 860);
    window.show();
    // Start-up settles: the first paint, the hero preview's first frames.
    wait_ms(3000);
    const double cpu_before = cpu_seconds();
    QElapsedTimer clock;
    clock.start();
    wait_ms(idle_seconds * 1000);
    const double cpu_share = 100.0 * (cpu_seconds() - cpu_before) / (double(clock.nsecsElapsed()) / 1e9);
    std::printf("%.1f %.1f %.1f\n", status_mb("VmRSS:"), status_mb("VmHWM:"), cpu_share);
    std::fflush(stdout);
    return 0;
}

// A folder of clips scanned into a fresh library once, then reused.
QString prepare_library(int clips)
{
    const QString dir = bench::data_dir() + QStringLiteral("/idle-%1").arg(clips);
    const QString marker = dir + QStringLiteral("/.filled");
    // The marker is written last, so its presence means that copying, scan and update all got
    // through. Without it the folder is wiped and filled again.
    if (QFileInfo::exists(marker)) {
        return dir;
    }
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    // Has to come before DB_FILE() is used below, so that the library lands in this folder, where
    // the children look for it.
    set_app_dir(dir);
    create_data_folders(nullptr);
    const QString videos = dir + QStringLiteral("/clips");
    QDir().mkpath(videos);
    const test::Clip kinds[] = {test::Clip::Mp4_70s, test::Clip::Mp4_5s, test::Clip::Mkv_TwoAudio,
                                test::Clip::Mp4_NoAudio};
    for (int i = 0; i < clips; ++i) {
        const QString source = test::clip_path(kinds[i % 4]);
        // The running number keeps names distinct while the years repeat every 15 clips: i = 16
        // gives "Film 17 (2011)".
        QFile::copy(source, QStringLiteral("%1/Film %2 (20%3).%4")
                                .arg(videos)
                                .arg(i + 1)
                                .arg(10 + i % 15)
                                .arg(QFileInfo(source).suffix()));
    }
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    FolderScanRunner runner;
    const auto outcome = test::run_scan(runner, db, videos, [](const QString&) {});
    // The empty path makes main() exit with 1, and with no marker written the next start prepares
    // the folder afresh.
    if (outcome.result != FolderScanRunner::Result::Finished) {
        std::fprintf(stderr, "scan failed: %s\n", qPrintable(outcome.error));
        return {};
    }
    // A few played, so that the home view has its rows.
    db.exec(QStringLiteral("UPDATE videos SET play_count = id % 4, progress = 0.3, progress_position = 1, "
                           "last_opened = '2026-03-01 10:00:00' WHERE id % 3 = 0"));
    db.close();
    QFile(marker).open(QIODevice::WriteOnly);
    return dir;
}

} // namespace

int main(int argc, char** argv)
{
    // Decided before the QApplication below, since run_child() builds its own and a process may
    // hold only one.
    if (argc > 3 && QByteArray(argv[1]) == "--child") {
        return run_child(argc, argv, QString::fromLocal8Bit(argv[2]),
                         QString::fromLocal8Bit(argv[3]).toInt());
    }
    QApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, as for the two arguments below.
    const int clips = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 40);
    const int runs = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3);
    const int idle_seconds = std::max(1, argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 10);
    const QString dir = prepare_library(clips);
    if (dir.isEmpty()) {
        return 1;
    }

    std::printf("idle program, %d clips, home shown (offscreen, %d s idle, %d runs, median):\n", clips,
                idle_seconds, runs);
    std::vector<double> rss, peak, cpu;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        // The child's errors show on this console while its stdout stays captured for parsing.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), dir, QString::number(idle_seconds)});
        // Also false when the child could not be started. One failed run ends the whole benchmark
        // without medians.
        if (!child.waitForFinished(kChildLimitMs)) {
            child.kill();
            child.waitForFinished(5000);
            std::fprintf(stderr, "run %d did not finish\n", run + 1);
            return 1;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        // Catches a child that ended early, whose output does not split into three values.
        if (figures.size() != 3) {
            std::fprintf(stderr, "run %d reported nothing\n", run + 1);
            return 1;
        }
        rss.push_back(figures.at(0).toDouble());
        peak.push_back(figures.at(1).toDouble());
        cpu.push_back(figures.at(2).toDouble());
        std::printf("  run %d: RSS %.1f MB, peak %.1f MB, %.1f %% of a core\n", run + 1, rss.back(),
                    peak.back(), cpu.back());
    }
    std::printf("idle RSS: %.1f MB\n", bench::median(rss));
    std::printf("idle peak RSS: %.1f MB\n", bench::median(peak));
    std::printf("idle CPU: %.1f %% of a core\n", bench::median(cpu));
    return 0;
}
