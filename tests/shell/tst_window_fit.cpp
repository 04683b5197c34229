// SPDX-License-Identifier: GPL-3.0-or-later
// What a user meets in the main window at laptop and desktop sizes: a row of cards under the
// top in every section, letter labels never cut, keys that never fire while typing, a way
// out of a page a search or a letter emptied, and where the folder chooser opens.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/app_paths.h"
#include "app/ui/app_style.h"
#include "browser/ui/hero_panel.h"
#include "browser/ui/letter_bar.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/video_grid.h"
#include "dashboard/ui/dashboard_view.h"
#include "dashboard/ui/empty_dashboard_panel.h"
#include "dashboard/ui/hero_banner.h"
#include "dashboard/ui/stat_card.h"
#include "library/database.h"
#include "library/ui/folder_scan_flow.h"
#include "library/ui/video_card.h"
#include "shell/orvela_video_rozir.h"
#include "support/window_parts.h"
#include "support/main_window_fixture.h"
#include "support/scan_wait.h"
#include "support/view_wait.h"

using namespace orvela;
using test::Clip;
using test::grid_widgets;

namespace {

// A maximised window on a 1366 x 768 screen, under the window manager's title bar.
const QSize kLaptop(1366, 749);
// The same on a 1920 x 1080 screen.
const QSize kDesktop(1920, 1050);

// A card on screen: its video, where it lies in the viewport of the view on screen, whether it
// carries the selection's mark, and the widget that takes a press on it, with the point there.
struct ShownCard {
    qint64 id = 0;
    // Relative to the viewport of the view on screen, whereas press is relative to widget. The two
    // origins differ for a home row, which has a viewport of its own inside the home view.
    QRect rect;
    bool selected = false;
    QWidget* widget = nullptr;
    QPoint press;
};

// The cards of a view of cards that its own view shows, placed in the viewport of the view on
// screen.
QList<ShownCard> cards_of(OrvelaVideoRozir& w, CardListView* view)
{
    QList<ShownCard> cards;
    // mapTo() below needs this viewport to be the line's own viewport or one of its parents.
    QWidget* viewport = test::shown_view(w)->viewport();
    const CardListModel* model = view->card_model();
    for (int i = 0; i < model->rowCount(); ++i) {
        const QRect rect = view->card_rect(i);
        // Only the line's own viewport counts here. A card in a home row that is scrolled out of
        // the home view is still returned, so a caller that presses or reads pixels must check the
        // outer viewport too.
        if (!rect.intersects(view->viewport()->rect())) {
            continue;
        }
        // Mapping moves the rectangle and leaves its size alone. The press point stays unmapped,
        // at mid-width and 20 pixels under the top edge: a card 200 wide at (10, 5) is pressed at
        // (110, 25).
        cards.append({model->row_at(i).id(),
                      QRect(view->viewport()->mapTo(viewport, rect.topLeft()), rect.size()),
                      model->index(i).data(CardListModel::SelectedRole).toBool(), view->viewport(),
                      rect.topLeft() + QPoint(rect.width() / 2, 20)});
    }
    return cards;
}

// The lines of cards of the view on screen: the home view's rows, or the page of cards.
QList<CardListView*> shown_lines(OrvelaVideoRozir& w)
{
    QList<CardListView*> lines;
    if (test::shown_view(w) == test::dashboard_view(w)) {
        for (const QFrame* block : test::dashboard_view(w)->row_blocks()) {
            lines << DashboardView::line_of(block);
        }
    } else if (test::video_grid(w)->shows_page()) {
        // A grid that shows no page of cards, such as one with the empty panel, adds nothing, so
        // the list comes back empty.
        lines << test::video_grid(w)->page();
    }
    return lines;
}

// Every card of the view on screen: the home rows' cards in their lines' view, or the page's.
QList<ShownCard> shown_cards(OrvelaVideoRozir& w)
{
    QList<ShownCard> cards;
    for (CardListView* line : shown_lines(w)) {
        cards << cards_of(w, line);
    }
    return cards;
}

// The first row of cards of the view on screen: for the home view, the cards of its first
// block of cards; for the page, its first card.
QList<ShownCard> first_row_cards(OrvelaVideoRozir& w)
{
    const QList<CardListView*> lines = shown_lines(w);
    // No line yet gives no cards rather than an access to a missing first element, which lets a
    // test poll this function while the view is being built.
    if (lines.isEmpty()) {
        return {};
    }
    const QList<ShownCard> cards = cards_of(w, lines.first());
    // A home line is itself one row, so all its visible cards are returned. The page holds many
    // rows in one view, and its first visible card in model order stands for the top one.
    if (test::shown_view(w) == test::dashboard_view(w) || cards.isEmpty()) {
        return cards;
    }
    return {cards.first()};
}

// Writes a plain 320 x 180 picture and returns its path. The number sets both the file name and
// the colour, so a repeated number overwrites its own file.
QString poster_file(int i)
{
    const QString poster = APP_DIR() + QStringLiteral("/covers/cover_%1.jpg").arg(i);
    // QImage::save() does not create folders, so the covers folder must exist first.
    QDir().mkpath(QFileInfo(poster).absolutePath());
    QImage image(320, 180, QImage::Format_RGB32);
    // The hue turns by 37 degrees for each number and wraps at 360: 0 gives 0, 1 gives 37 and 10
    // gives 10. Neighbouring posters thus differ clearly.
    image.fill(QColor::fromHsv(i * 37 % 360, 180, 200));
    image.save(poster);
    return poster;
}

} // namespace

