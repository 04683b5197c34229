// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <QTimer>
#include <QVideoWidget>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/app_paths.h"
#include "browser/ui/hero_panel.h"
#include "library/ui/card_delegate.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/letter_bar.h"
#include "browser/ui/video_grid.h"
#include "dashboard/ui/stat_card.h"
#include "shell/orvela_video_rozir.h"
#include "browser/ui/side_bar.h"
#include "library/ui/card_image_cache.h"
#include "library/ui/video_card.h"
#include "library/video_presentation.h"
#include "support/window_parts.h"
#include "support/library_fixture.h"
#include "support/main_window_fixture.h"
#include "dashboard/ui/empty_dashboard_panel.h"
#include "dashboard/ui/hero_banner.h"
#include "library/database.h"
#include "media/media_test_tools.h"
#include "browser/missing_media_resolver.h"
#include "library/ui/folder_scan_runner.h"
#include "support/recording_dialog_service.h"
#include "support/test_clips.h"

using namespace orvela;
using test::Clip;
using test::grid_widgets;
using test::write_file;
using test::write_poster;

namespace {

// Upper limit for waits on real decoding and probing. The waits end as soon as their condition
// holds, so a high value costs time only when a test fails.
constexpr int kMediaTimeoutMs = 20000;

// Reads the rows of the page and not widgets, because the page paints its cards and has at most
// one real card widget. display_title() is applied to each row, so a video without a stored title
// is listed under its fallback.
QStringList card_titles(const OrvelaVideoRozir& w)
{
    QStringList titles;
    for (const VideoRow& row : test::page_rows(w)) {
        titles << VideoCard::display_title(row);
    }
    return titles;
}

// The ids in page order, to be compared with current_display_ids(), which the window keeps on its
// own.
QList<qint64> card_ids(const OrvelaVideoRozir& w)
{
    QList<qint64> ids;
    for (const VideoRow& row : test::page_rows(w)) {
        ids << row.id();
    }
    return ids;
}

// Searches by the start of the text because the label goes on with the number of videos to come.
// Returns null when the page has no such button, which the callers use as the sign that nothing
// more is left.
QPushButton* show_more_button(const OrvelaVideoRozir& w)
{
    for (QPushButton* button : grid_widgets<QPushButton>(w)) {
        if (button->text().startsWith(QStringLiteral("Afficher plus"))) {
            return button;
        }
    }
    return nullptr;
}

// Joins the names of all buttons with the wanted object name. Two buttons marked at once would
// give "all,favorites" and none would give an empty string, so one comparison checks both that the
// right button is marked and that it is alone.
QString active_name(const QMap<QString, QPushButton*>& buttons, const QString& wanted)
{
    QStringList active;
    for (auto it = buttons.cbegin(); it != buttons.cend(); ++it) {
        if (it.value()->objectName() == wanted) {
            active << it.key();
        }
    }
    return active.join(QLatin1Char(','));
}

} // namespace

// Drives the real browser window over a library in the database. A change of section, letter or
// search only asks for new rows, which arrive later, so each step must pass test::wait_for_view()
// or a QTRY check before the page is read. Dialogs go to a recording service, which answers from
// lists filled by the test.
class TestBrowserView : public QObject, private test::MainWindowFixture {
    Q_OBJECT

private slots:
    // Installed once, before any window exists, so that message boxes and folder choosers are
    // recorded instead of opening and blocking the run.
    void initTestCase() { DialogService::set_instance(&dialogs); }
    void init();
    void cleanup();

    void sections_letters_and_search_data();
    void sections_letters_and_search();
    void protected_section_is_refused();
    void search_typing_reloads_once();
    void search_on_home_is_global();
    void show_all_clears_search_data();
    void show_all_clears_search();
    void grid_pages_data();
    void grid_pages();
    void scrolling_the_page_shows_every_card_with_few_widgets();
    void empty_section_resets_hero();
    void selection_survives_reload();
    void select_video_fills_hero_data();
    void select_video_fills_hero();
    void protected_video_is_never_selected_outside_its_space();
    void hero_preview_plays_muted_and_loops();
    void hero_preview_seek_lands();
    void pending_seek_is_dropped_for_another_preview();
    void reselecting_rewinds_without_stopping();
    void counters_data();
    void counters();
    void replaced_cards_outlive_their_click();
    void resizing_reloads_once();
    void unchanged_cards_stay_across_reloads();
    void reused_cards_look_as_new_ones();
    void scan_without_change_data();
    void scan_without_change();
    void scan_catalogues_and_shows_home_data();
    void scan_catalogues_and_shows_home();
    void scan_database_error_leaves_library_unchanged();
    void lone_card_keeps_its_height_top_left();
    void new_view_starts_at_the_top();
    void same_view_reload_keeps_its_place();
    void active_section_button_is_scrolled_into_view();
    void missing_media_is_found_off_the_main_thread();
    void unreadable_file_is_not_probed_again();

private:
    void add_numbered(int count);
    void add_sample_library();
    // Films whose poster (a picture of its own colour) and duration are stored; every third
    // one half seen, so that the home view has rows.
    QList<qint64> add_films_with_posters(int count);
    // Counts the table itself and not the cards, so protected videos are included: 6 after
    // add_sample_library(), while the section with all videos shows 5.
    qint64 row_count()
    {
        return library->db().query_value(QStringLiteral("SELECT COUNT(*) FROM videos")).toLongLong();
    }
};

// Runs before each data row too, so every case starts from an empty library. counters() relies on
// it when it expects a total of 0 before adding anything.
void TestBrowserView::init()
{
    start_library();
    open_browser();
}

void TestBrowserView::cleanup()
{
    close_library();
}

void TestBrowserView::add_numbered(int count)
{
    // One transaction for up to 241 inserts, which saves a commit for each row. With a count of 0
    // it commits nothing.
    Transaction transaction(library->db());
    for (int i = 1; i <= count; ++i) {
        // The number is padded to three digits so that order by title is also order by number:
        // "Vidéo 002" comes before "Vidéo 010", where "2" would come after "10".
        add({{"title", QStringLiteral("Vidéo %1").arg(i, 3, 10, QLatin1Char('0'))}, {"media_type", "Film"}});
    }
    transaction.commit();
}

// Default order: films, then series, each by title.
void TestBrowserView::add_sample_library()
{
    // The one favourite that is not protected, so the favourites section must show exactly this
    // card.
    add({{"title", "Alien"}, {"media_type", "Film"}, {"year", "1979"}, {"favorite", 1}});
    add({{"title", "Aliens"}, {"media_type", "Film"}, {"progress", 0.5}});
    add({{"title", "42 Street"}, {"media_type", "Film"}});
    // Catalogued as a film, yet its 30 s put it among the shorts. The other samples have no
    // duration and stay out of that section.
    add({{"title", "Court métrage"}, {"media_type", "Film"}, {"duration", 30}});
    add({{"title", "Breaking Bad"}, {"media_type", "Série"}, {"season", 1}, {"episode", 1}});
    // Would match the favourites, the letter A and a search for "alien". Being protected, it must
    // appear in none of them, so a leak shows up as an extra card in several tests.
    add({{"title", "Alien secret"}, {"media_type", "Film"}, {"favorite", 1}, {"protected", 1}});
}

// Returns the ids in order of creation, so ids.at(i) belongs to "Film i". For i = 3 the row has
// the year 2003, a duration of 780 s and, as one of the half seen, a position of 390 s.
QList<qint64> TestBrowserView::add_films_with_posters(int count)
{
    QList<qint64> ids;
    for (int i = 0; i < count; ++i) {
        const QString poster = APP_DIR() + QStringLiteral("/covers/cover_%1.jpg").arg(i);
        // QImage::save() does not create folders, so the path must exist first.
        QDir().mkpath(QFileInfo(poster).absolutePath());
        QImage image(320, 180, QImage::Format_RGB32);
        // Steps of 40 degrees give nine different hues before they repeat, enough for the nine
        // films that the largest caller asks for.
        image.fill(QColor::fromHsv(i * 40 % 360, 180, 200));
        image.save(poster);
        QVariantMap values{{"title", QStringLiteral("Film %1").arg(i)},
                           {"media_type", "Film"},
                           {"year", QString::number(2000 + i)},
                           {"duration", 600 + 60 * i},
                           {"poster_path", poster}};
        if (i % 3 == 0) {
            values.insert("progress", 0.5);
            values.insert("progress_position", 300 + 30 * i);
            values.insert("play_count", 1 + i);
            // A later film was opened more recently, which gives the half seen ones a definite
            // order. The day is written as 10 + i and stays a valid date up to i = 21.
            values.insert("last_opened", QStringLiteral("2026-03-%1 10:00:00").arg(10 + i));
        }
        ids << add(values);
    }
    return ids;
}

