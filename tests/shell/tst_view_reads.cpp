// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include "app/app_paths.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/video_grid.h"
#include "dashboard/dashboard_sections.h"
#include "dashboard/ui/dashboard_view.h"
#include "dashboard/recommendation_memo.h"
#include "dashboard/recommendation_queries.h"
#include "library/database.h"
#include "library/ui/video_card.h"
#include "shell/orvela_video_rozir.h"
#include "shell/view_reads.h"
#include "support/window_parts.h"
#include "support/library_fixture.h"
#include "support/main_window_fixture.h"
#include "support/recording_dialog_service.h"

using namespace orvela;
using test::grid_widgets;
using test::ids_of;

namespace {

QList<qint64> card_ids(const OrvelaVideoRozir& w)
{
    QList<qint64> ids;
    for (const VideoRow& row : test::page_rows(w)) {
        ids << row.id();
    }
    return ids;
}

BrowseState state_of(const QString& key, const QString& letter = QString(), int display_limit = 240)
{
    BrowseState state;
    state.active_filter = section_key_from_text(key).value();
    state.active_letter = letter;
    state.display_limit = display_limit;
    return state;
}

} // namespace

// The views are read on the window's library reader, off the main thread: what a click
// shows until its answer comes, which answer wins, and what the reads return.
class TestViewReads : public QObject, private test::MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { DialogService::set_instance(&dialogs); }
    void init();
    void cleanup() { close_library(); }

    void previous_view_stays_until_the_answer_data();
    void previous_view_stays_until_the_answer();
    void two_quick_clicks_end_on_the_second_section();
    void newer_click_interrupts_a_long_search();
    void read_error_keeps_the_view();
    void recommendation_sections_are_the_dashboard_lists_data();
    void recommendation_sections_are_the_dashboard_lists();
    void featured_video_follows_the_library();
    void home_first_rows_show_before_the_grouped_lists();
    void same_view_asked_again_is_read_once_data();
    void same_view_asked_again_is_read_once();

private:
    QList<qint64> m_films;
    qint64 m_favorite = 0;
    QList<qint64> m_series;
};

void TestViewReads::init()
{
    start_library();
    m_films.clear();
    m_series.clear();
    m_films << add({{"title", "Alien"}, {"folder", "Alien"}, {"media_type", "Film"}, {"play_count", 2}});
    m_films << add({{"title", "Aliens"}, {"folder", "Alien"}, {"media_type", "Film"}});
    m_favorite = add({{"title", "Brazil"}, {"folder", "Films"}, {"media_type", "Film"}, {"favorite", 1}});
    m_films << m_favorite;
    m_series << add({{"title", "Dark"},
                     {"folder", "Dark"},
                     {"media_type", "Série"},
                     {"season", 1},
                     {"episode", 1},
                     {"progress", 1.0},
                     {"watched", 1},
                     {"play_count", 1}});
    m_series << add(
        {{"title", "Dark"}, {"folder", "Dark"}, {"media_type", "Série"}, {"season", 1}, {"episode", 2}});
    open_browser();
}

void TestViewReads::previous_view_stays_until_the_answer_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("title");
    QTest::newRow("page to page") << "all"
                                  << "favorites"
                                  << "Favoris";
    QTest::newRow("home to page") << "smart"
                                  << "all"
                                  << "Toutes les vidéos";
    QTest::newRow("page to home") << "all"
                                  << "smart"
                                  << "Accueil";
}

// Never a blank view between two: the cards, count, title and status of the view on screen
// stay until the new one is read, and then change in one go.
void TestViewReads::previous_view_stays_until_the_answer()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, title);
    w().set_filter(from);
    QVERIFY(test::wait_for_view(w()));
    const QList<qint64> ids = w().current_display_ids();
    const QList<qint64> cards = card_ids(w());
    QScrollArea* const view = test::shown_view(w());
    const QString count = test::section_count(w())->text();
    const QString label = test::section_label(w())->text();
    const QString status = test::side_bar(w())->status()->text();
    QVERIFY(!ids.isEmpty());

    w().set_filter(to);
    QVERIFY(w().view_pending());
    QCOMPARE(w().current_display_ids(), ids);
    QCOMPARE(card_ids(w()), cards);
    QCOMPARE(test::shown_view(w()), view);
    QVERIFY(test::shown_view(w())->isVisible());
    QCOMPARE(test::section_count(w())->text(), count);
    QCOMPARE(test::section_label(w())->text(), label);
    QCOMPARE(test::side_bar(w())->status()->text(), status);

    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(test::section_label(w())->text(), title);
    QVERIFY(w().current_display_ids() != ids);
    QVERIFY(!w().current_display_ids().isEmpty());
}