// A test adds its rows first and then calls show_at(), which makes the window, so the first load
// already finds them. init() and cleanup() give each test, and each data row, its own opening and
// closing of the library.
class TestWindowFit : public QObject, public test::MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The program's own look: the sizes of its labels and buttons come from it.
        qApp->setStyleSheet(STYLE());
        // Set once for the whole run. folder_chooser_start() queues its answer in dialogs.folders
        // and reads back from dialogs.folder_starts where each chooser was asked to open.
        DialogService::set_instance(&dialogs);
    }
    void init() { start_library(); }
    void cleanup() { close_library(); }

    void a_row_of_cards_fits_under_the_top_data();
    void a_row_of_cards_fits_under_the_top();
    void full_top_where_the_window_is_tall();
    void another_suggestion_shows_its_banner_whole();
    void every_section_is_in_reach_data();
    void every_section_is_in_reach();
    void letter_labels_are_never_cut_data();
    void letter_labels_are_never_cut();
    void long_header_stays_on_screen_data();
    void long_header_stays_on_screen();
    void selected_card_is_marked_data();
    void selected_card_is_marked();
    void keys_do_not_fire_while_typing();
    void search_focus_key();
    void empty_page_offers_a_way_out_data();
    void empty_page_offers_a_way_out();
    void folder_chooser_start();

private:
    // Something in every section: films and episodes with posters and durations, some
    // begun, favourites, shorts, sagas, a protected video and files that are not there.
    void add_full_library();
    void show_at(QSize size);
    void show_section(const QString& filter);
    VideoCard* card_of(qint64 id);
};

void TestWindowFit::add_full_library()
{
    // Shared by films and episodes, so each poster has its own number: the twelve films take 0 to
    // 11 and the four episodes 12 to 15.
    int i = 0;
    const auto film = [&](const QString& title, const QString& folder, QVariantMap extra = {}) {
        // The default duration grows by a minute a film, 4500 seconds for the first and 4560 for
        // the second. These rows name no path.
        QVariantMap values{
            {"title", title}, {"clean_title", title},      {"media_type", "Film"},         {"folder", folder},
            {"year", "2001"}, {"duration", 4500 + 60 * i}, {"poster_path", poster_file(i)}};
        // insert() replaces a value already there, so an extra wins over a default: "Chat qui
        // saute" gets 20 seconds in place of the 5040 it would have as the tenth film.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
            values.insert(it.key(), it.value());
        }
        ++i;
        return add(values);
    };
    // Three films share a folder and the start of their title, and between them cover a favourite,
    // one begun and one never played.
    film("Alien", "Alien", {{"favorite", 1}, {"play_count", 3}, {"last_opened", "2026-03-10 10:00:00"}});
    film("Alien 2", "Alien", {{"progress", 0.4}, {"progress_position", 1800}, {"play_count", 1}});
    film("Alien 3", "Alien");
    film("Amelie", "Films", {{"favorite", 1}});
    film("Blade Runner", "Films", {{"progress", 0.3}, {"progress_position", 1200}, {"play_count", 2}});
    film("Dune", "Films");
    film("Interstellar", "Films", {{"watched", 1}, {"play_count", 1}});
    film("Parasite", "Films");
    film("Zodiac", "Films");
    // The two clips are the only short durations here, 20 and 35 seconds, and give the shorts
    // section its cards.
    film("Chat qui saute", "Clips", {{"duration", 20}});
    film("Drone plage", "Clips", {{"duration", 35}});
    // The only protected row. show_section() has to unlock the state before it can be shown.
    film("Secret", "Films", {{"protected", 1}});
    // The episodes share title, folder and season and differ by number. Only the first is marked
    // watched, which leaves the second as the next one to see.
    for (int episode = 1; episode <= 4; ++episode) {
        QVariantMap values{{"title", "Breaking Bad"},
                           {"clean_title", "Breaking Bad"},
                           {"media_type", "Série"},
                           {"folder", "Breaking Bad"},
                           {"season", 1},
                           {"episode", episode},
                           {"duration", 2800},
                           {"poster_path", poster_file(i++)}};
        if (episode == 1) {
            values.insert("watched", 1);
            values.insert("progress", 1.0);
            values.insert("play_count", 1);
            values.insert("last_opened", "2026-03-12 21:00:00");
        }
        add(values);
    }
}

void TestWindowFit::show_at(QSize size)
{
    // The window is made here and not in init(), so rows added earlier in the test are in the
    // library when it starts.
    make_window();
    window->resize(size);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // A window manager may apply a size later than the call, so the size is polled before anything
    // is measured.
    QTRY_COMPARE(window->size(), size);
    // The resize can leave a delayed reload pending. Stopped here, it cannot rebuild the cards
    // while a test is reading their positions.
    test::resize_reload_timer(*window)->stop();
}