// The section and letter expected to be marked have columns of their own, because they can differ
// from what was asked: a search keeps the section's button marked while it looks through the whole
// library, and a letter chosen on the home view moves to the section with all videos.
void TestBrowserView::sections_letters_and_search_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("active_section");
    QTest::addColumn<QString>("active_letter");
    QTest::addColumn<QStringList>("cards");
    // Films first, then the series, each by title with the digit before the letters. The protected
    // sample is left out.
    const QStringList all{"42 Street", "Alien", "Aliens", "Court métrage", "Breaking Bad"};
    QTest::newRow("all") << "all"
                         << ""
                         << ""
                         << "Toutes les vidéos"
                         << "all"
                         << "Tout" << all;
    QTest::newRow("favourites") << "favorites"
                                << ""
                                << ""
                                << "Favoris"
                                << "favorites"
                                << "Tout" << QStringList{"Alien"};
    QTest::newRow("continue") << "continue"
                              << ""
                              << ""
                              << "Continuer à regarder"
                              << "continue"
                              << "Tout" << QStringList{"Aliens"};
    QTest::newRow("shorts") << "shorts"
                            << ""
                            << ""
                            << "Shorts"
                            << "shorts"
                            << "Tout" << QStringList{"Court métrage"};
    QTest::newRow("series") << "series"
                            << ""
                            << ""
                            << "Séries"
                            << "series"
                            << "Tout" << QStringList{"Breaking Bad"};
    // "Breaking Bad" is not a favourite, so finding it proves that the search is not limited to
    // the section it was typed in.
    QTest::newRow("search in favourites is global") << "favorites"
                                                    << ""
                                                    << "bad"
                                                    << "Recherche globale · bad"
                                                    << "favorites"
                                                    << "Tout" << QStringList{"Breaking Bad"};
    // The home view is not itself filtered by letter: the click leads to the section with all
    // videos and applies the letter there.
    QTest::newRow("letter on home goes to all") << "smart"
                                                << "A"
                                                << ""
                                                << "Toutes les vidéos · A"
                                                << "all"
                                                << "A" << QStringList{"Alien", "Aliens"};
    QTest::newRow("Tout on home goes to all") << "smart"
                                              << "Tout"
                                              << ""
                                              << "Toutes les vidéos"
                                              << "all"
                                              << "Tout" << all;
    // "#" collects the titles that do not start with a letter, here "42 Street".
    QTest::newRow("not a letter") << "all"
                                  << "#"
                                  << ""
                                  << "Toutes les vidéos · #"
                                  << "all"
                                  << "#" << QStringList{"42 Street"};
    // Both conditions hold together: of the two visible titles under A, only "Aliens" contains
    // "ens".
    QTest::newRow("letter kept while searching") << "favorites"
                                                 << "A"
                                                 << "ens"
                                                 << "Recherche globale · ens · lettre A"
                                                 << "favorites"
                                                 << "A" << QStringList{"Aliens"};
}

void TestBrowserView::sections_letters_and_search()
{
    QFETCH(QString, filter);
    QFETCH(QString, letter);
    QFETCH(QString, search);
    QFETCH(QString, title);
    QFETCH(QStringList, cards);
    add_sample_library();

    w().set_filter(filter);
    QVERIFY(test::wait_for_view(w()));
    // An empty letter means that no button is pressed at all, unlike "Tout", which is a button of
    // its own and leaves the home view.
    if (!letter.isEmpty()) {
        test::letter_bar(w())->letter_button(letter)->click();
        QVERIFY(test::wait_for_view(w()));
    }
    test::top_bar(w())->search()->setText(search);
    // Waits on the title because a changed search text reloads after a delay. For the rows with an
    // empty search nothing changes and the title is right at once.
    QTRY_COMPARE(test::section_label(w())->text(), title);

    QCOMPARE(card_titles(w()), cards);
    QCOMPARE(w().current_display_ids(), card_ids(w()));
    // QTEST compares with the data column of that name, so the two expected button names need no
    // QFETCH above.
    QTEST(active_name(test::side_bar(w())->nav_buttons(), QStringLiteral("NavActive")), "active_section");
    QTEST(active_name(test::letter_bar(w())->letter_buttons(), QStringLiteral("SideActionPrimary")),
          "active_letter");
    QCOMPARE(test::section_count(w())->text(), grid_count_text(int(cards.size()), false));
    // None of these steps may leave the page limit at anything but its first value of 240.
    QCOMPARE(test::browse_state(w()).display_limit, 240);
}

// Nothing here supplies an unlocking, so the click on the protected section has to leave the
// section, the letter, the lock and the cards as they were. The favourites under A are a good
// starting point: the protected sample is a favourite with that letter and would show at once.
void TestBrowserView::protected_section_is_refused()
{
    add_sample_library();
    w().set_filter(QStringLiteral("favorites"));
    QVERIFY(test::wait_for_view(w()));
    w().set_letter_filter(QStringLiteral("A"));
    QVERIFY(test::wait_for_view(w()));
    // Kept from before the click, to compare the page with itself afterwards.
    const QList<qint64> shown = w().current_display_ids();

    test::side_bar(w())->nav_buttons().value(QStringLiteral("protected"))->click();
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(test::browse_state(w()).active_filter, SectionKey::Favorites);
    QCOMPARE(test::browse_state(w()).active_letter, QStringLiteral("A"));
    QCOMPARE(test::browse_state(w()).protected_unlocked, false);
    QCOMPARE(w().current_display_ids(), shown);
    QCOMPARE(active_name(test::side_bar(w())->nav_buttons(), QStringLiteral("NavActive")),
             QStringLiteral("favorites"));
}

void TestBrowserView::search_typing_reloads_once()
{
    add_sample_library();
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    BrowseState state = test::browse_state(w());
    state.display_limit = 480; // as after one press of the show-more button
    w().set_browse_state(state);
    // Attached before the typing starts, so it counts each time the delay runs out.
    QSignalSpy reloads(test::search_reload_timer(w()), &QTimer::timeout);

    // Types two separate characters, which are two changes of the text. The single timeout
    // expected below shows that the second one restarts the delay instead of adding a reload.
    QTest::keyClicks(test::top_bar(w())->search(), QStringLiteral("ab"));
    // The limit goes back to 240 as soon as the text changes, while the title still names the old
    // section: the reload itself has not happened yet.
    QCOMPARE(test::browse_state(w()).display_limit, 240);
    QVERIFY(test::search_reload_timer(w())->isActive());
    QCOMPARE(test::section_label(w())->text(), QStringLiteral("Toutes les vidéos"));

    QTRY_COMPARE(test::section_label(w())->text(), QStringLiteral("Recherche globale · ab"));
    QCOMPARE(reloads.count(), 1);
    QVERIFY(!test::search_reload_timer(w())->isActive());
    QCOMPARE(test::search_reload_timer(w())->interval(), 220);
}

void TestBrowserView::search_on_home_is_global()
{
    add_sample_library();
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    // The banner belongs to the home view, so its count tells whether that view or a grid is
    // showing.
    QCOMPARE(grid_widgets<HeroBanner>(w()).size(), 1);

    test::top_bar(w())->search()->setText(QStringLiteral("alien"));
    QTRY_COMPARE(test::section_label(w())->text(), QStringLiteral("Recherche globale · alien"));
    QCOMPARE(card_titles(w()), (QStringList{"Alien", "Aliens"}));
    // The section stays the home one beneath the search results. That is what brings the home view
    // back below when the field is cleared.
    QCOMPARE(test::browse_state(w()).active_filter, SectionKey::Smart);

    test::top_bar(w())->search()->clear();
    QTRY_COMPARE(test::section_label(w())->text(), QStringLiteral("Accueil"));
    QCOMPARE(grid_widgets<HeroBanner>(w()).size(), 1);
}

void TestBrowserView::show_all_clears_search_data()
{
    QTest::addColumn<bool>("from_empty_state");
    QTest::newRow("side bar") << false;
    QTest::newRow("empty state") << true;
}

// Starts with a section, a letter and a search all in force, then presses one of the two buttons
// that show everything. Both must clear all three, in the state as well as in the search field.
void TestBrowserView::show_all_clears_search()
{
    QFETCH(bool, from_empty_state);
    add_sample_library();
    w().set_filter(QStringLiteral("favorites"));
    QVERIFY(test::wait_for_view(w()));
    w().set_letter_filter(QStringLiteral("A"));
    QVERIFY(test::wait_for_view(w()));
    // The first text matches no title and brings up the empty panel with its own button. The
    // second matches "Alien" and "Aliens", so there is a grid and the side bar's button is used.
    test::top_bar(w())->search()->setText(from_empty_state ? QStringLiteral("nothing like this")
                                                           : QStringLiteral("ali"));
    QTRY_VERIFY(test::section_label(w())->text().startsWith(QStringLiteral("Recherche globale")));

    const auto panels = grid_widgets<EmptyDashboardPanel>(w());
    // Must come before the click: a failed comparison ends the test here, and the next statement
    // takes the first panel of the list when it expects one.
    QCOMPARE(panels.size(), from_empty_state ? 1 : 0);
    (from_empty_state ? panels.first()->show_all_button() : test::side_bar(w())->show_all_button())->click();
    QVERIFY(test::wait_for_view(w()));

    QCOMPARE(test::top_bar(w())->search()->text(), QString());
    QCOMPARE(test::browse_state(w()).search_text, QString());
    QCOMPARE(test::browse_state(w()).active_filter, SectionKey::All);
    QCOMPARE(test::browse_state(w()).active_letter, QString());
    QCOMPARE(test::section_label(w())->text(), QStringLiteral("Toutes les vidéos"));
    QCOMPARE(card_titles(w()).size(), 5);
}

