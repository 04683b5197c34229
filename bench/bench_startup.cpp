// SPDX-License-Identifier: GPL-3.0-or-later
// From process start to the first view painted, offscreen, on an empty library and on a
// large synthetic one. Each run is a fresh process (this program again, in its child role)
// that starts up as the program does and writes one line when the central view is first
// painted; the parent times from starting it to reading that line.
//   bench_startup [runs=5] [rows=100000]
#include "bench_support.h"

#include "app/app_paths.h"
#include "app/ui/app_style.h"
#include "app/ui/window_icon.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "browser/ui/video_grid.h"
#include "shell/orvela_video_rozir.h"
#include "support/window_parts.h"
#include "support/test_environment.h"
#include "voice/voice_components.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace orvela;

namespace {

constexpr int kChildLimitMs = 120000;

// Tells the parent when the first widget of the central view is painted, then ends the
// process at once.
class FirstViewPaint : public QObject {
public:
    explicit FirstViewPaint(QWidget* view) : m_view(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == m_view || m_view->isAncestorOf(widget)) {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_view;
};

// The program's own start-up (src/shell/main.cpp) on the given application folder.
int run_child(int argc, char** argv, const QString& app_dir)
{
    apply_environment_defaults();
    set_app_dir(app_dir);
    VoiceComponents::probe(APP_DIR());
    if (!create_data_folders(nullptr)) {
        return 2;
    }
    auto conn = std::make_unique<Database>();
    conn->open(DB_FILE());
    setup_database(*conn);

    QApplication app(argc, argv);
    apply_orvela_window_icon();
    app.setStyleSheet(STYLE());
    OrvelaVideoRozir window(std::move(conn));
    // The first view is read off the main thread: the paint that counts is the one of the
    // view its answer put on screen.
    std::unique_ptr<FirstViewPaint> watch;
    QObject::connect(&window, &OrvelaVideoRozir::view_ready, &window, [&] {
        if (!watch && !window.view_pending()) {
            watch = std::make_unique<FirstViewPaint>(test::shown_view(window)->widget());
            app.installEventFilter(watch.get());
        }
    });
    window.showMaximized();
    return app.exec();
}

QString prepare_library(const QString& name, int rows)
{
    const QString dir = bench::data_dir() + QLatin1Char('/') + name;
    const QString marker = dir + QStringLiteral("/.filled");
    if (!QFileInfo::exists(marker)) {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        set_app_dir(dir);
        create_data_folders(nullptr);
        Database db;
        db.open(DB_FILE());
        setup_database(db);
        if (rows > 0) {
            bench::fill_library(db, rows,
                                bench::make_posters(bench::data_dir() + QStringLiteral("/posters")));
        }
        db.close();
        QFile(marker).open(QIODevice::WriteOnly);
    }
    return dir;
}

double run_once(const QString& self, const QString& app_dir)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(self, {QStringLiteral("--child"), app_dir});
    while (clock.elapsed() < kChildLimitMs) {
        if (child.waitForReadyRead(1000) && child.readAll().contains("painted")) {
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            child.waitForFinished(10000);
            return ms;
        }
        if (child.state() == QProcess::NotRunning) {
            break;
        }
    }
    child.kill();
    child.waitForFinished(5000);
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && QByteArray(argv[1]) == "--child") {
        return run_child(argc, argv, QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    const int runs = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5);
    const int big = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
    const QString self = QCoreApplication::applicationFilePath();

    std::printf("process start -> first view painted (offscreen, %d runs per figure, median):\n", runs);
    for (const int rows : {0, big}) {
        const QString dir = prepare_library(QStringLiteral("startup-%1").arg(rows), rows);
        run_once(self, dir); // warms the disk cache and the font cache
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            times.push_back(run_once(self, dir));
        }
        std::printf("  %6d rows: %8.1f ms\n", rows, bench::median(times));
    }
    return 0;
}