// Sets the browse state directly, then refreshes the side bar and loads. Going through the state
// lets the protected section open without the steps a user would take to unlock it.
void TestWindowFit::show_section(const QString& filter)
{
    BrowseState state = test::browse_state(w());
    // An unknown key makes value() throw, so a misspelt section stops the test instead of showing
    // some other section.
    state.active_filter = section_key_from_text(filter).value();
    // Written for every section, so leaving the protected one also locks it again.
    state.protected_unlocked = filter == QLatin1String("protected");
    // The state must be in place before the styles and the load that follow, since both are to
    // reflect the new section.
    w().set_browse_state(state);
    w().update_nav_styles();
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
}

VideoCard* TestWindowFit::card_of(qint64 id)
{
    for (VideoCard* card : w().findChildren<VideoCard*>()) {
        if (card->video_id() == id && card->isVisible()) {
            return card;
        }
    }
    return nullptr;
}

// One data row for each of the sixteen sections.
void TestWindowFit::a_row_of_cards_fits_under_the_top_data()
{
    QTest::addColumn<QString>("filter");
    for (const char* key :
         {"smart", "all", "continue", "unwatched", "favorites", "shorts", "folders", "recent", "next_episode",
          "sagas", "featured", "similar", "films", "series", "missing", "protected"}) {
        // The key is also the row's name, so a failure report says which section broke.
        QTest::newRow(key) << QString::fromLatin1(key);
    }
}

// Shows one section in the laptop window, waits for its first row, then checks that no card of
// that row passes the top or bottom of the viewport. The rest checks that the top was folded and
// not dropped.
void TestWindowFit::a_row_of_cards_fits_under_the_top()
{
    QFETCH(QString, filter);
    add_full_library();
    show_at(kLaptop);
    QVERIFY(test::compact_top(w()));
    show_section(filter);

    QTRY_VERIFY(!first_row_cards(w()).isEmpty());
    // Lets pending layout work finish. The row is then read again, because the positions seen
    // while polling may have moved.
    QCoreApplication::processEvents();
    const QList<ShownCard> row = first_row_cards(w());
    const int viewport_height = test::shown_view(w())->viewport()->height();
    for (const ShownCard& card : row) {
        QVERIFY2(card.rect.top() >= 0, qPrintable(filter));
        // QRect::bottom() is the last row inside the rectangle, so one is added: a card with top
        // 10 and height 300 has bottom 309 and needs a viewport at least 310 high.
        QVERIFY2(card.rect.bottom() + 1 <= viewport_height,
                 qPrintable(QStringLiteral("%1: card bottom %2, viewport %3")
                                .arg(filter)
                                .arg(card.rect.bottom() + 1)
                                .arg(viewport_height)));
    }
    // The whole top still there, only smaller.
    QCOMPARE(test::hero_panel(w())->height(), HeroPanel::COMPACT_HEIGHT);
    // In the compact top the counters are gathered in one line of text. The tall window is checked
    // for the reverse, with this line hidden and the separate total shown.
    QVERIFY(test::stats_row(w())->line()->isVisible());
    QVERIFY(test::stats_row(w())->line()->text().contains(QStringLiteral("Total")));
    QVERIFY(test::letter_bar(w())->isVisible());
    if (filter == QLatin1String("smart")) {
        // The banner follows the first row.
        QVERIFY(test::dashboard_view(w())->row_blocks().value(0));
        // Row 0 of the layout holds the first block of cards and row 1 the banner. In a tall
        // window the banner is expected in row 0 instead.
        QCOMPARE(test::dashboard_view(w())->grid()->itemAtPosition(0, 0)->widget(),
                 test::dashboard_view(w())->row_blocks().value(0));
        QVERIFY(qobject_cast<HeroBanner*>(test::dashboard_view(w())->grid()->itemAtPosition(1, 0)->widget()));
    }
}

// Checks the large form of each part of the top, then resizes the same window down and up again,
// so both changes are tested on a live window and not only at its creation.
void TestWindowFit::full_top_where_the_window_is_tall()
{
    add_full_library();
    show_at(kDesktop);
    QVERIFY(!test::compact_top(w()));
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(test::hero_panel(w())->height(), HeroPanel::FULL_HEIGHT);
    QCOMPARE(test::hero_panel(w())->hero_preview_box()->size(), QSize(260, 170));
    // The details and the counters each have a large form and a one-line form. Here the large one
    // must be visible and the line hidden, since both together would take more height.
    QVERIFY(test::hero_panel(w())->now_details()->isVisible());
    QVERIFY(!test::hero_panel(w())->details_line()->isVisible());
    QVERIFY(!test::stats_row(w())->line()->isVisible());
    QVERIFY(test::stats_row(w())->total->isVisible());
    // The home view opens on its banner.
    QVERIFY(qobject_cast<HeroBanner*>(test::dashboard_view(w())->grid()->itemAtPosition(0, 0)->widget()));

    // Lowered to a laptop's height the top folds, and comes back when tall again.
    w().resize(kLaptop);
    // The change of form follows from handling the resize, so it is polled rather than read right
    // after the call.
    QTRY_VERIFY(test::compact_top(w()));
    QCOMPARE(test::hero_panel(w())->hero_preview_box()->size(), HeroPanel::COMPACT_PREVIEW_SIZE);
    w().resize(kDesktop);
    QTRY_VERIFY(!test::compact_top(w()));
    // The height can settle after the compact flag has changed, once the layout has run, so it
    // needs a wait of its own.
    QTRY_COMPARE(test::hero_panel(w())->height(), HeroPanel::FULL_HEIGHT);
    QCOMPARE(test::hero_panel(w())->hero_preview_box()->size(), QSize(260, 170));
    QVERIFY(test::stats_row(w())->total->isVisible());
}