// Cases around the page limit of 240: one video more, exactly as many, one and none. Only the
// first leaves something to load, so it alone has "240+" and the button. Exactly 240 must not be
// taken for a cut-off page.
void TestBrowserView::grid_pages_data()
{
    QTest::addColumn<int>("videos");
    QTest::addColumn<int>("cards");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("show_more");
    QTest::newRow("241") << 241 << 240 << "240+ vidéos"
                         << "240 vidéo(s) affichée(s) · d'autres vidéos sont disponibles" << true;
    QTest::newRow("240") << 240 << 240 << "240 vidéos"
                         << "240 vidéo(s) affichée(s)." << false;
    QTest::newRow("1") << 1 << 1 << "1 vidéo"
                       << "1 vidéo(s) affichée(s)." << false;
    QTest::newRow("0") << 0 << 0 << "0 vidéo"
                       << "0 vidéo(s) affichée(s)." << false;
}

void TestBrowserView::grid_pages()
{
    QFETCH(int, videos);
    QFETCH(int, cards);
    QFETCH(bool, show_more);
    add_numbered(videos);
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));

    QTEST(test::section_count(w())->text(), "count");
    QTEST(test::side_bar(w())->status()->text(), "status");
    QCOMPARE(w().current_display_ids().size(), cards);
    // The panel for an empty section replaces the cards when there are none, and must not appear
    // beside them.
    QCOMPARE(grid_widgets<EmptyDashboardPanel>(w()).size(), cards == 0 ? 1 : 0);
    CardListView* page = test::video_grid(w())->page();
    // Computed from the width the viewport has now, so the test holds for any window size and
    // font.
    const int columns = grid_column_count(test::video_grid(w())->viewport()->width());
    if (cards > 0) {
        // The page holds every row, in order, each card in its column and row.
        const QList<VideoRow> rows = test::page_rows(w());
        QCOMPARE(rows.size(), cards);
        for (int i = 0; i < cards; ++i) {
            QCOMPARE(rows.at(i).id(), w().current_display_ids().at(i));
        }
        QCOMPARE(page->columns(), columns);
        // Lets the pending layout run, since the rectangles read below are valid only after it.
        QCoreApplication::processEvents();
        // Looks at the first three lines of cards, or fewer when the page is shorter: with 4
        // columns that is 12 cards, with a single video just one.
        for (int i = 0; i < std::min(cards, 3 * columns); ++i) {
            const QRect rect = page->card_rect(i);
            // (i / columns) * columns is the first card of the same line: with 4 columns, card 6
            // is compared with card 4. Equal tops mean they stand in one line.
            QCOMPARE(rect.top(), page->card_rect((i / columns) * columns).top());
            if (i % columns > 0) {
                // Within a line each card starts right of the one before. The first card of a
                // later line starts below the last card of the previous one.
                QVERIFY(rect.left() > page->card_rect(i - 1).right());
            } else {
                QVERIFY(i == 0 || rect.top() > page->card_rect(i - 1).bottom());
            }
            // The reverse way: the point in the middle of a card must lead back to the same row,
            // as a click relies on it.
            QCOMPARE(page->indexAt(rect.center()).row(), i);
        }
    }

    QPushButton* more = show_more_button(w());
    QCOMPARE(more != nullptr, show_more);
    // The cases without a button end here. What follows applies to the 241 videos alone.
    if (!more) {
        return;
    }
    QCOMPARE(more->text(), QStringLiteral("Afficher plus de vidéos (+240)"));
    QCOMPARE(more->objectName(), QStringLiteral("Purple"));
    // Under the page, across its whole width.
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    test::video_grid(w())->grid()->getItemPosition(test::video_grid(w())->grid()->indexOf(more), &row,
                                                   &column, &rowSpan, &columnSpan);
    // Grid row 1, column 0, one row high and as wide as all card columns. The page itself takes
    // row 0.
    QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({1, 0, 1, columns}));
    QCoreApplication::processEvents();
    QVERIFY(more->geometry().top() >= page->geometry().bottom());

    more->click();
    QVERIFY(test::wait_for_view(w()));
    // One press raises the limit from 240 to 480. That is more than the 241 videos, so all of them
    // are shown, the count loses its plus sign and the button is gone.
    QCOMPARE(test::browse_state(w()).display_limit, 480);
    QCOMPARE(test::page_rows(w()).size(), videos);
    QCOMPARE(test::section_count(w())->text(), grid_count_text(videos, false));
    QVERIFY(!show_more_button(w()));
}

// The page paints its cards, so 240 videos must not mean 240 widgets. The test scrolls through the
// whole page, gathers the ids of the cards that come into view and checks at each stop how many
// card widgets exist.
void TestBrowserView::scrolling_the_page_shows_every_card_with_few_widgets()
{
    add_numbered(240);
    window->resize(1300, 800);
    QCoreApplication::processEvents();
    // The resize has started the delayed reload, which would rebuild the page in the middle of the
    // scrolling. Events are processed first, because the timer cannot be stopped before the resize
    // has arrived and started it.
    test::resize_reload_timer(*window)->stop();
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    QCoreApplication::processEvents();
    CardListView* page = test::video_grid(w())->page();
    QScrollBar* bar = test::video_grid(w())->verticalScrollBar();
    // The full height is known only after the layout. Scrolling earlier would end at too small a
    // maximum and miss the lower cards.
    QTRY_VERIFY(bar->maximum() > 10000);

    // Down to the end and back up by steps of half a screen: every row in the view is painted
    // where its card lies, and no card widget is made for it.
    QSet<qint64> seen;
    // Steps of half a screen overlap, so no card can lie between two stops without being seen.
    const int step = test::video_grid(w())->viewport()->height() / 2;
    // The limit goes one step past the maximum, and the value is cut back to it, so that the very
    // end is reached. With a maximum of 1000 and steps of 300 the stops are 0, 300, 600, 900 and
    // 1000.
    for (int value = 0; value <= bar->maximum() + step; value += step) {
        bar->setValue(std::min(value, bar->maximum()));
        QCoreApplication::processEvents();
        // The visible area in the page's own coordinates, because card_rect() answers in those
        // while the scroll bar counts in those of the surrounding widget.
        const QRect view(page->mapFrom(test::video_grid(w())->widget(), QPoint(0, bar->value())),
                         test::video_grid(w())->viewport()->size());
        for (int i = 0; i < page->model()->rowCount(); ++i) {
            if (page->card_rect(i).intersects(view)) {
                QCOMPARE(page->indexAt(page->card_rect(i).center()).row(), i);
                seen << test::page_rows(w()).at(i).id();
            }
        }
        // The one allowed is the real card that is put over the painted card under the pointer.
        QVERIFY(test::video_grid(w())->cards_root()->findChildren<VideoCard*>().size() <= 1);
    }
    // A set, so cards seen at two stops count once. 240 different ids mean that no row was
    // skipped.
    QCOMPARE(seen.size(), 240);

    // The last card, pressed as the user does, selects its video.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    test::click_page_card(w(), 239);
    QCOMPARE(w().selected_video_id().value_or(-1), test::page_rows(w()).at(239).id());
}

void TestBrowserView::empty_section_resets_hero()
{
    // A real clip is needed: with no file on disk the hero would show its poster page and there
    // would be no preview to stop.
    const qint64 id =
        add({{"title", "Seul"}, {"path", clip_copy(Clip::Mp4_5s, "Seul.mp4")}, {"duration", 5}});
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(w().selected_video_id().value_or(-1), id);
    // QCOMPARE wants the same type on both sides, hence the cast of the video widget to QWidget.
    QCOMPARE(test::hero_panel(w())->hero_stack()->currentWidget(),
             static_cast<QWidget*>(test::hero_panel(w())->hero_video()));
    QCOMPARE(test::hero_panel(w())->hero_preview_player()->playbackState(), QMediaPlayer::PlayingState);

    w().set_filter(QStringLiteral("favorites"));
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(grid_widgets<EmptyDashboardPanel>(w()).size(), 1);
    QCOMPARE(test::section_count(w())->text(), QStringLiteral("0 vidéo"));
    // With no card to move to, the selection becomes empty and the hero goes back to its first
    // texts and its poster page.
    QVERIFY(!w().selected_video_id());
    QVERIFY(w().current_display_ids().isEmpty());
    QCOMPARE(test::hero_panel(w())->now_title()->text(), QStringLiteral("Sélectionne une vidéo"));
    QCOMPARE(test::hero_panel(w())->now_details()->text(),
             QStringLiteral("Aucune vidéo dans cette section."));
    QCOMPARE(test::hero_panel(w())->hero_stack()->currentWidget(),
             static_cast<QWidget*>(test::hero_panel(w())->poster()));
    QCOMPARE(test::hero_panel(w())->poster()->text(), QStringLiteral("NO POSTER"));
    // Waited for, because the preview need not have stopped by the time the empty section is up.
    QTRY_COMPARE(test::hero_panel(w())->hero_preview_player()->playbackState(), QMediaPlayer::StoppedState);
}

