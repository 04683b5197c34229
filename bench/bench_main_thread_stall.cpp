// SPDX-License-Identifier: GPL-3.0-or-later
// The longest stall of the main thread while the "all" section shows videos whose duration
// and poster are not stored yet, so that every card asks for them (probe and thumbnail
// grab on the workers). A 2 ms heartbeat timer runs from before the section is opened
// until every look-up has come back; the longest gap between two beats is the stall.
//   bench_main_thread_stall [clips=40] [runs=3]
#include "bench_support.h"

#include "app/app_paths.h"
#include "app/ui/app_style.h"
#include "browser/missing_media_resolver.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "shell/orvela_video_rozir.h"
#include "support/window_parts.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace orvela;

namespace {

constexpr int kLookupLimitMs = 300000;

struct Stall {
    double longest_ms = 0;    // from the section click until every look-up came back
    double after_view_ms = 0; // the same, from the first beat after the view was built
    double total_ms = 0;      // click to last look-up
    int found = 0;            // cards that got their duration
};

// A library of `clips` copies of a 5 s clip, only path and title stored.
void make_library(const QString& name, int clips)
{
    test::make_app_dir(name);
    const QString source = test::clip_path(test::Clip::Mp4_5s);
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    Transaction transaction(db);
    Statement insert(db, QStringLiteral("INSERT INTO videos (path, title, clean_title, folder, created_at) "
                                        "VALUES (?, ?, ?, 'Clips', '2026-01-01 08:00:00')"));
    const QString dir = APP_DIR() + QStringLiteral("/videos");
    QDir().mkpath(dir);
    for (int i = 0; i < clips; ++i) {
        const QString path = QStringLiteral("%1/clip_%2.mp4").arg(dir).arg(i, 3, 10, QLatin1Char('0'));
        QFile::copy(source, path);
        const QString title = QStringLiteral("Clip %1").arg(i);
        insert.reset();
        insert.bind_all({path, title, title.toLower()});
        insert.step();
    }
    transaction.commit();
}

Stall run_once(int run, int clips)
{
    make_library(QStringLiteral("bench-stall-%1").arg(run), clips);
    auto conn = std::make_unique<Database>();
    conn->open(DB_FILE());
    OrvelaVideoRozir window(std::move(conn));
    window.resize(1440, 860);
    window.show();
    // Whatever the first view asked for is found before the clock starts.
    QDeadlineTimer settle(kLookupLimitMs);
    while ((window.view_pending() || !test::media_resolver(window)->idle()) && !settle.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QCoreApplication::processEvents();

    // The library again, without what the first view stored, under new paths so that
    // nothing is remembered from the first look-ups.
    {
        Database& db = *test::library(window);
        db.exec(QStringLiteral("UPDATE videos SET duration = NULL, poster_path = NULL, "
                               "path = replace(path, '/clip_', '/again_')"));
        for (const QString& file : QDir(APP_DIR() + QStringLiteral("/videos")).entryList(QDir::Files)) {
            QFile::rename(APP_DIR() + QStringLiteral("/videos/") + file,
                          APP_DIR() + QStringLiteral("/videos/") + QString(file).replace("clip_", "again_"));
        }
    }

    Stall stall;
    QElapsedTimer clock;
    double last_beat = 0;
    double view_built = -1;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(2);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        stall.longest_ms = std::max(stall.longest_ms, now - last_beat);
        if (view_built >= 0 && last_beat >= view_built) {
            stall.after_view_ms = std::max(stall.after_view_ms, now - last_beat);
        }
        last_beat = now;
    });
    clock.start();
    heartbeat.start();
    // The view is built once the worker's answer is in.
    QObject::connect(&window, &OrvelaVideoRozir::view_ready, &window, [&] {
        if (view_built < 0 && !window.view_pending()) {
            view_built = clock.nsecsElapsed() / 1e6;
        }
    });
    QTimer::singleShot(0, &window, [&] { window.set_filter(QStringLiteral("all")); });
    QDeadlineTimer limit(kLookupLimitMs);
    while ((view_built < 0 || !test::media_resolver(window)->idle()) && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // The cards painted once more with what came back.
    const double end = clock.nsecsElapsed() / 1e6 + 100;
    while (clock.nsecsElapsed() / 1e6 < end) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    heartbeat.stop();
    stall.total_ms = clock.nsecsElapsed() / 1e6;
    stall.found = int(test::library(window)
                          ->query_value(QStringLiteral("SELECT count(*) FROM videos WHERE duration > 0"))
                          .toInt());
    return stall;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int clips = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 40);
    const int runs = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3);
    app.setStyleSheet(STYLE());

    std::printf("'all' section of %d clips without stored duration or poster (offscreen, %d runs, median)\n",
                clips, runs);
    std::vector<double> longest, after_view, total;
    for (int run = 0; run < runs; ++run) {
        const Stall stall = run_once(run, clips);
        std::printf("  run %d: longest gap %.1f ms, after the view was built %.1f ms, all found in %.0f ms "
                    "(%d/%d durations stored)\n",
                    run + 1, stall.longest_ms, stall.after_view_ms, stall.total_ms, stall.found, clips);
        longest.push_back(stall.longest_ms);
        after_view.push_back(stall.after_view_ms);
        total.push_back(stall.total_ms);
    }
    std::printf("longest main-thread stall, section click included: %.1f ms\n", bench::median(longest));
    std::printf("longest main-thread stall while the look-ups run: %.1f ms\n", bench::median(after_view));
    return 0;
}