// Scrolls the banner partly out of sight, asks for another suggestion and checks that the new
// banner is brought wholly into view.
void TestWindowFit::another_suggestion_shows_its_banner_whole()
{
    add_full_library();
    // Suggestions are drawn among the videos whose file is there.
    for (const QString& name : {QStringLiteral("Orage"), QStringLiteral("Brume"), QStringLiteral("Givre")}) {
        // clip_copy() gives these three a file on disk, unlike the rows of add_full_library().
        // With three candidates there is another one to draw after the first.
        add({{"title", name},
             {"media_type", "Film"},
             {"duration", 5400},
             {"favorite", 1},
             {"path", clip_copy(Clip::Mp4_5s, name + QStringLiteral(".mp4"))}});
    }
    show_at(kDesktop);
    QVERIFY(test::wait_for_view(w()));
    // The home view is built in steps. The banner and the scroll range are read only once that is
    // over.
    QTRY_VERIFY(!test::dashboard_view(w())->building());
    QTRY_COMPARE(grid_widgets<HeroBanner>(w()).size(), 1);
    // Kept as an id and not as a pointer, since the banner widget may be replaced by the press.
    const qint64 before = grid_widgets<HeroBanner>(w()).first()->video_id();
    // Half-way down the home view, the banner partly above the viewport.
    QScrollBar* bar = test::dashboard_view(w())->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    // Half the banner's height, or the end of the range if that is nearer: a banner 300 high gives
    // 150, but only 100 when the bar stops at 100. Either way its top is cut off.
    bar->setValue(qMin(bar->maximum(), grid_widgets<HeroBanner>(w()).first()->height() / 2));
    QVERIFY(bar->value() > 0);

    // The button is found by its text, so changing that label means changing it here as well. It
    // stays null if none matches.
    QPushButton* other = nullptr;
    for (QPushButton* button : grid_widgets<HeroBanner>(w()).first()->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("🎲 Autre suggestion")) {
            other = button;
        }
    }
    QVERIFY(other);
    other->click();
    // Success is a banner with a different video. The list is checked for emptiness first because
    // the old banner may be gone before the new one is placed.
    QTRY_VERIFY(!grid_widgets<HeroBanner>(w()).isEmpty() &&
                grid_widgets<HeroBanner>(w()).first()->video_id() != before);
    QVERIFY(test::wait_for_view(w()));
    HeroBanner* banner = grid_widgets<HeroBanner>(w()).first();
    QWidget* viewport = test::dashboard_view(w())->viewport();
    // The banner's rectangle is moved into the viewport's coordinates and must lie wholly inside.
    // It is polled because the scrolling may come after the new banner.
    QTRY_VERIFY(viewport->rect().contains(QRect(banner->mapTo(viewport, QPoint(0, 0)), banner->size())));
}

void TestWindowFit::every_section_is_in_reach_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("all_shown");
    QTest::newRow("laptop: all sixteen in view") << kLaptop << true;
    QTest::newRow("desktop: all sixteen in view") << kDesktop << true;
    // At 680 high, 69 less than the laptop window, the sixteen buttons no longer fit.
    QTest::newRow("a low window: the list scrolls, visibly") << QSize(1366, 680) << false;
}

// Counts the section buttons that lie wholly inside the scrolled list and compares that with what
// the window size should allow. No videos are added, as only the side bar is measured.
void TestWindowFit::every_section_is_in_reach()
{
    QFETCH(QSize, size);
    QFETCH(bool, all_shown);
    show_at(size);
    QApplication::processEvents();
    const SideBar* bar = w().findChild<SideBar*>(QStringLiteral("SideBar"));
    QVERIFY(bar);
    // A QScrollArea puts its content widget in a viewport and the viewport in itself, so two steps
    // up from the list lead to the scroll area. Another widget in between would make the cast give
    // null.
    QWidget* viewport = bar->nav_list()->parentWidget();
    auto* scroll = qobject_cast<QScrollArea*>(viewport->parentWidget());
    QVERIFY(scroll);
    int shown = 0;
    for (QPushButton* button : bar->nav_buttons()) {
        const QRect in_viewport(button->mapTo(viewport, QPoint(0, 0)), button->size());
        // A button cut by even one pixel does not count as shown.
        shown += viewport->rect().contains(in_viewport) ? 1 : 0;
        // A compact row still shows its whole label.
        QVERIFY2(button->height() >= button->fontMetrics().height(), qPrintable(button->text()));
    }
    if (all_shown) {
        // QCOMPARE wants the same type on both sides, hence the conversion of the list's size to
        // int.
        QCOMPARE(shown, int(bar->nav_buttons().size()));
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
    } else {
        QVERIFY(shown < bar->nav_buttons().size());
        QVERIFY(scroll->verticalScrollBar()->isVisible());
    }
    // The foot keeps its tools and its status line in view.
    QVERIFY(bar->status()->geometry().bottom() < bar->height());
    QVERIFY(bar->voice_install_button()->isVisible());
}