void TestBrowserView::selection_survives_reload()
{
    add_sample_library();
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    const QList<qint64> ids = w().current_display_ids();
    // With nothing selected before, the first card of the page takes the selection.
    QCOMPARE(w().selected_video_id().value_or(-1), ids.first());

    // The third card in the default order, after "42 Street" and "Alien". Not being the first, it
    // tells a kept selection from one that fell back to the first card.
    const qint64 aliens = ids.at(2);
    test::click_page_card(w(), 2);
    QCOMPARE(w().selected_video_id().value_or(-1), aliens);
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(w().selected_video_id().value_or(-1), aliens);
    QCOMPARE(test::hero_panel(w())->now_title()->text(), QStringLiteral("Aliens"));

    // Not on the new page: the first card takes the selection.
    w().set_filter(QStringLiteral("favorites"));
    QVERIFY(test::wait_for_view(w()));
    // "Aliens" is not a favourite, so the selection cannot be kept on this page.
    QCOMPARE(w().selected_video_id().value_or(-1), w().current_display_ids().first());
    QCOMPARE(test::hero_panel(w())->now_title()->text(), QStringLiteral("Alien"));
}

void TestBrowserView::select_video_fills_hero_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("accent");
    // 8168 s are 2 h, 16 min and 8 s, and the position of 2712 s is 45 min and 12 s. The tint of
    // 0.18 goes with the favourite, the 0.10 of the other row with a normal video.
    QTest::newRow("favourite, worked example")
        << QVariantMap{{"title", "Heat"},   {"media_type", "Film"}, {"year", "1999"},
                       {"folder", "Films"}, {"duration", 8168},     {"progress_position", 2712},
                       {"play_count", 3},   {"favorite", 1}}
        << "Heat"
        << "Film • 1999 • Films • 2:16:08 • repris à 45:12\n3 lecture(s) • non vu • favori"
        << "stop:0 rgba(122,60,255,0.18)";
    // An empty title falls back to the file name without its last suffix, so the dot before 2010
    // stays. Year, folder and duration are unknown and are left out of the line, with no empty
    // places between the dots.
    QTest::newRow("no title, watched")
        << QVariantMap{{"path", "/nowhere/Le Voyage.2010.mkv"}, {"title", ""}, {"watched", 1}}
        << "Le Voyage.2010"
        << "Vidéo\n0 lecture(s) • vu • normal"
        << "stop:0 rgba(122,60,255,0.10)";
}

void TestBrowserView::select_video_fills_hero()
{
    QFETCH(QVariantMap, values);
    // Selected first, with the other tint.
    const qint64 other = add({{"title", "Autre"}, {"favorite", values.value("favorite").toInt() ? 0 : 1}});
    // The two videos differ in being a favourite, so the tint has to change when the selection
    // passes from one to the other and cannot be left from before.
    const qint64 id = add(values);
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    test::select_video(w(), other);

    test::select_video(w(), id);
    QCOMPARE(w().selected_video_id().value_or(-1), id);
    QTEST(test::hero_panel(w())->now_title()->text(), "title");
    QTEST(test::hero_panel(w())->now_details()->text(), "details");
    QFETCH(QString, accent);
    QVERIFY2(test::hero_panel(w())->styleSheet().contains(accent),
             qPrintable(test::hero_panel(w())->styleSheet()));
    // The file is missing: the poster page, no preview.
    QCOMPARE(test::hero_panel(w())->hero_stack()->currentWidget(),
             static_cast<QWidget*>(test::hero_panel(w())->poster()));

    // An unknown id changes nothing.
    test::select_video(w(), id + 1000);
    // Ids are handed out upwards in this small library, so id + 1000 names no row. The hero and
    // the selection stay with the last valid video.
    QCOMPARE(w().selected_video_id().value_or(-1), id);
    QTEST(test::hero_panel(w())->now_title()->text(), "title");
}

// Asks for a protected video by its id, as stale state could. The view must never end up with it:
// on a page with cards the selection falls back to the first, on an empty page there is none.
void TestBrowserView::protected_video_is_never_selected_outside_its_space()
{
    const qint64 visible = add({{"title", "Visible"}});
    const qint64 hidden = add({{"title", "Caché"}, {"protected", 1}});
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));

    test::select_video(w(), hidden);
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(w().selected_video_id().value_or(-1), visible); // the reload took the first card
    QCOMPARE(test::hero_panel(w())->now_title()->text(), QStringLiteral("Visible"));

    // Neither video is a favourite, so this page has no card to fall back to.
    w().set_filter(QStringLiteral("favorites"));
    QVERIFY(test::wait_for_view(w()));
    test::select_video(w(), hidden);
    QVERIFY(test::wait_for_view(w()));
    QVERIFY(!w().selected_video_id());
    QCOMPARE(test::hero_panel(w())->now_title()->text(), QStringLiteral("Sélectionne une vidéo"));

    // The setter accepts the id as it is. The barrier is in the look-up, which returns no row for
    // a protected video here and still finds the visible one.
    w().set_selected_video_id(hidden);
    QVERIFY(!w().selected_row());
    w().set_selected_video_id(visible);
    QCOMPARE(w().selected_row()->id(), visible);
}

void TestBrowserView::hero_preview_plays_muted_and_loops()
{
    const qint64 id =
        add({{"title", "Boucle"}, {"path", clip_copy(Clip::Mp4_5s, "Boucle.mp4")}, {"duration", 5}});
    QMediaPlayer* player = test::hero_panel(w())->hero_preview_player();
    // Attached before the view loads and keeps every status. The end of the clip is soon followed
    // by the restart, so asking the player for its present status could miss it.
    QSignalSpy statuses(player, &QMediaPlayer::mediaStatusChanged);
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));

    QCOMPARE(w().hero_preview_current_id().value_or(-1), id);
    QCOMPARE(test::hero_panel(w())->hero_stack()->currentWidget(),
             static_cast<QWidget*>(test::hero_panel(w())->hero_video()));
    // Silence is secured twice: the player has no audio output attached, and the preview's own
    // output is muted with its volume at 0.
    QCOMPARE(player->audioOutput(), nullptr);
    QVERIFY(test::hero_panel(w())->hero_preview_audio()->isMuted());
    QCOMPARE(test::hero_panel(w())->hero_preview_audio()->volume(), 0.0F);
    QVERIFY(!test::hero_panel(w())->pending_seek_ms()); // 5 s: plays from its start
    QTRY_VERIFY2_WITH_TIMEOUT(player->position() > 300, "headless playback does not advance",
                              kMediaTimeoutMs);
    QCOMPARE(player->error(), QMediaPlayer::NoError);

    // Searches the recorded statuses instead of the current one, so it remains true once the end
    // has been reached.
    const auto reached_end = [&statuses] {
        return std::any_of(statuses.cbegin(), statuses.cend(), [](const QList<QVariant>& args) {
            return args.at(0).value<QMediaPlayer::MediaStatus>() == QMediaPlayer::EndOfMedia;
        });
    };
    // Its last moments play to the end.
    player->setPosition(player->duration() - 600);
    // The jump above went to about 4.4 s of the 5 s clip. The next wait asks for a position
    // between 300 and 4000 ms, which after this end can only come from a new start.
    QTRY_VERIFY_WITH_TIMEOUT(reached_end(), kMediaTimeoutMs);
    // Back to the start and playing again, still silent.
    QTRY_VERIFY_WITH_TIMEOUT(player->playbackState() == QMediaPlayer::PlayingState &&
                                 player->position() > 300 && player->position() < 4000,
                             kMediaTimeoutMs);
    QVERIFY(test::hero_panel(w())->hero_preview_audio()->isMuted());
    QCOMPARE(test::hero_panel(w())->hero_stack()->currentWidget(),
             static_cast<QWidget*>(test::hero_panel(w())->hero_video()));
}

// A long video starts its preview some way in. The position is held as pending when the preview
// begins and is dropped once the player has got there.
void TestBrowserView::hero_preview_seek_lands()
{
    add({{"title", "Long"}, {"path", clip_copy(Clip::Mp4_70s, "Long.mp4")}, {"duration", 70}});
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    QMediaPlayer* player = test::hero_panel(w())->hero_preview_player();
    QCOMPARE(test::hero_panel(w())->pending_seek_ms().value_or(-1),
             qint64(18000)); // 18 % of 70 s is 12.6: 18 s

    // Played from the start, the clip would need 18 s to get there.
    QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 18000, 10000);
    // The pending position must be gone after the jump, or it could be applied again. The limit of
    // 10 s above is shorter than the 18 s that plain playback would take.
    QVERIFY(!test::hero_panel(w())->pending_seek_ms());
    QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
}

