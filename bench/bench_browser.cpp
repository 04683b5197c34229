// SPDX-License-Identifier: GPL-3.0-or-later
// The browser and the home view on a large synthetic library (posters and durations
// already known, so no ffmpeg runs), against two floors: a bare page of 240 frames with
// a 320x180 picture each, and one plain read of every row.
//   bench_browser [rows=100000] [runs=5]
#include "bench_support.h"

#include "app/app_paths.h"
#include "app/ui/app_style.h"
#include "browser/section_query.h"
#include "library/ui/card_list_model.h"
#include "library/ui/card_list_view.h"
#include "library/ui/video_card.h"
#include "browser/ui/video_grid.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/hero_panel.h"
#include "shell/orvela_video_rozir.h"
#include "shell/view_reads.h"
#include "dashboard/dashboard_sections.h"
#include "dashboard/recommendation_memo.h"
#include "dashboard/recommendation_queries.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "support/window_parts.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFrame>
#include <QGraphicsEffect>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QTest>
#include <QTimer>
#include <QScrollBar>

#include <cstdio>
#include <unistd.h>
#include <string>
#include <algorithm>
#include <functional>

using namespace orvela;

namespace {

double time_ms(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

// Each run's figure, as printed after the median: the later runs may find a memo filled.
std::string runs_text(const std::vector<double>& times)
{
    std::string text = "  [runs:";
    for (const double t : times) {
        char figure[32];
        std::snprintf(figure, sizeof figure, " %.1f", t);
        text += figure;
    }
    return text + "]";
}

std::vector<double> last_runs;

double median_ms(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(time_ms(work));
    }
    last_runs = times;
    return bench::median(times);
}

// The runs of the last median_ms().
const char* runs_of_last()
{
    static std::string text;
    text = runs_text(last_runs);
    return text.c_str();
}

void settle(QWidget& window)
{
    // Deferred deletions and layout, then one paint of the whole window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    window.grab();
}

// Waits until the window's view asked last is on screen whole (read on its worker, the home
// view's later rows placed), then settles.
void settle_view(OrvelaVideoRozir& window)
{
    while (window.view_pending() || window.view_building()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    settle(window);
}

// Notes the first paint of a card, as the window paints itself after a section click.
class CardPaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A card widget of the home rows, or the page of cards painting its cells.
        if (event->type() == QEvent::Paint &&
            (qobject_cast<VideoCard*>(watched) || qobject_cast<CardListView*>(watched->parent()))) {
            painted = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

void run_events_for(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

// What one click costs: from the click to the end of the event-loop turn in which the window
// painted its first cards of the new view, once the worker's answer is in (what a user waits
// for before the view is there), and the longest time the event loop was held during the
// click and the quarter of a second after it.
struct ClickCost {
    double first_screenful_ms = 0;
    double longest_stall_ms = 0;
};

ClickCost click_cost(OrvelaVideoRozir& window, const std::function<void()>& before,
                     const std::function<void()>& click)
{
    before();
    settle_view(window);
    // Let the window's own paint after settle() go by.
    QCoreApplication::processEvents();
    CardPaintWatch watch;
    qApp->installEventFilter(&watch);
    // The cards of the view on screen may paint again before the answer: only a paint after
    // the first answer for the new view counts (the home view's first rows, whose later rows
    // follow in a read of their own).
    bool answered = false;
    const QMetaObject::Connection ready = QObject::connect(&window, &OrvelaVideoRozir::view_ready, [&] {
        if (!answered) {
            answered = true;
            watch.painted = false;
        }
    });
    bench::StallWatch stalls;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, click);
    while (!(answered && watch.painted) && clock.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    ClickCost cost;
    cost.first_screenful_ms = clock.nsecsElapsed() / 1e6;
    run_events_for(250);
    cost.longest_stall_ms = stalls.longest_ms();
    qApp->removeEventFilter(&watch);
    QObject::disconnect(ready);
    settle_view(window);
    return cost;
}

// Start-up as a user lives it: the program itself, launched as a new process beside a copy of
// the library (a library beside the program is the one it opens), timed from the launch to
// the lines its debug log writes at its first paints. Each run starts the program again on
// the same folder, as a user does day after day; the first one warms the disk cache.
void print_startup_figures(int row_count, int runs)
{
    const QString folder = bench::data_dir() + QStringLiteral("/startup-program-%1").arg(row_count);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/orvela_video_rozir");
    if (!QFile::copy(QStringLiteral(ORVELA_PROGRAM_FILE), program)) {
        std::printf("start-up: the program could not be copied to %s\n", qPrintable(folder));
        return;
    }
    // Linked where it can be: a library of a million rows is a gigabyte.
    const QString beside = folder + QLatin1Char('/') + QFileInfo(DB_FILE()).fileName();
    if (::link(QFile::encodeName(DB_FILE()).constData(), QFile::encodeName(beside).constData()) != 0 &&
        !QFile::copy(DB_FILE(), beside)) {
        std::printf("start-up: the library could not be copied to %s\n", qPrintable(folder));
        return;
    }
    const auto launch = [&program](double& window_ms, double& home_ms) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvela.shell.debug=true"));
        child.setProcessEnvironment(env);
        // The log is written on the error channel: read with the other, so that its lines wake
        // the wait below as they come.
        child.setProcessChannelMode(QProcess::MergedChannels);
        window_ms = -1;
        home_ms = -1;
        QByteArray log;
        QElapsedTimer clock;
        clock.start();
        child.start(program, {});
        while (home_ms < 0 && clock.elapsed() < 120000 && child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(50);
            log += child.readAll();
            const double now = clock.nsecsElapsed() / 1e6;
            if (window_ms < 0 && log.contains("start-up: window painted")) {
                window_ms = now;
            }
            if (log.contains("start-up: home view painted")) {
                home_ms = now;
            }
        }
        child.terminate();
        if (!child.waitForFinished(10000)) {
            child.kill();
            child.waitForFinished(5000);
        }
    };
    double window_ms = 0;
    double home_ms = 0;
    launch(window_ms, home_ms);
    std::vector<double> windows, homes;
    for (int i = 0; i < runs; ++i) {
        launch(window_ms, home_ms);
        windows.push_back(window_ms);
        homes.push_back(home_ms);
    }
    std::printf("start-up at %d rows: window painted = %.1f ms, home painted = %.1f ms\n", row_count,
                bench::median(windows), bench::median(homes));
    std::printf("  (the program from launch, %d runs after a first one; window%s, home%s)\n\n", runs,
                runs_text(windows).c_str(), runs_text(homes).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rowCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    app.setStyleSheet(STYLE());

    test::make_app_dir(QStringLiteral("bench-browser"));
    const QStringList posters = bench::make_posters(bench::data_dir() + QStringLiteral("/posters"));
    {
        // Filled once per size and file version, then copied: a million rows take minutes.
        // The videos' paths exist (real clips hard-linked under every name), so that a
        // selection starts the preview as it does at home.
        const QString kept = QStringLiteral("%1/library-%2-v%3-files.sqlite3")
                                 .arg(bench::data_dir())
                                 .arg(rowCount)
                                 .arg(LIBRARY_SCHEMA_VERSION);
        if (!QFile::exists(kept)) {
            QFile::remove(kept + QStringLiteral(".part"));
            Database db;
            db.open(kept + QStringLiteral(".part"));
            setup_database(db);
            bench::fill_library(db, rowCount, posters, bench::data_dir() + QStringLiteral("/media"));
            db.close();
            QFile::rename(kept + QStringLiteral(".part"), kept);
        }
        QFile::remove(DB_FILE());
        QFile::copy(kept, DB_FILE());
        QFile::setPermissions(DB_FILE(), QFile::ReadOwner | QFile::WriteOwner);
        Database db;
        db.open(DB_FILE());
        setup_database(db);
        QElapsedTimer linking;
        linking.start();
        const int linked = bench::link_library_files(db);
        if (linked > 0) {
            std::printf("%d video files linked in %.1f s\n", linked, linking.elapsed() / 1000.0);
        }
    }
    print_startup_figures(rowCount, runs);
    auto conn = std::make_unique<Database>();
    conn->open(DB_FILE());
    Database& db = *conn;

    std::printf("library: %d rows whose files exist, %d runs per figure (median, then each run)\n\n",
                rowCount, runs);

    // The floor of the lists: one plain read of every row.
    const double readAll = median_ms(runs, [&] {
        Statement all(db, QStringLiteral("SELECT * FROM videos"));
        while (all.step()) {
            all.row();
        }
    });
    std::printf("floor: SELECT * FROM videos, every row read   %9.1f ms%s\n\n", readAll, runs_of_last());

    std::printf("fetch_rows per section (browser query):\n");
    for (const SectionDefinition& section : section_definitions()) {
        BrowseState state;
        state.active_filter = section.key;
        const double ms = median_ms(runs, [&] { read_section_rows(db, state, std::nullopt); });
        std::printf("  %-14s %9.1f ms%s\n", qPrintable(section_key_text(section.key)), ms, runs_of_last());
    }

    std::printf("\nrecommendation lists:\n");
    const std::pair<const char*, std::function<void()>> lists[] = {
        {"continue", [&] { fetch_continue_rows(db, 30); }},
        {"trending", [&] { fetch_trending_rows(db, 30); }},
        {"recent", [&] { fetch_recent_rows(db, 30); }},
        {"recommended", [&] { fetch_recommended_rows(db, 30); }},
        {"series", [&] { fetch_series_in_progress_rows(db, 30); }},
        {"next_episode", [&] { fetch_next_episode_rows(db, 30); }},
        {"similar", [&] { fetch_similar_rows(db, BrowseState{}, std::nullopt); }},
        {"sagas", [&] { fetch_saga_rows(db, 40); }},
    };
    for (const auto& [name, work] : lists) {
        const double ms = median_ms(runs, work);
        std::printf("  %-14s %9.1f ms%s\n", name, ms, runs_of_last());
    }
    const double sections =
        median_ms(runs, [&] { fetch_smart_dashboard_sections(db, BrowseState{}, std::nullopt); });
    std::printf("  all sections   %9.1f ms  = %.2f x the full read%s\n", sections, sections / readAll,
                runs_of_last());
    {
        // As the window asks for them: kept while the library does not change.
        RecommendationMemo memo(db);
        fetch_smart_dashboard_sections(db, BrowseState{}, std::nullopt, &memo);
        const double kept =
            median_ms(runs, [&] { fetch_smart_dashboard_sections(db, BrowseState{}, std::nullopt, &memo); });
        std::printf(
            "  all sections, library unchanged since the last view %9.3f ms = %.4f x the full read%s\n", kept,
            kept / readAll, runs_of_last());
    }
    std::printf("  RSS after the queries: %.1f MB (peak %.1f MB)\n\n", bench::current_rss_mb(),
                bench::peak_rss_mb());

    // The toolkit floor: 240 plain frames, each a label with a 320x180 picture.
    QWidget bare;
    bare.resize(1440, 860);
    auto* scroll = new QScrollArea(&bare);
    scroll->resize(1140, 600);
    scroll->setWidgetResizable(true);
    bare.show();
    const double floor_page = median_ms(runs, [&] {
        auto* root = new QWidget;
        auto* grid = new QGridLayout(root);
        for (int i = 0; i < 240; ++i) {
            auto* frame = new QFrame(root);
            auto* layout = new QVBoxLayout(frame);
            auto* label = new QLabel(frame);
            label->setPixmap(QPixmap(posters.at(i % posters.size())).scaled(320, 180));
            layout->addWidget(label);
            grid->addWidget(frame, i / 4, i % 4);
        }
        delete scroll->takeWidget();
        scroll->setWidget(root);
        settle(bare);
    });
    bare.hide();
    std::printf("floor: 240 bare frames with pictures   %9.1f ms%s\n\n", floor_page, runs_of_last());

    // A search as each keystroke asks for it, at every length: the rows of the page only.
    std::printf("search keystrokes through fetch_rows (section \"all\"):\n");
    for (const char* text : {"s", "q", "sh", "sho", "show", "show 1", "zombie show", "xq", "zzz"}) {
        BrowseState state;
        state.active_filter = SectionKey::All;
        state.search_text = QString::fromUtf8(text);
        qsizetype found = 0;
        const double ms = median_ms(runs, [&] { found = fetch_rows(db, state).size(); });
        std::printf("  %-14s %9.1f ms = %.3f x the floor, %lld rows%s\n", text, ms, ms / floor_page,
                    static_cast<long long>(found), runs_of_last());
    }
    std::printf("\n");

    // The window, clicked as a user does.
    OrvelaVideoRozir window(std::move(conn));
    window.resize(1440, 860);
    window.show();
    settle_view(window);
    test::resize_reload_timer(window)->stop();

    const auto section = [&](const QString& key) { return [&window, key] { window.set_filter(key, true); }; };
    const auto search = [&window](const QString& text) {
        return [&window, text] {
            // A keystroke as the search field's debounce delivers it.
            test::top_bar(window)->search()->setText(text);
            test::search_reload_timer(window)->stop();
            test::load_videos(window);
        };
    };
    int picked = 0;
    struct Click {
        const char* name;
        std::function<void()> before;
        std::function<void()> click;
    };
    const Click clicks[] = {
        {"home -> all", section(QStringLiteral("smart")), section(QStringLiteral("all"))},
        {"all -> home", section(QStringLiteral("all")), section(QStringLiteral("smart"))},
        {"all -> films", section(QStringLiteral("all")), section(QStringLiteral("films"))},
        // The similar list is around the selection: a video never selected before has none
        // remembered.
        {"all -> home after selecting another video",
         [&] {
             section(QStringLiteral("all"))();
             settle_view(window);
             const QList<qint64> ids = window.current_display_ids();
             if (!ids.isEmpty()) {
                 test::select_video(window, ids.at(++picked % ids.size()));
             }
         },
         section(QStringLiteral("smart"))},
        {"search keystroke 'sho' -> 'show'",
         [&] {
             section(QStringLiteral("all"))();
             search(QStringLiteral("sho"))();
         },
         search(QStringLiteral("show"))},
        {"letter B in all", [&] { section(QStringLiteral("all"))(); },
         [&] { window.set_letter_filter(QStringLiteral("B")); }},
        {"show more 240 -> 480", section(QStringLiteral("all")),
         [&] { emit test::video_grid(window)->show_more_requested(); }},
    };
    double longest_stall = 0;
    std::printf("clicks (offscreen, %d runs, medians):\n", runs);
    for (const Click& c : clicks) {
        std::vector<double> firsts, stalls;
        for (int i = 0; i < runs; ++i) {
            const ClickCost cost = click_cost(window, c.before, c.click);
            firsts.push_back(cost.first_screenful_ms);
            stalls.push_back(cost.longest_stall_ms);
        }
        const double first = bench::median(firsts);
        longest_stall = std::max(longest_stall, bench::median(stalls));
        std::printf("  %-34s %9.1f ms, longest stall %7.1f ms  -> first screenful / floor = %.2f\n", c.name,
                    first, bench::median(stalls), first / floor_page);
        std::printf("  %-34s first screenful%s, stall%s\n", "", runs_text(firsts).c_str(),
                    runs_text(stalls).c_str());
    }
    test::top_bar(window)->search()->clear();
    test::search_reload_timer(window)->stop();
    std::printf("longest main-thread stall during the clicks = %.1f ms\n", longest_stall);

    // A press on another card while the preview of the selected one plays: the longest hold
    // of the main thread from the press to half a second after it, when the new preview runs.
    window.set_letter_filter(QStringLiteral("Tout"));
    window.set_filter(QStringLiteral("all"), true);
    settle_view(window);
    {
        QMediaPlayer* preview = test::hero_panel(window)->hero_preview_player();
        CardListView* page = test::video_grid(window)->page();
        const int cards = std::min(8, page->model()->rowCount());
        std::vector<double> select_stalls;
        for (int i = 0; i < runs && cards > 1; ++i) {
            // The preview of the selection plays (or has given up) before the press.
            QElapsedTimer wait;
            wait.start();
            while (preview->playbackState() != QMediaPlayer::PlayingState && wait.elapsed() < 5000) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            }
            run_events_for(300);
            // Each press on a card other than the selected one.
            const int index = (i + 1) % cards;
            const QRect card = page->card_rect(index);
            const QPoint at(card.center().x(), card.top() + card.height() / 3);
            bench::StallWatch stalls;
            QTimer::singleShot(0, page, [page, at] {
                QTest::mousePress(page->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseRelease(page->viewport(), Qt::LeftButton, {}, at);
            });
            run_events_for(500);
            select_stalls.push_back(stalls.longest_ms());
            if (window.selected_video_id() != test::video_grid(window)->page_model()->row_at(index).id()) {
                std::printf("  (the press did not select the card)\n");
            }
        }
        std::printf("select a card (file exists): longest main-thread stall = %.1f ms\n",
                    bench::median(select_stalls));
        std::printf("  (median of %zu presses;%s)\n", select_stalls.size(),
                    runs_text(select_stalls).c_str() + 1);
    }

    // The home view built whole, laid out and painted.
    window.set_filter(QStringLiteral("smart"));
    settle_view(window);
    const double home = median_ms(runs, [&] {
        test::load_videos(window);
        settle_view(window);
    });
    std::printf("home view built, laid out and painted      %9.1f ms%s\n", home, runs_of_last());

    // Scrolling the 240-card page to its end by quarter screens, as a wheel does: each step
    // moves, makes what comes into view and paints.
    window.set_filter(QStringLiteral("all"), true);
    settle_view(window);
    QScrollBar* bar = test::video_grid(window)->verticalScrollBar();
    const int step = std::max(1, test::video_grid(window)->viewport()->height() / 4);
    std::vector<double> frame_times;
    for (int value = 0; value <= bar->maximum(); value += step) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(value);
        QCoreApplication::processEvents();
        test::video_grid(window)->viewport()->repaint();
        frame_times.push_back(frame.nsecsElapsed() / 1e6);
    }
    const double longest_frame = *std::max_element(frame_times.cbegin(), frame_times.cend());
    std::printf("scroll of the 240-card page to its end: longest frame = %.1f ms (%zu steps of %d px, "
                "median %.1f ms)\n",
                longest_frame, frame_times.size(), step, bench::median(frame_times));
    // What painting a screenful of cards costs, with their shadows and without.
    const auto paint_ms = [&] {
        return median_ms(std::max(runs, 5), [&] { test::video_grid(window)->viewport()->repaint(); });
    };
    bar->setValue(0);
    QCoreApplication::processEvents();
    const double with_shadows = paint_ms();
    const QList<VideoCard*> cards = test::video_grid(window)->findChildren<VideoCard*>();
    for (VideoCard* card : cards) {
        if (card->graphicsEffect()) {
            card->graphicsEffect()->setEnabled(false);
        }
    }
    const double without_shadows = paint_ms();
    for (VideoCard* card : cards) {
        if (card->graphicsEffect()) {
            card->graphicsEffect()->setEnabled(true);
        }
    }
    std::printf("paint of the grid in view: %.1f ms, of which the cards' shadows %.1f ms\n", with_shadows,
                with_shadows - without_shadows);
    std::printf("RSS now %.1f MB, peak RSS: %.1f MB\n", bench::current_rss_mb(), bench::peak_rss_mb());
    return 0;
}