void TestWindowFit::letter_labels_are_never_cut_data()
{
    QTest::addColumn<QString>("width"); // "laptop" or "minimum"
    QTest::addColumn<QString>("letter");
    // An empty letter means that no letter filter is set, which leaves "Tout" as the active
    // button.
    QTest::newRow("laptop, Tout active") << "laptop"
                                         << "";
    QTest::newRow("laptop, W active") << "laptop"
                                      << "W";
    QTest::newRow("narrowest window, Tout active") << "minimum"
                                                   << "";
    QTest::newRow("narrowest window, M active") << "minimum"
                                                << "M";
}

// Compares each button's width with what its text needs, at the laptop size and at the narrowest
// size the window allows, with and without a letter chosen.
void TestWindowFit::letter_labels_are_never_cut()
{
    QFETCH(QString, width);
    QFETCH(QString, letter);
    show_at(kLaptop);
    if (width == QLatin1String("minimum")) {
        // As narrow as the window goes: its layout holds it at its minimum, which follows the
        // compact top once that is laid out.
        const auto narrowest = [this] {
            w().resize(QSize(400, kLaptop.height()));
            return w().width() == w().minimumSize().width();
        };
        // Each try asks for 400 pixels again, so the window follows a minimum that shrinks between
        // two tries.
        QTRY_VERIFY(narrowest());
        // Without this a minimum as wide as the laptop window would pass, and the row would only
        // repeat the laptop case.
        QVERIFY(w().width() < kLaptop.width());
    }
    if (!letter.isEmpty()) {
        w().set_letter_filter(letter);
        QVERIFY(test::wait_for_view(w()));
    }
    QTRY_VERIFY(test::letter_bar(w())->letter_button(QStringLiteral("Tout"))->isVisible());
    QApplication::processEvents(); // the layout's pending request after the new marks
    for (const QString& label : LetterBar::labels()) {
        QPushButton* button = test::letter_bar(w())->letter_button(label);
        QVERIFY2(button, qPrintable(label));
        // What the label and its padding need, as a plain push button of that look asks.
        const int needed = button->QPushButton::sizeHint().width();
        // The qualified call above goes past any sizeHint() of the button's own class, so a
        // smaller hint there could not lower the bar. A button 28 wide that needs 30 fails with a
        // message such as "W: 28 < 30".
        QTRY_VERIFY2(button->width() >= needed,
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(label).arg(button->width()).arg(needed)));
        // Inside the bar, not pushed past its edge.
        QVERIFY(button->geometry().right() <= test::letter_bar(w())->width());
    }
    // Four pixels of slack are allowed: with a preferred width of 34, a button of 30 still passes.
    // The narrowest window is left out, as its buttons may shrink down to their text.
    if (width == QLatin1String("laptop")) {
        // With room, the letters keep their 34 pixels.
        QVERIFY(test::letter_bar(w())->letter_button(QStringLiteral("A"))->width() >=
                LetterBar::PREFERRED_BUTTON_WIDTH - 4);
    }
}

void TestWindowFit::long_header_stays_on_screen_data()
{
    QTest::addColumn<QString>("search");
    QTest::newRow("a search with a letter") << "amelie";
    // With no spaces to break at, 120 letters would push the window wider if the title could claim
    // all the width it asks for.
    QTest::newRow("a very long search") << QString(120, QLatin1Char('z'));
}

// Builds the longest title from a section, a letter and a search, then checks that the window
// keeps its width and the parts of the header do not overlap.
void TestWindowFit::long_header_stays_on_screen()
{
    QFETCH(QString, search);
    add_full_library();
    show_at(kLaptop);
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    w().set_letter_filter(QStringLiteral("B"));
    QVERIFY(test::wait_for_view(w()));
    test::top_bar(w())->search()->setText(search);
    // The label's text must hold the whole title, even with 120 letters, so any shortening may
    // only happen in how it is drawn. The wait covers the delay between typing and the reload.
    const QString title = QStringLiteral("Recherche globale · ") + search + QStringLiteral(" · lettre B");
    QTRY_COMPARE(test::section_label(w())->text(), title);
    QVERIFY(test::wait_for_view(w()));
    QApplication::processEvents();
    // The title, the count and the counters' line share the width; the window keeps its own.
    QVERIFY(w().minimumSizeHint().width() <= kLaptop.width());
    QCOMPARE(w().width(), kLaptop.width());
    // geometry() is relative to a widget's parent, so these comparisons count on the header's
    // widgets having the same origin.
    QVERIFY(test::section_label(w())->geometry().right() < test::section_count(w())->geometry().left());
    QVERIFY(test::section_count(w())->geometry().right() <= test::stats_row(w())->line()->geometry().left());
    // In whole pixels this means "not past": the line may end on the same column as the letter
    // bar, but not one further.
    QVERIFY(test::stats_row(w())->line()->geometry().right() < test::letter_bar(w())->geometry().right() + 1);
}