void TestBrowserView::pending_seek_is_dropped_for_another_preview()
{
    // "A" sorts before "B", so this video is the first card and its preview starts with the view.
    // Its 70 s give it a pending position.
    const qint64 longer =
        add({{"title", "A"}, {"path", clip_copy(Clip::Mp4_70s, "a/Long.mp4")}, {"duration", 70}});
    const QString short_path = clip_copy(Clip::Mp4_70s, "b/Court.mp4");
    // The file is also 70 s long but is stored as 40 s, which gives this preview no position to
    // jump to. A jump to 18 s wrongly kept from the first video would therefore find room in the
    // file and be noticed.
    const qint64 shorter = add({{"title", "B"}, {"path", short_path}, {"duration", 40}});
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(w().hero_preview_current_id().value_or(-1), longer);
    QVERIFY(test::hero_panel(w())->pending_seek_ms());

    QMediaPlayer* player = test::hero_panel(w())->hero_preview_player();
    // Remembered to show that the old file stays loaded right after the selection. The new one
    // follows on a later turn of the event loop.
    const QUrl first_source = player->source();
    QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
    test::select_video(w(), shorter);
    QCOMPARE(w().hero_preview_current_id().value_or(-1), shorter);
    // Dropped within the selection itself, before the other file is loaded, so that it cannot be
    // applied to that file.
    QVERIFY(!test::hero_panel(w())->pending_seek_ms());
    // The selection only pauses the running preview: a playing pipeline stopped within the
    // click would hold the window while its streaming thread hands over its frame.
    QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
    QCOMPARE(player->source(), first_source);
    QTRY_COMPARE(player->source(), QUrl::fromLocalFile(short_path));
    QTRY_COMPARE(player->playbackState(), QMediaPlayer::PlayingState);
    // Well past the 900 ms: a seek taken over from the first video would have landed by now.
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > 2500, kMediaTimeoutMs);
    // The clip plays from its start, so shortly after 2.5 s it is far below the 18 s where the
    // first video's jump would have put it.
    QVERIFY2(player->position() < 18000, qPrintable(QString::number(player->position())));
}

void TestBrowserView::reselecting_rewinds_without_stopping()
{
    // Stored as 40 s, so this preview starts at 0:00 with no jump, and a small position afterwards
    // can only mean a rewind.
    const qint64 id =
        add({{"title", "Encore"}, {"path", clip_copy(Clip::Mp4_70s, "Encore.mp4")}, {"duration", 40}});
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    QMediaPlayer* player = test::hero_panel(w())->hero_preview_player();
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > 2000, kMediaTimeoutMs);
    // Attached once the preview is running, so whatever it records comes from the second
    // selection. It must stay empty.
    QSignalSpy states(player, &QMediaPlayer::playbackStateChanged);

    // As a home rebuild does with its hero: the same video again starts over from 0:00,
    // without tearing the running preview down.
    test::select_video(w(), id);
    // The position was above 2000 ms before, so falling below 1500 proves the rewind. The last
    // check then shows that the clip really goes on from there.
    QTRY_VERIFY_WITH_TIMEOUT(player->position() < 1500, kMediaTimeoutMs);
    QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
    QVERIFY2(states.isEmpty(), "the preview was stopped");
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > 500, kMediaTimeoutMs);
}

// The counters must be the same above the home view and above a grid, even one that shows just a
// few of the videos.
void TestBrowserView::counters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::newRow("home") << "smart";
    QTest::newRow("grid") << "favorites";
}

void TestBrowserView::counters()
{
    QFETCH(QString, filter);
    QCOMPARE(test::stats_row(w())->total->text(), QStringLiteral("0"));
    // Holds cases on both sides of each limit: progress of 0.5 and of 0.02, durations of 59.9 s
    // and of exactly 60 s. Three protected videos would count in several places at once if they
    // were not left out.
    const QList<QVariantMap> videos{
        {{"progress", 0.5}},
        {{"progress", 0.02}},
        {{"favorite", 1}},
        {{"favorite", 1}, {"media_type", "Série"}},
        {{"media_type", "Série"}, {"duration", 30}},
        {{"duration", 60}},
        {{"duration", 59.9}},
        {{"protected", 1}, {"progress", 0.5}, {"favorite", 1}},
        {{"protected", 1}, {"media_type", "Série"}, {"duration", 30}},
        {{"protected", 1}, {"favorite", 1}, {"media_type", "Série"}},
    };
    for (const QVariantMap& values : videos) {
        add(values);
    }

    w().set_filter(filter);
    QVERIFY(test::wait_for_view(w()));
    // In this order: total, to resume, favourites, series and shorts.
    const QStringList shown{test::stats_row(w())->total->text(), test::stats_row(w())->to_resume->text(),
                            test::stats_row(w())->favorites->text(), test::stats_row(w())->series->text(),
                            test::stats_row(w())->shorts->text()};
    // The total covers all ten, protected ones included, while the other four leave those out. To
    // resume is 1, because 0.02 is too little progress. Favourites and series are 2 each. Shorts
    // are the ones of 30 s and 59.9 s, as 60 s is no longer short.
    QCOMPARE(shown, (QStringList{"10", "1", "2", "2", "2"}));
}

void TestBrowserView::replaced_cards_outlive_their_click()
{
    add_sample_library();
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    // The one real card, over the card under the pointer.
    CardListView* page = test::video_grid(w())->page();
    QCoreApplication::processEvents();
    // A QPointer becomes null when its object is deleted, so it can still be asked about the card
    // after the reload.
    QPointer<VideoCard> card = test::hover_page_card(w(), 0);
    QVERIFY(card);
    QPushButton* favorite = nullptr;
    for (QPushButton* button : card->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("♥")) {
            favorite = button;
        }
    }
    QVERIFY(favorite);
    bool alive_after_reload = false;
    // As the favourite toggle will: the reload is asked inside the card's own click handler,
    // and the new page replaces the rows once they are read.
    connect(card, &VideoCard::favorite_requested, this, [&] {
        test::load_videos(w());
        // Read inside the handler, while the button's click is still on the stack: a card deleted
        // here would leave its own signal running on a dead object.
        alive_after_reload = !card.isNull();
    });

    // click() calls the handler before it returns, so the flag is final on the next line.
    favorite->click();
    QVERIFY(alive_after_reload);
    QVERIFY(test::wait_for_view(w()));
    // The real card outlives the page it was over: it is taken away, never deleted mid-click.
    QVERIFY(!card.isNull());
    // The page no longer has a card over it, although the object itself still exists.
    QVERIFY(!page->live_card());
    QCOMPARE(test::page_rows(w()).size(), 5);
}

// Resizing a window by hand gives a stream of sizes. Each one restarts a 300 ms delay, and the
// view is rebuilt after the last.
void TestBrowserView::resizing_reloads_once()
{
    add_sample_library();
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    QSignalSpy reloads(test::resize_reload_timer(w()), &QTimer::timeout);
    // A reset of the page's model marks the rebuild itself, apart from the timer that asks for it.
    QSignalSpy rebuilt(test::video_grid(w())->page_model(), &QAbstractItemModel::modelReset);

    // Events are processed after each size, so that three separate resizes arrive instead of one.
    // They follow each other well within the delay, which is why a single timeout is expected.
    for (const QSize& size : {QSize(1300, 800), QSize(1250, 820), QSize(1250, 900)}) {
        w().resize(size);
        QCoreApplication::processEvents();
    }
    QVERIFY(test::resize_reload_timer(w())->isActive());
    QTRY_COMPARE(reloads.count(), 1);
    QTRY_VERIFY(rebuilt.count() >= 1); // the view was rebuilt
    // The cards below the first screenful come on the next turns.
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(card_titles(w()).size(), 5);
    QVERIFY(!test::resize_reload_timer(w())->isActive());
    QCOMPARE(test::resize_reload_timer(w())->interval(), 300);
}

namespace {

// The part of the view on screen as painted once everything pending has run.
QImage settled_view(OrvelaVideoRozir& w)
{
    QCoreApplication::processEvents();
    // processEvents() does not carry out deleteLater() requests made at this level, so they are
    // sent by hand. Otherwise replaced widgets could still be in the picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The cards' pictures are decoded on workers; no picture when they never come.
    if (!QTest::qWaitFor([] { return !CardPictures::shared().busy(); }, 20000)) {
        return {};
    }
    // The finished pictures still have to reach the cards and cause a repaint, which takes one
    // more turn.
    QCoreApplication::processEvents();
    // Grabs the viewport, so the image holds the visible part at its present scroll position and
    // two images compare only if both views stand at the same place. A null image means the
    // pictures did not come in time.
    return test::shown_view(w)->viewport()->grab().toImage();
}

} // namespace