// The first click's answer is read, but a newer click was made meanwhile: it never shows.
void TestViewReads::two_quick_clicks_end_on_the_second_section()
{
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    QStringList shown_titles;
    connect(&w(), &OrvelaVideoRozir::view_ready, this,
            [this, &shown_titles] { shown_titles << test::section_label(w())->text(); });

    w().set_filter(QStringLiteral("favorites"));
    w().set_filter(QStringLiteral("series"));
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(test::section_label(w())->text(), QStringLiteral("Séries"));
    QCOMPARE(w().current_display_ids(), m_series);
    QCOMPARE(card_ids(w()), m_series);
    QVERIFY2(!shown_titles.contains(QStringLiteral("Favoris")), qPrintable(shown_titles.join(", ")));
}

// A search for a word nobody has, with no three letters in a row for the trigram index to
// look up, reads the whole of a large library; the click after it stops that read and its
// own view shows.
void TestViewReads::newer_click_interrupts_a_long_search()
{
    library->db().execute(
        QStringLiteral("INSERT INTO videos (path, title, folder, media_type, summary) "
                       "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 150000) "
                       "SELECT '/grande/' || x || '.mkv', 'Titre ' || x, 'Dossier ' || (x % 300), 'Film', "
                       "'Un résumé assez long pour que la recherche ait à lire ' || x FROM n"));
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));

    test::top_bar(w())->search()->setText(QStringLiteral("m_o_t_q_u_e_p_e_r_s_o_n_n_e"));
    test::search_reload_timer(w())->stop();
    test::load_videos(w());
    w().set_filter(QStringLiteral("favorites"), true);
    test::search_reload_timer(w())->stop();
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(test::section_label(w())->text(), QStringLiteral("Favoris"));
    QCOMPARE(w().current_display_ids(), QList<qint64>{m_favorite});
    QCOMPARE(card_ids(w()), QList<qint64>{m_favorite});
    QCOMPARE(test::section_count(w())->text(), grid_count_text(1, false));
    QVERIFY(!test::side_bar(w())->status()->text().startsWith(QStringLiteral("Erreur")));
}

// The read fails on the worker: the view on screen stays, and the status line says why.
void TestViewReads::read_error_keeps_the_view()
{
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    const QList<qint64> ids = w().current_display_ids();
    const QList<qint64> cards = card_ids(w());
    const QString label = test::section_label(w())->text();
    library->db().exec(QStringLiteral("ALTER TABLE videos RENAME TO videos_away"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("lecture impossible")));
    w().set_filter(QStringLiteral("favorites"));
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(test::side_bar(w())->status()->text(),
             QStringLiteral("Erreur de la vidéothèque : erreur de la base de données."));
    QCOMPARE(w().current_display_ids(), ids);
    QCOMPARE(card_ids(w()), cards);
    QCOMPARE(test::shown_view(w()), static_cast<QScrollArea*>(test::video_grid(w())));
    QCOMPARE(test::section_label(w())->text(), label);

    // Once the library is back, the next click shows its section.
    library->db().exec(QStringLiteral("ALTER TABLE videos_away RENAME TO videos"));
    w().set_filter(QStringLiteral("favorites"));
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(w().current_display_ids(), QList<qint64>{m_favorite});
}

void TestViewReads::recommendation_sections_are_the_dashboard_lists_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("similar") << "similar";
    QTest::newRow("next episodes") << "next_episode";
    QTest::newRow("sagas") << "sagas";
}

// The three sections the browser's query does not serve are the dashboard's lists, whole:
// the letter and the page size are theirs to ignore. The window reads them on its worker,
// remembered between clicks.
void TestViewReads::recommendation_sections_are_the_dashboard_lists()
{
    QFETCH(QString, key);
    Database& db = library->db();
    const std::optional<qint64> selected = m_films.first();
    QList<VideoRow> expected;
    if (key == QLatin1String("similar")) {
        expected = fetch_similar_rows(db, state_of(key), selected);
    } else if (key == QLatin1String("next_episode")) {
        expected = fetch_next_episode_rows(db);
    } else {
        expected = fetch_saga_rows(db);
    }
    QVERIFY(!expected.isEmpty());
    QCOMPARE(ids_of(read_section_rows(db, state_of(key, QStringLiteral("Z"), 1), selected)),
             ids_of(expected));
    RecommendationMemo memo(db);
    QCOMPARE(ids_of(read_section_rows(db, state_of(key), selected, &memo)), ids_of(expected));
    QCOMPARE(ids_of(read_section_rows(db, state_of(key), selected, &memo)), ids_of(expected));

    w().set_selected_video_id(selected);
    w().set_filter(key);
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(w().current_display_ids(), ids_of(expected));
    // Asked again around the same video, the remembered list answers the same.
    w().set_selected_video_id(selected);
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(w().current_display_ids(), ids_of(expected));
}