void TestWindowFit::selected_card_is_marked_data()
{
    QTest::addColumn<QString>("filter");
    QTest::newRow("page of cards") << "all";
    QTest::newRow("home rows") << "smart";
}

// Checks the selection twice over: in the model, where the marked cards must be those of the
// selected video, and in the drawn pixels, where the marked edge must have its colour.
void TestWindowFit::selected_card_is_marked()
{
    QFETCH(QString, filter);
    add_full_library();
    show_at(kDesktop);
    show_section(filter);
    QTRY_VERIFY(first_row_cards(w()).size() >= 1);
    QCoreApplication::processEvents();

    // Each card's mark must agree with the window's selected id, in both directions. At least one
    // is required rather than exactly one, because the home view can show the same video in
    // several rows.
    const auto check_marks = [this] {
        const std::optional<qint64> selected = w().selected_video_id();
        QVERIFY(selected);
        int marked = 0;
        for (const ShownCard& card : shown_cards(w())) {
            QCOMPARE(card.selected, card.id == *selected);
            marked += card.selected ? 1 : 0;
        }
        QVERIFY(marked >= 1);
    };
    // The first run covers the selection the window made by itself, before any press.
    check_marks();

    // One whose top part, where it is pressed and its edge read, is on screen.
    const auto on_screen_unmarked = [this](bool whole_width) -> std::optional<ShownCard> {
        const QRect viewport = test::shown_view(w())->viewport()->rect();
        for (const ShownCard& card : shown_cards(w())) {
            const QPoint top = card.rect.topLeft();
            // 130 pixels below the top must be in view, which covers both the press at 20 and the
            // edge read at 120. With whole_width the right corner must be in view too, so that
            // mid-width, where the press lands, is as well.
            if (!card.selected && viewport.contains(top) && viewport.contains(top + QPoint(0, 130)) &&
                (!whole_width || viewport.contains(top + QPoint(card.rect.width() - 1, 0)))) {
                return card;
            }
        }
        return std::nullopt;
    };
    // Another card pressed: the mark moves with the selection.
    const std::optional<ShownCard> other = on_screen_unmarked(true);
    QVERIFY(other);
    // The id still identifies the card after the press, while its rectangle and place may change
    // with the reload.
    const qint64 other_id = other->id;
    QTest::mouseClick(other->widget, Qt::LeftButton, {}, other->press);
    // The pointer goes away: the card under it would show the pointer's look.
    QTest::mouseMove(test::section_label(w()));
    // The selection is polled first and the view waited for next, so the second check of the marks
    // reads cards that already follow the press.
    QTRY_COMPARE(w().selected_video_id(), std::optional<qint64>(other_id));
    QVERIFY(test::wait_for_view(w()));
    QCoreApplication::processEvents();
    check_marks();

    // On screen: the marked card's edge is violet, an unmarked one's is not.
    const std::optional<ShownCard> unmarked = on_screen_unmarked(false);
    QVERIFY(unmarked);
    std::optional<ShownCard> marked;
    const QRect in_sight = test::shown_view(w())->viewport()->rect();
    for (const ShownCard& card : shown_cards(w())) {
        // The pressed video may stand in several home rows, so only a card whose reading point is
        // in view will do. If more than one qualifies, the last is used.
        if (card.id == other_id && card.selected && in_sight.contains(card.rect.topLeft() + QPoint(0, 120))) {
            marked = card;
        }
    }
    // One picture of the whole window serves both readings, so they show the same moment.
    const QImage image = w().grab().toImage();
    QVERIFY(marked);
    // Reads the leftmost column of a card, 120 pixels down. The point is moved from the viewport
    // to the window, because the picture's origin is the window's.
    const auto edge = [&](const ShownCard& card) {
        return image.pixelColor(
            test::shown_view(w())->viewport()->mapTo(window.get(), card.rect.topLeft() + QPoint(0, 120)));
    };
    const QColor marked_edge = edge(*marked);
    const QColor plain_edge = edge(*unmarked);
    // Strong blue alone would also accept white. The second condition rules it out: for white, 255
    // is not above 255 + 60, while a colour with blue 246 and green 92 passes, as 246 is above
    // 152.
    QVERIFY2(marked_edge.blue() > 200 && marked_edge.blue() > marked_edge.green() + 60,
             qPrintable(marked_edge.name()));
    QVERIFY2(plain_edge.blue() < 120, qPrintable(plain_edge.name()));
}