void TestBrowserView::unchanged_cards_stay_across_reloads()
{
    const QList<qint64> ids = add_films_with_posters(6);
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    const QList<qint64> order = card_ids(w());
    QCOMPARE(order.size(), ids.size());
    const QImage before = settled_view(w());
    QVERIFY(!before.isNull());

    // One video changes; the others come back as they were, in their places.
    const qint64 changed = ids.at(2);
    // Written to the database behind the window's back, so the view can learn of it only through
    // the reload below.
    library->db().execute(QStringLiteral("UPDATE videos SET favorite = 1 WHERE id = ?"), {changed});
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(card_ids(w()), order);
    const QList<VideoRow> rows = test::page_rows(w());
    for (int i = 0; i < rows.size(); ++i) {
        // None of the films starts as a favourite, so the role must be true for the changed row
        // and false for the five others.
        QCOMPARE(test::video_grid(w())->page_model()->index(i).data(CardListModel::FavoriteRole).toBool(),
                 rows.at(i).id() == changed);
    }
    // Painted again with its heart.
    QVERIFY(settled_view(w()) != before);
    // No card widget is left under the views but the page's one real card.
    QVERIFY(test::video_grid(w())->cards_root()->findChildren<VideoCard*>().size() <= 1);
    // The other view must hold no card widget at all while the grid is showing.
    QCOMPARE(test::dashboard_view(w())->cards_root()->findChildren<VideoCard*>().size(), 0);
}

void TestBrowserView::reused_cards_look_as_new_ones()
{
    // The fifth of nine films. The same one is selected before each picture, because another
    // selection would by itself change what is painted.
    const qint64 chosen = add_films_with_posters(9).at(4);
    // The home view's rows follow the selection; each view starts from the same one.
    const auto show = [this, chosen](const QString& section) {
        w().set_selected_video_id(chosen);
        w().set_filter(section);
        if (!test::wait_for_view(w())) {
            // qFail() is called directly because the QFAIL macro contains a plain return, which
            // cannot be used in a lambda that returns an image.
            QTest::qFail("the view never came", __FILE__, __LINE__);
        }
        return settled_view(w());
    };
    // New cards each time: a section with none of these videos in between, and its turn of
    // the event loop, leave nothing to take again.
    const auto fresh = [this, &show](const QString& section) {
        // The films last 600 s or more, so the section of the shorts shows none of them.
        w().set_filter(QStringLiteral("shorts"));
        if (!test::wait_for_view(w())) {
            QTest::qFail("the view never came", __FILE__, __LINE__);
        }
        settled_view(w());
        return show(section);
    };
    // Both reference pictures are taken first, before either view is shown a second time.
    const QImage new_home = fresh(QStringLiteral("smart"));
    const QImage new_grid = fresh(QStringLiteral("all"));
    QVERIFY(!new_home.isNull());

    // The cards painted again from what is kept look as those painted the first time.
    QCOMPARE(show(QStringLiteral("smart")), new_home);
    QCOMPARE(show(QStringLiteral("all")), new_grid);
    // A reload of the view already on screen must change nothing either, which is another way than
    // coming back from a different section.
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(settled_view(w()), new_grid);
    QCOMPARE(show(QStringLiteral("smart")), new_home);
    w().set_selected_video_id(chosen);
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(settled_view(w()), new_home);
}

void TestBrowserView::scan_without_change_data()
{
    // A box takes three strings in the list, so an empty list means that nothing was shown after
    // the chooser.
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QStringList>("boxes"); // kind, title and text of the boxes after the chooser
    QTest::newRow("chooser cancelled") << true << QStringList{};
    QTest::newRow("audio and text only")
        << false << QStringList{"information", "Scan vidéo", "Aucun fichier vidéo trouvé dans ce dossier."};
}

void TestBrowserView::scan_without_change()
{
    QFETCH(bool, cancel);
    add_sample_library();
    w().set_filter(QStringLiteral("favorites"));
    QVERIFY(test::wait_for_view(w()));
    // Kept to show that a scan without result puts the earlier status line back.
    const QString status = test::side_bar(w())->status()->text();
    const QString folder = APP_DIR() + QStringLiteral("/audio");
    // One file directly in the folder and one deeper, neither of them a video, so the walk has
    // something to pass over at both levels.
    write_file(folder + QStringLiteral("/song.mp3"), "mp3");
    write_file(folder + QStringLiteral("/deep/notes.txt"), "txt");
    // With no folder in the list the recorded chooser has nothing to answer, which stands for a
    // cancelled one.
    if (!cancel) {
        dialogs.folders << folder;
    }

    w().scan_folder();
    // The scan goes on after scan_folder() has returned, so its end has to be waited for before
    // the boxes are read.
    QTRY_VERIFY_WITH_TIMEOUT(!w().scan_running(), 60000);
    QVERIFY(test::wait_for_view(w()));
    QVERIFY(!dialogs.boxes.isEmpty());
    QCOMPARE(dialogs.boxes.first().kind, QStringLiteral("folder"));
    QCOMPARE(dialogs.boxes.first().title, QStringLiteral("Choisir un dossier contenant des vidéos"));
    QStringList after;
    // Skips the first box, which is the folder chooser checked above.
    for (const auto& box : dialogs.boxes.mid(1)) {
        after << box.kind << box.title << box.text;
    }
    QTEST(after, "boxes");
    // Five visible videos and the protected one: nothing was added or removed.
    QCOMPARE(row_count(), 6);
    QCOMPARE(test::browse_state(w()).active_filter, SectionKey::Favorites);
    QCOMPARE(test::side_bar(w())->status()->text(), status);
    QVERIFY(!w().scan_running());
}

void TestBrowserView::scan_catalogues_and_shows_home_data()
{
    // When the second request arrives: while the folder chooser is open, or during the walk.
    QTest::addColumn<bool>("ask_while_choosing");
    QTest::newRow("second scan asked from the chooser") << true;
    QTest::newRow("second scan asked during the walk") << false;
}

// Follows one scan from the chooser to the closing message while a second one is asked for midway.
// Hooks on the chooser, on the runner's progress and on the message box record what the window
// shows at those moments, and the checks come when all is over.
void TestBrowserView::scan_catalogues_and_shows_home()
{
    QFETCH(bool, ask_while_choosing);
    const QString root = APP_DIR() + QStringLiteral("/scan");
    QVERIFY(test::copy_clip(Clip::Mp4_5s, root + QStringLiteral("/The.Matrix.1999.mp4")));
    // The capital letters of the suffix must not hide the file. With the text file left aside, the
    // scan has two videos to find.
    QVERIFY(test::copy_clip(Clip::Mp4_5s, root + QStringLiteral("/Dr.House/S3/Dr.House.3x07.MKV")));
    write_file(root + QStringLiteral("/notes.txt"), "txt");
    w().set_filter(QStringLiteral("favorites"));
    QVERIFY(test::wait_for_view(w()));
    dialogs.folders << root;

    // Filled in by the hooks during the scan and compared at the end, as a failed check inside a
    // lambda would not end the test.
    QString refusal;
    bool asked_again = false;
    bool bar_shown_meanwhile = false;
    QString scan_button_meanwhile;
    const auto ask_again = [&] {
        // std::exchange() returns the old value, so the first call goes on and later ones return.
        if (std::exchange(asked_again, true)) {
            return; // a scan let through would ask for its folder again
        }
        // isHidden() reads the bar's own state, whatever the visibility of the window around it.
        bar_shown_meanwhile = !test::side_bar(w())->progress()->isHidden();
        scan_button_meanwhile =
            test::top_bar(w())->scan_button()->text() +
            (test::top_bar(w())->scan_button()->isEnabled() ? " (enabled)" : " (disabled)");
        w().scan_folder();
        // Read directly after the request: the refusal is written to the status line within the
        // call, and the running scan may soon write over it.
        refusal = test::side_bar(w())->status()->text();
    };
    dialogs.on_choose_folder = [&] {
        if (ask_while_choosing) {
            ask_again();
        } else {
            // Runs once the walk is under way, while the window goes on.
            connect(
                w().findChild<FolderScanRunner*>(), &FolderScanRunner::progress, window.get(),
                [&] { QTimer::singleShot(0, window.get(), ask_again); }, Qt::SingleShotConnection);
        }
    };
    // The first values are ones that the checks below would reject, such as -1 banners, so a
    // message box that never came cannot pass for a good one.
    struct AtBox {
        QString filter;
        int banners = -1;
        int shown_ids = -1;
        QString total;
        QString active_section;
        bool bar_shown = true;
    } at_box;
    // Takes its record at the moment the box opens. This shows whether the window was already up
    // to date behind the message or was refreshed only after it was closed.
    dialogs.on_box = [&](const test::RecordingDialogService::Box&) {
        at_box = {section_key_text(test::browse_state(w()).active_filter),
                  int(grid_widgets<HeroBanner>(w()).size()),
                  int(w().current_display_ids().size()),
                  test::stats_row(w())->total->text(),
                  active_name(test::side_bar(w())->nav_buttons(), QStringLiteral("NavActive")),
                  !test::side_bar(w())->progress()->isHidden()};
    };
    // The side bar's progress bar at each file of the walk, in per mille.
    QList<int> bar_values;
    // Slots run in the order in which they were connected, so this one reads the bar after those
    // connected while the window was built. -1 would stand for a hidden bar.
    connect(w().findChild<FolderScanRunner*>(), &FolderScanRunner::progress, this, [&] {
        bar_values << (test::side_bar(w())->progress()->isHidden()
                           ? -1
                           : test::side_bar(w())->progress()->value());
    });

    w().scan_folder();
    QTRY_VERIFY_WITH_TIMEOUT(!w().scan_running(), 60000);
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(refusal,
             QStringLiteral("Un scan est déjà en cours : attends sa fin avant d'en lancer un autre."));
    // The refused request must not have got as far as opening a second chooser.
    QCOMPARE(dialogs.of_kind(QStringLiteral("folder")).size(), 1);
    const auto infos = dialogs.of_kind(QStringLiteral("information"));
    QCOMPARE(infos.size(), 1);
    QCOMPARE(infos.first().title, QStringLiteral("Scan terminé"));
    QCOMPARE(infos.first().text, QStringLiteral("2 vidéo(s) ajoutée(s)\n0 vidéo(s) mise(s) à jour\n\n"
                                                "Les vidéos de moins d\u2019une minute apparaîtront dans "
                                                "\u26A1 Shorts."));
    // The chooser and the closing message, and nothing in between.
    QCOMPARE(dialogs.boxes.size(), 2);

    // The home view was already rebuilt when the box appeared.
    QCOMPARE(at_box.filter, QStringLiteral("smart"));
    QCOMPARE(at_box.active_section, QStringLiteral("smart"));
    QCOMPARE(at_box.banners, 1);
    QCOMPARE(at_box.shown_ids, 2);
    QCOMPARE(at_box.total, QStringLiteral("2"));
    // A bar under the status line during the walk only: 0, 1 and 2 files of 2.
    QCOMPARE(bar_shown_meanwhile, !ask_while_choosing);
    // Once the walk is under way the top bar's button says so, and takes no click.
    QCOMPARE(scan_button_meanwhile, ask_while_choosing ? QStringLiteral("Scanner vidéos (enabled)")
                                                       : QStringLiteral("Scan en cours… (disabled)"));
    QCOMPARE(test::top_bar(w())->scan_button()->text(), QStringLiteral("Scanner vidéos"));
    QVERIFY(test::top_bar(w())->scan_button()->isEnabled());
    // With two files, one done is 1 * 1000 / 2 = 500 per mille.
    QCOMPARE(bar_values, (QList<int>{0, 500, 1000}));
    QVERIFY(!at_box.bar_shown);
    QCOMPARE(row_count(), 2);
    QVERIFY(!w().scan_running());
}

