// The browser and the home view on a large synthetic library (posters and durations
// already known, so no ffmpeg runs), against two floors: a bare page of 240 frames with
// a 320x180 picture each, and one plain read of every row.
//   bench_browser [rows=100000] [runs=5]
#include "bench_support.h"

#include "app/app_paths.h"
#include "app/ui/app_style.h"
#include "browser/section_query.h"
#include "browser/ui/video_card.h"
#include "shell/orvela_video_rozir.h"
#include "dashboard/dashboard_sections.h"
#include "dashboard/recommendation_queries.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>

#include <cstdio>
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

double median_ms(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(time_ms(work));
    }
    return bench::median(times);
}

void settle(QWidget& window)
{
    // Deferred deletions and layout, then one paint of the whole window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    window.grab();
}

// Notes the first paint of a card, as the window paints itself after a section click.
class CardPaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<VideoCard*>(watched)) {
            painted = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// From a click on a section to the end of the event-loop turn in which the window painted
// its first cards: what a user waits for before the view is there.
double first_screenful_ms(OrvelaVideoRozir& window, const QString& from, const QString& to)
{
    window.set_filter(from);
    settle(window);
    // Let the window's own paint after settle() go by.
    QCoreApplication::processEvents();
    CardPaintWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    window.set_filter(to);
    while (!watch.painted && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    qApp->removeEventFilter(&watch);
    settle(window);
    return ms;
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
        Database db;
        db.open(DB_FILE());
        setup_database(db);
        bench::fill_library(db, rowCount, posters);
    }
    auto conn = std::make_unique<Database>();
    conn->open(DB_FILE());
    Database& db = *conn;

    std::printf("library: %d rows, %d runs per figure (median)\n\n", rowCount, runs);

    // The floor of the lists: one plain read of every row.
    const double readAll = median_ms(runs, [&] {
        Statement all(db, QStringLiteral("SELECT * FROM videos"));
        while (all.step()) {
            all.row();
        }
    });
    std::printf("floor: SELECT * FROM videos, every row read   %9.1f ms\n\n", readAll);

    std::printf("fetch_rows per section (browser query):\n");
    double all_query = 0;
    for (const SectionDefinition& section : section_definitions()) {
        BrowseState state;
        state.active_filter = section.key;
        RecommendationSource source;
        source.similar_rows = [&] { return fetch_similar_rows(db, state, std::nullopt); };
        source.next_episode_rows = [&] { return fetch_next_episode_rows(db); };
        source.saga_rows = [&] { return fetch_saga_rows(db); };
        const double ms = median_ms(runs, [&] { fetch_rows(db, state, source); });
        if (section.key == QLatin1String("all")) {
            all_query = ms;
        }
        std::printf("  %-14s %9.1f ms\n", qPrintable(section.key), ms);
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
        std::printf("  %-14s %9.1f ms\n", name, median_ms(runs, work));
    }
    const double sections =
        median_ms(runs, [&] { fetch_smart_dashboard_sections(db, BrowseState{}, std::nullopt); });
    std::printf("  all sections   %9.1f ms  = %.2f x the full read\n", sections, sections / readAll);
    std::printf("  RSS after the queries: %.1f MB (peak %.1f MB)\n\n", bench::current_rss_mb(),
                bench::peak_rss_mb());

    // The window: a 240-card page, the step to 480, the home view.
    OrvelaVideoRozir window(std::move(conn));
    window.resize(1440, 860);
    window.show();
    settle(window);
    window.state.active_filter = QStringLiteral("all");
    const double page = median_ms(runs, [&] {
        window.state.display_limit = 240;
        window.load_videos();
        settle(window);
    });
    const double build_only = median_ms(runs, [&] {
        window.state.display_limit = 240;
        window.load_videos();
    });
    settle(window);
    const double more = median_ms(runs,
                                  [&] {
                                      window.state.display_limit = 240;
                                      window.load_videos();
                                      settle(window);
                                      window.show_more_videos();
                                      settle(window);
                                  }) -
                        page;
    window.state.active_filter = QStringLiteral("smart");
    const double home = median_ms(runs, [&] {
        window.load_videos();
        settle(window);
    });
    std::vector<double> to_all, to_home;
    for (int i = 0; i < runs; ++i) {
        to_all.push_back(first_screenful_ms(window, QStringLiteral("smart"), QStringLiteral("all")));
        to_home.push_back(first_screenful_ms(window, QStringLiteral("all"), QStringLiteral("smart")));
    }
    const double first_all = bench::median(to_all);
    const double first_home = bench::median(to_home);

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

    std::printf("window (offscreen, built + laid out + painted once):\n");
    std::printf("  load_videos 'all', 240 cards   %9.1f ms  (query %.1f ms = %.1f %%)\n", page, all_query,
                100.0 * all_query / page);
    std::printf("    of which building the cards   %9.1f ms (the rest: layout and paint)\n", build_only);
    std::printf("  show more: 240 -> 480 cards    %9.1f ms\n", more);
    std::printf("  floor: 240 bare frames         %9.1f ms  -> page / floor = %.2f\n", floor_page,
                page / floor_page);
    std::printf("  home view (load_smart_dashboard) %7.1f ms  -> home / page = %.2f\n", home, home / page);
    std::printf("  first screenful painted after a section click, home -> all %7.1f ms  -> first screenful / "
                "floor = %.2f\n",
                first_all, first_all / floor_page);
    std::printf("  first screenful painted after a section click, all -> home %7.1f ms  -> first screenful / "
                "floor = %.2f\n",
                first_home, first_home / floor_page);
    std::printf("RSS now %.1f MB, peak RSS: %.1f MB\n", bench::current_rss_mb(), bench::peak_rss_mb());
    return 0;
}