// Sends the same letters first to the search field and then to the grid. Only in the second case
// may they change the video's row in the library.
void TestWindowFit::keys_do_not_fire_while_typing()
{
    const qint64 id = add({{"title", "Amelie"}, {"media_type", "Film"}});
    show_at(kDesktop);
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    // A widget has keyboard focus only in an active window, so the focus checks below depend on
    // this.
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The only video is selected by the load itself, so a key that did fire would have something
    // to act on.
    QCOMPARE(w().selected_video_id(), std::optional<qint64>(id));

    QLineEdit* search = test::top_bar(w())->search();
    search->setFocus();
    QTRY_VERIFY(search->hasFocus());
    QTest::keyClicks(search, QStringLiteral("fvl"));
    QCOMPARE(search->text(), QStringLiteral("fvl"));
    // Nothing in the library may have moved and no player may have opened, even though each letter
    // reached the field.
    QCOMPARE(column(id, "favorite").toInt(), 0);
    QCOMPARE(column(id, "watched").toInt(), 0);
    QVERIFY(test::player_windows(w()).isEmpty());

    // Away from the field, the same keys mark the selected video.
    emit test::top_bar(w())->search_escaped();
    // The signal is emitted directly, without an Escape key press. It must empty the field, which
    // brings a reload to wait for before the grid gets the focus.
    QCOMPARE(search->text(), QString());
    QVERIFY(test::wait_for_view(w()));
    test::video_grid(w())->setFocus();
    QTRY_VERIFY(test::video_grid(w())->hasFocus());
    QTest::keyClick(test::video_grid(w()), Qt::Key_F);
    QCOMPARE(column(id, "favorite").toInt(), 1);
    // A key can reload the view, so each one is waited for. Otherwise the next could arrive while
    // the selection is being rebuilt.
    QVERIFY(test::wait_for_view(w()));
    QTest::keyClick(test::video_grid(w()), Qt::Key_V);
    QCOMPARE(column(id, "watched").toInt(), 1);
    QVERIFY(test::wait_for_view(w()));
    // The second press undoes the first: the favourite goes from 0 to 1 and back to 0, while
    // watched keeps the 1 set in between.
    QTest::keyClick(test::video_grid(w()), Qt::Key_F);
    QCOMPARE(column(id, "favorite").toInt(), 0);
    QVERIFY(test::wait_for_view(w()));
}

void TestWindowFit::search_focus_key()
{
    add({{"title", "Amelie"}, {"media_type", "Film"}});
    show_at(kDesktop);
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    test::top_bar(w())->search()->setText(QStringLiteral("ame"));
    // The focus is taken off the field first, so the shortcut has to bring it back.
    test::video_grid(w())->setFocus();
    QTRY_VERIFY(test::video_grid(w())->hasFocus());

    QTest::keyClick(test::video_grid(w()), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(test::top_bar(w())->search()->hasFocus());
    // The old text must be selected whole. Otherwise typing "zo" would give "amezo" and not "zo".
    QCOMPARE(test::top_bar(w())->search()->selectedText(), QStringLiteral("ame"));
    // Typing then replaces the old search.
    QTest::keyClicks(test::top_bar(w())->search(), QStringLiteral("zo"));
    QCOMPARE(test::top_bar(w())->search()->text(), QStringLiteral("zo"));
}

void TestWindowFit::empty_page_offers_a_way_out_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("buttons"); // the way-out buttons, in order
    QTest::addColumn<QString>("press");       // the one pressed
    QTest::addColumn<QString>("title_after");
    QTest::addColumn<int>("cards_after");

    // No title both matches "amelie" and starts with B. Lifting the letter leaves the search
    // alone, which finds one film, Amelie.
    QTest::newRow("search with a letter")
        << "all"
        << "B"
        << "amelie"
        << "Recherche globale · amelie · lettre B"
        << QStringList{"Effacer la recherche", "Toutes les lettres"} << "Toutes les lettres"
        << "Recherche globale · amelie" << 1;
    // The same empty page, but with the search lifted: the letter B stays and finds Blade Runner
    // and Brazil.
    QTest::newRow("search with a letter, search cleared")
        << "all"
        << "B"
        << "amelie"
        << "Recherche globale · amelie · lettre B"
        << QStringList{"Effacer la recherche", "Toutes les lettres"} << "Effacer la recherche"
        << "Toutes les vidéos · B" << 2;
    // The title shows that a search looks beyond the section. Clearing it returns to the
    // favourites, where Amelie is the only card.
    QTest::newRow("search alone") << "favorites"
                                  << ""
                                  << "nothing like it"
                                  << "Recherche globale · nothing like it"
                                  << QStringList{"Effacer la recherche"} << "Effacer la recherche"
                                  << "Favoris" << 1;
    // No film starts with Q. Without the letter all three films come back.
    QTest::newRow("letter alone") << "films"
                                  << "Q"
                                  << ""
                                  << "Films · Q" << QStringList{"Toutes les lettres"} << "Toutes les lettres"
                                  << "Films" << 3;
    // The three films have no duration set and none counts as a short. With no button to press,
    // the test ends before it reads the last two columns.
    QTest::newRow("a section with nothing") << "shorts"
                                            << ""
                                            << ""
                                            << "Shorts" << QStringList{} << QString() << "Shorts" << 0;
}