// Lets the database fail in the middle of a scan. The write that had already succeeded must be
// taken back too, so the table, the page and the section are compared with their state before.
void TestBrowserView::scan_database_error_leaves_library_unchanged()
{
    const QString root = APP_DIR() + QStringLiteral("/scan");
    write_poster(root + QStringLiteral("/poster.jpg"));
    // An old time that no real write would give, so a row that still carries it has not been
    // touched.
    const QString old_stamp = QStringLiteral("2001-01-01 00:00:00");
    for (const QString& name :
         {QStringLiteral("Known.mkv"), QStringLiteral("New.mkv"), QStringLiteral("Other.mkv")}) {
        // Three files of which two are in the library, so the scan has both rows to refresh and
        // one to insert.
        write_file(root + QLatin1Char('/') + name, "not really a video");
    }
    for (const QString& name : {QStringLiteral("Known.mkv"), QStringLiteral("Other.mkv")}) {
        add({{"path", QDir::toNativeSeparators(root + QLatin1Char('/') + name)},
             {"title", "Ancien titre"},
             {"poster_path", QDir::toNativeSeparators(root + QStringLiteral("/poster.jpg"))},
             {"updated_at", old_stamp}});
    }
    // The second write of the scan fails, whatever order the walk yields: one row has then
    // been refreshed in the scan's transaction already.
    library->db().execute(QStringLiteral("CREATE TRIGGER full_disk_update BEFORE UPDATE ON videos "
                                         "WHEN EXISTS (SELECT 1 FROM videos WHERE updated_at <> '%1') "
                                         "BEGIN SELECT RAISE(ABORT, 'disque plein'); END")
                              .arg(old_stamp));
    // The twin of the trigger above for inserts, since the new file may be the second one reached.
    // The first write finds only old times and passes. It leaves one row with a new time, so the
    // condition holds for the next write and aborts it.
    library->db().execute(QStringLiteral("CREATE TRIGGER full_disk_insert BEFORE INSERT ON videos "
                                         "WHEN EXISTS (SELECT 1 FROM videos WHERE updated_at <> '%1') "
                                         "BEGIN SELECT RAISE(ABORT, 'disque plein'); END")
                              .arg(old_stamp));
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    const QList<qint64> shown = w().current_display_ids();
    dialogs.folders << root;

    w().scan_folder();
    QTRY_VERIFY_WITH_TIMEOUT(!w().scan_running(), 60000);
    QVERIFY(test::wait_for_view(w()));
    const auto warnings = dialogs.of_kind(QStringLiteral("warning"));
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first().title, QStringLiteral("Scan vidéo"));
    // The message names the kind of failure in general words. The text raised by the trigger,
    // "disque plein", is not shown to the user.
    QCOMPARE(warnings.first().text, QStringLiteral("Le scan a échoué et a été annulé ; la vidéothèque est "
                                                   "inchangée.\n\nCause : erreur de la base de données."));
    QVERIFY(dialogs.of_kind(QStringLiteral("information")).isEmpty());
    QCOMPARE(test::side_bar(w())->status()->text(),
             QStringLiteral("Scan interrompu : la vidéothèque est inchangée."));
    QCOMPARE(test::browse_state(w()).active_filter, SectionKey::All);
    QCOMPARE(w().current_display_ids(), shown);
    // Counts the rows with both the old title and the old time. Two means that the row refreshed
    // before the failure was restored.
    QCOMPARE(library->db()
                 .query_value(QStringLiteral("SELECT COUNT(*) FROM videos WHERE title = 'Ancien titre' AND "
                                             "updated_at = ?"),
                              {old_stamp})
                 .toInt(),
             2);
    // "New.mkv" was not kept either.
    QCOMPARE(row_count(), 2);
    QVERIFY(!w().scan_running());
}

void TestBrowserView::lone_card_keeps_its_height_top_left()
{
    add({{"title", "Amélie"}, {"media_type", "Film"}, {"year", "2001"}, {"folder", "Films"}});
    // Much higher than one card, so a card stretched to the viewport or centred in it would be
    // noticed.
    window->resize(1400, 1000);
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    QCoreApplication::processEvents();

    QCOMPARE(test::page_rows(w()).size(), 1);
    CardListView* page = test::video_grid(w())->page();
    const QRect card = page->card_rect(0);
    // Its own height, not the viewport's, from the top-left corner of the grid.
    QCOMPARE(card.height(), CardDelegate::card_height(false));
    // The page is as high as its one line of cards and the space after it. It takes this height in
    // a later layout, hence the wait.
    QTRY_COMPARE(page->height(), card.height() + CardDelegate::SPACING);
    // Measured in the widget that holds the page, so a gap above the page would count as well as
    // one inside it.
    QCOMPARE(page->mapTo(test::video_grid(w())->widget(), card.topLeft()).y(), 0);
    QVERIFY2(card.x() < 40, qPrintable(QString::number(card.x())));
}

void TestBrowserView::new_view_starts_at_the_top()
{
    // Each title starts with "Vidéo 0" and each video is a film, so the section, the letter and
    // the search below all keep the 60 cards. Each new view is thus long enough to stay scrolled
    // down, and a value of 0 is not just the effect of a short page.
    add_numbered(60);
    window->resize(1300, 800);
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    QScrollBar* bar = test::video_grid(w())->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 400);
    bar->setValue(400);

    // Another section, a letter, a search: each starts at the top.
    w().set_filter(QStringLiteral("films"));
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(bar->value(), 0);
    // A scroll bar cuts values to its range, so the new page must be laid out before 400 can be
    // set.
    QTRY_VERIFY(bar->maximum() > 400);
    bar->setValue(400);
    w().set_letter_filter(QStringLiteral("V"));
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(bar->value(), 0);
    QTRY_VERIFY(bar->maximum() > 400);
    bar->setValue(400);
    test::top_bar(w())->search()->setText(QStringLiteral("vidéo 0"));
    // Loads at once instead of waiting for the delay after typing.
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(bar->value(), 0);
}