// The featured video is kept with the lists while the library stays as it is, and picked
// again once it changes.
void TestViewReads::featured_video_follows_the_library()
{
    Database& db = library->db();
    RecommendationMemo memo(db);
    const ViewAnswer before =
        read_view(db, memo, state_of(QStringLiteral("smart")), true, std::nullopt, std::nullopt);
    QVERIFY(before.hero);
    QCOMPARE(before.hero->id(), m_favorite);
    QCOMPARE(
        read_view(db, memo, state_of(QStringLiteral("smart")), true, std::nullopt, std::nullopt).hero->id(),
        m_favorite);

    // A video put in progress takes the place.
    db.execute(QStringLiteral("UPDATE videos SET progress = 0.5 WHERE id = ?"), {m_films.at(1)});
    const ViewAnswer after =
        read_view(db, memo, state_of(QStringLiteral("smart")), true, std::nullopt, std::nullopt);
    QVERIFY(after.hero);
    QCOMPARE(after.hero->id(), m_films.at(1));
    // A pinned video whose file is gone is dropped: the pick is the library's.
    const ViewAnswer pinned =
        read_view(db, memo, state_of(QStringLiteral("smart")), true, std::nullopt, m_series.first());
    QVERIFY(!pinned.hero_override_id);
    QVERIFY(pinned.hero);
    QCOMPARE(pinned.hero->id(), m_films.at(1));
}

// The home view's first rows (the lists an index answers) are on screen with the featured
// video while the lists that group the whole library are still read; those follow under
// them, and the view ends as one read of every list would have made it.
void TestViewReads::home_first_rows_show_before_the_grouped_lists()
{
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    Database& db = library->db();
    const std::optional<qint64> selected = w().selected_video_id();
    const auto ids_in = [](const QList<DashboardSection>& sections) {
        QList<qint64> ids;
        for (const DashboardSection& section : sections) {
            for (const VideoRow& row : section.rows) {
                if (!ids.contains(row.id())) {
                    ids << row.id();
                }
            }
        }
        return ids;
    };
    const auto cards_in = [](const QList<DashboardSection>& sections) {
        int cards = 0;
        for (const DashboardSection& section : sections) {
            cards += int(section.rows.size());
        }
        return cards;
    };
    const QList<DashboardSection> first = fetch_first_dashboard_sections(db);
    const QList<DashboardSection> whole =
        fetch_smart_dashboard_sections(db, state_of(QStringLiteral("smart")), selected);
    QVERIFY(whole.size() > first.size());

    QList<QList<qint64>> shown;
    QStringList counts;
    QList<bool> still_reading;
    connect(&w(), &OrvelaVideoRozir::view_ready, this, [&] {
        shown << w().current_display_ids();
        counts << test::section_count(w())->text();
        still_reading << w().view_pending();
    });
    w().set_filter(QStringLiteral("smart"));
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(still_reading, (QList<bool>{true, false}));
    QCOMPARE(shown.first(), ids_in(first));
    QCOMPARE(counts, (QStringList{DashboardView::count_text(cards_in(first)),
                                  DashboardView::count_text(cards_in(whole))}));
    QCOMPARE(test::shown_view(w()), static_cast<QScrollArea*>(test::dashboard_view(w())));
    QCOMPARE(w().current_display_ids(), ids_in(whole));
    // Every row in place, in the order of the lists.
    QStringList titles;
    for (QFrame* block : test::dashboard_view(w())->row_blocks()) {
        if (auto* title = block->findChild<QLabel*>(QStringLiteral("DashboardRowTitle"))) {
            titles << title->text();
        }
    }
    QStringList expected_titles;
    for (const DashboardSection& section : whole) {
        expected_titles << section.title;
    }
    QCOMPARE(titles, expected_titles);
}

void TestViewReads::same_view_asked_again_is_read_once_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("written_between");
    QTest::newRow("page") << "favorites" << false;
    QTest::newRow("home") << "smart" << false;
    QTest::newRow("page, the library written between") << "favorites" << true;
    QTest::newRow("home, the library written between") << "smart" << true;
}

// A view asked again while it is read, nothing changed (a resize at start-up), waits for the
// read running instead of starting over; once the library is written, it is read again.
void TestViewReads::same_view_asked_again_is_read_once()
{
    QFETCH(QString, key);
    QFETCH(bool, written_between);
    w().set_filter(QStringLiteral("all"));
    QList<int> answered;
    connect(&w(), &OrvelaVideoRozir::view_ready, this, [&answered](int request) { answered << request; });
    QVERIFY(test::wait_for_view(w()));
    const int before = answered.last();
    answered.clear();

    w().set_filter(key);
    bool after_view = false;
    if (written_between) {
        library->db().execute(QStringLiteral("UPDATE videos SET favorite = 1 WHERE id = ?"),
                              {m_films.first()});
    }
    w().load_videos_then([&after_view] { after_view = true; });
    QVERIFY(test::wait_for_view(w()));
    QVERIFY(after_view);
    // The home view answers twice, its first rows and then the rest.
    const int answers = key == QLatin1String("smart") ? 2 : 1;
    QCOMPARE(answered.size(), answers);
    QCOMPARE(answered.first(), before + (written_between ? 2 : 1));
    if (key == QLatin1String("favorites")) {
        QCOMPARE(w().current_display_ids().contains(m_films.first()), written_between);
    }
}

QTEST_MAIN(TestViewReads)
#include "tst_view_reads.moc"