// Brings the page to an empty state, checks the panel's text and its exact buttons, then presses
// one way out and checks that it lifted its own condition and nothing else.
void TestWindowFit::empty_page_offers_a_way_out()
{
    QFETCH(QString, filter);
    QFETCH(QString, letter);
    QFETCH(QString, search);
    QFETCH(QString, title);
    QFETCH(QStringList, buttons);
    QFETCH(QString, press);
    add({{"title", "Amelie"}, {"media_type", "Film"}, {"favorite", 1}});
    add({{"title", "Blade Runner"}, {"media_type", "Film"}});
    add({{"title", "Brazil"}, {"media_type", "Film"}});
    show_at(kDesktop);

    w().set_filter(filter);
    QVERIFY(test::wait_for_view(w()));
    if (!letter.isEmpty()) {
        w().set_letter_filter(letter);
        QVERIFY(test::wait_for_view(w()));
    }
    if (!search.isEmpty()) {
        test::top_bar(w())->search()->setText(search);
    }
    QTRY_COMPARE(test::section_label(w())->text(), title);
    QVERIFY(test::wait_for_view(w()));
    QTRY_COMPARE(grid_widgets<EmptyDashboardPanel>(w()).size(), 1);
    EmptyDashboardPanel* panel = grid_widgets<EmptyDashboardPanel>(w()).first();
    // The panel's own text and buttons stay.
    QStringList texts;
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        texts << label->text();
    }
    QVERIFY(texts.contains(QStringLiteral("✨ Orvela Video prépare ta salle de cinéma locale")));
    QVERIFY(
        texts.contains(QStringLiteral("Aucune vidéo dans cette section pour l’instant. Scanne un dossier ou "
                                      "change de filtre pour remplir l’espace central.")));
    QStringList shown;
    for (QPushButton* button : panel->findChildren<QPushButton*>()) {
        shown << button->text();
    }
    // The buttons for lifting a search or letter come before the two permanent ones. For a letter
    // alone the list is "Toutes les lettres", "Scanner ma vidéothèque", "Tout afficher". Both
    // content and order must match.
    QCOMPARE(shown, (buttons + QStringList{"Scanner ma vidéothèque", "Tout afficher"}));
    if (press.isEmpty()) {
        // With nothing to lift, the panel does not create these buttons, so both accessors give
        // null.
        QVERIFY(!panel->clear_search_button());
        QVERIFY(!panel->all_letters_button());
        return;
    }

    (press == QLatin1String("Effacer la recherche") ? panel->clear_search_button()
                                                    : panel->all_letters_button())
        ->click();
    QVERIFY(test::wait_for_view(w()));
    // QTEST reads the expected value from the named column itself, so neither of these two columns
    // is fetched above. The types must match, hence the int in the next check.
    QTEST(test::section_label(w())->text(), "title_after");
    QTEST(int(w().current_display_ids().size()), "cards_after");
    // The section stays; only what was lifted is gone.
    QCOMPARE(section_key_text(test::browse_state(w()).active_filter), filter);
    if (press == QLatin1String("Effacer la recherche")) {
        QCOMPARE(test::top_bar(w())->search()->text(), QString());
        QCOMPARE(test::browse_state(w()).active_letter, letter);
        // Emptying the field must not leave the delayed search reload running, since it would load
        // the page a second time.
        QVERIFY(!test::search_reload_timer(w())->isActive());
    } else {
        // Lifting the letter must leave the typed search as it was.
        QCOMPARE(test::top_bar(w())->search()->text(), search);
        QCOMPARE(test::browse_state(w()).active_letter, QString());
    }
}

// Follows the chooser's starting folder through its order of choice: the home folder, then Videos
// once it exists, then the last scanned folder, which is also remembered by a new window.
void TestWindowFit::folder_chooser_start()
{
    // The sandbox's home has no Videos folder at first.
    const QString videos = QDir::homePath() + QStringLiteral("/Videos");
    // A Videos folder left by an earlier run would make the first answer Videos instead of home.
    QDir(videos).removeRecursively();
    show_at(kDesktop);

    w().scan_folder(); // cancelled
    // The whole list is compared, which also shows that the chooser was asked exactly once.
    QCOMPARE(dialogs.folder_starts, QStringList{QDir::homePath()});

    QVERIFY(QDir().mkpath(videos));
    w().scan_folder();
    QCOMPARE(dialogs.folder_starts.last(), videos);

    const QString folder = APP_DIR() + QStringLiteral("/scanned here");
    QVERIFY(test::copy_clip(Clip::Mp4_5s, folder + QStringLiteral("/Amelie.2001.mp4")));
    // This is the one answer queued in the test, so only this call starts a scan. The other calls
    // serve to record where the chooser would open.
    dialogs.folders << folder;
    w().scan_folder();
    // The next chooser is opened only after the scan has ended, with up to a minute allowed for
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(!w().scan_running(), 60000);
    w().scan_folder();
    // Videos still exists at this point, so the result shows that the scanned folder comes before
    // it.
    QCOMPARE(dialogs.folder_starts.last(), folder);
    QVERIFY(dialogs.folder_starts.last() != QCoreApplication::applicationDirPath());

    // Kept with the library: a new start opens there too.
    window.reset();
    // Only the window was destroyed. The library is the same one, so the folder has to come from
    // what was stored there and not from the old window's memory.
    show_at(kDesktop);
    w().scan_folder();
    QCOMPARE(dialogs.folder_starts.last(), folder);
    QDir(videos).removeRecursively();
}

QTEST_MAIN(TestWindowFit)
#include "tst_window_fit.moc"