// The counterpart of new_view_starts_at_the_top(): when section, letter and search stay the same,
// a reload must not move the page, not even for a moment.
void TestBrowserView::same_view_reload_keeps_its_place()
{
    add_numbered(60);
    window->resize(1300, 800);
    QCoreApplication::processEvents();
    // Stops the reload that the resize has asked for, which would otherwise add a rebuild of its
    // own to those counted below.
    test::resize_reload_timer(*window)->stop();
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    QScrollBar* bar = test::video_grid(w())->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 600);
    bar->setValue(600);
    QCoreApplication::processEvents();

    // The ♥ and ✓ of a card in sight, clicked as the user does, each reload the page.
    CardListView* page = test::video_grid(w())->page();
    for (const QString& text : {QStringLiteral("♥"), QStringLiteral("✓")}) {
        // The real card over a card in sight.
        const QPoint in_sight = page->mapFrom(test::video_grid(w())->viewport(), QPoint(100, 100));
        // Chosen by a point 100 pixels into the viewport, so the card is in sight whatever the
        // number of columns. A card out of sight might have to be scrolled to.
        const QModelIndex under = page->indexAt(in_sight);
        QVERIFY(under.isValid());
        QVERIFY(test::hover_page_card(w(), under.row()));
        QPushButton* button = nullptr;
        for (QPushButton* candidate : page->live_card()->findChildren<QPushButton*>()) {
            // Keeps the first button with this text and passes over later ones.
            if (!button && candidate->text() == text) {
                button = candidate;
            }
        }
        QVERIFY(button);
        // mouseClick() aims at the centre of the button, so that point must not be covered or cut
        // off.
        QVERIFY(button->visibleRegion().contains(button->rect().center()));
        // Not even for a moment at another place.
        QList<int> moves;
        QSignalSpy rebuilt(test::video_grid(w())->page_model(), &QAbstractItemModel::modelReset);
        // Records each value the bar passes through. A jump to the top and back would leave 600 at
        // the end, but two entries here.
        const auto watch = connect(bar, &QScrollBar::valueChanged, this, [&](int value) { moves << value; });
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(rebuilt.count() >= 1); // the page was rebuilt
        // There is no signal to wait for when nothing should move, so a fixed time lets the layout
        // finish.
        QTest::qWait(300);                 // and laid out
        // The lambda refers to the list of this round, which is gone in the next one.
        disconnect(watch);
        QCOMPARE(bar->value(), 600);
        QCOMPARE(moves, QList<int>{});
    }
}

void TestBrowserView::active_section_button_is_scrolled_into_view()
{
    // So low that the lower section buttons do not fit and the side bar has to scroll.
    window->resize(1200, 560);
    QCoreApplication::processEvents();
    QPushButton* missing = test::side_bar(w())->nav_buttons().value(QStringLiteral("missing"));
    QVERIFY(missing);
    // The button's parent is the content that scrolls, and the parent of that is the viewport of
    // the scroll area.
    QWidget* viewport = missing->parentWidget()->parentWidget();
    // True when the whole button lies inside the viewport. One that is partly cut off does not
    // count.
    const auto visible = [&] {
        const QRect rect(missing->mapTo(viewport, QPoint(0, 0)), missing->size());
        return viewport->rect().contains(rect);
    };
    QTRY_VERIFY(!visible()); // below the fold of a short side bar
    w().set_filter(QStringLiteral("missing"));
    QVERIFY(test::wait_for_view(w()));
    QTRY_VERIFY(visible());
    // The way back: the home button has been scrolled out or may have been, and must be whole in
    // view once its section is active.
    w().set_filter(QStringLiteral("smart"));
    QVERIFY(test::wait_for_view(w()));
    QPushButton* home = test::side_bar(w())->nav_buttons().value(QStringLiteral("smart"));
    QTRY_VERIFY(viewport->rect().contains(QRect(home->mapTo(viewport, QPoint(0, 0)), home->size())));
}

namespace {

// What the page's card of the video shows: its duration label and its poster.
struct PageCard {
    QString duration_text;
    QString visual_path;
};

// Empty when the video is not on the page or when the grid does not show its page at all. The
// values come from the model, so no card has to be painted or in sight.
std::optional<PageCard> card_of(const OrvelaVideoRozir& w, qint64 id)
{
    const QModelIndex index = test::video_grid(w)->page_model()->index_of(id);
    if (!index.isValid() || !test::video_grid(w)->shows_page()) {
        return std::nullopt;
    }
    return PageCard{index.data(CardListModel::DurationRole).toString(),
                    index.data(CardListModel::PosterRole).toString()};
}

} // namespace

// A video with neither duration nor poster must not delay its page. The tool that supplies them is
// held behind a gate, so the page can be examined before any result exists, then the gate opens
// and the results have to reach a page that has been rebuilt since.
void TestBrowserView::missing_media_is_found_off_the_main_thread()
{
    const test::GatedFfmpeg ffmpeg(APP_DIR());
    // No stored duration, no poster beside the clip: a probe and a thumbnail grab.
    const QString path = APP_DIR() + QStringLiteral("/videos/nu/Sans poster.mp4");
    QVERIFY(test::copy_clip(Clip::Mp4_5s, path));
    const qint64 id = add({{"title", "Sans poster"}, {"path", path}});
    // Sorts after "Sans poster", which is therefore the first card and takes the selection, so the
    // hero can be checked too.
    add({{"title", "Tri"}, {"duration", 125}});

    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    // The view is up with what is stored, and nothing ran on this thread meanwhile.
    QCOMPARE(ffmpeg.finished_runs(), 0);
    const std::optional<PageCard> first = card_of(w(), id);
    QVERIFY(first);
    // The card is there with empty places for what is not known yet.
    QCOMPARE(first->duration_text, QString());
    QCOMPARE(first->visual_path, QString());
    QCOMPARE(w().selected_video_id().value_or(-1), id);
    // Only the first line of the details, which names the kind and the length. The second holds
    // the play count.
    QCOMPARE(test::hero_panel(w())->now_details()->text().section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Vidéo"));

    // A reload while the look-up runs: its result reaches the new page.
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(ffmpeg.finished_runs(), 0);
    ffmpeg.open();

    QVERIFY(card_of(w(), id));
    // The card is looked up again at each try, since the result may come with new rows. The check
    // above makes sure that there is a card to read.
    QTRY_COMPARE_WITH_TIMEOUT(card_of(w(), id)->duration_text, QStringLiteral("0:05"), kMediaTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!card_of(w(), id)->visual_path.isEmpty(), kMediaTimeoutMs);
    QVERIFY(QFileInfo(card_of(w(), id)->visual_path).size() > 0);
    // Duration and poster arrive separately, so the database is read only when no look-up is left.
    QTRY_VERIFY_WITH_TIMEOUT(test::media_resolver(w())->idle(), kMediaTimeoutMs);
    // The hero follows as well: with 5 s known the video now counts as a short.
    QCOMPARE(test::hero_panel(w())->now_details()->text().section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Short • 0:05"));
    const VideoRow row =
        library->db().query_rows(QStringLiteral("SELECT * FROM videos WHERE id = ?"), {id}).first();
    QCOMPARE(row.real(QStringLiteral("duration")), 5.0);
    // The card shows the very file that was stored, so the next start finds it without a new grab.
    QCOMPARE(row.text(QStringLiteral("poster_path")), card_of(w(), id)->visual_path);
    QVERIFY(!test::media_resolver(w())->failed(path));

    // The next reload shows the stored values at once and asks for nothing.
    const qint64 runs = ffmpeg.finished_runs();
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(card_of(w(), id)->duration_text, QStringLiteral("0:05"));
    QCOMPARE(card_of(w(), id)->visual_path, row.text(QStringLiteral("poster_path")));
    QVERIFY(test::media_resolver(w())->idle());
    // No further run of the tool: the stored values were enough.
    QCOMPARE(ffmpeg.finished_runs(), runs);
}

// A file that cannot be read would fail again at each reload. After the first failure it has to be
// remembered, and the numbers of calls to both tools must then stay the same.
void TestBrowserView::unreadable_file_is_not_probed_again()
{
    const QString log = APP_DIR() + QStringLiteral("/ffmpeg-calls.log");
    const test::RecordingFfmpeg ffmpeg(APP_DIR(), log);
    // The length is asked of ffprobe.
    const test::RecordingFfmpeg ffprobe(APP_DIR(), APP_DIR() + QStringLiteral("/ffprobe-calls.log"),
                                        QStringLiteral("ffprobe"));
    const QString path = APP_DIR() + QStringLiteral("/videos/abime/Abîmé.mkv");
    // 4096 equal bytes under a video suffix: the file exists and has a size, but there is nothing
    // in it to decode.
    write_file(path, QByteArray(4096, 'z'));
    const qint64 id = add({{"title", "Abîmé"}, {"path", path}});

    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    QTRY_VERIFY_WITH_TIMEOUT(test::media_resolver(w())->idle(), kMediaTimeoutMs);
    QVERIFY(test::media_resolver(w())->failed(path));
    const qsizetype calls = ffmpeg.calls().size();
    // Without a first attempt the comparison at the end would hold for 0 and 0 and prove nothing.
    QVERIFY(calls > 0);
    const qsizetype probes = ffprobe.calls().size();
    QVERIFY(probes > 0);

    // Each reload must find the look-up idle straight away, meaning that the failed file was not
    // even put in line again.
    for (int i = 0; i < 3; ++i) {
        test::load_videos(w());
        QVERIFY(test::wait_for_view(w()));
        QVERIFY(test::media_resolver(w())->idle());
    }
    // Selecting the video is another way to ask for its details, and must not start the tools
    // either.
    test::select_video(w(), id);
    QCOMPARE(ffmpeg.calls().size(), calls);
    QCOMPARE(ffprobe.calls().size(), probes);
    // What could not be found stays empty on the card.
    QCOMPARE(card_of(w(), id)->duration_text, QString());
    QCOMPARE(card_of(w(), id)->visual_path, QString());
}

QTEST_MAIN(TestBrowserView)
#include "tst_browser_view.moc"
