// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

#include "app/app_paths.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/hero_panel.h"
#include "browser/ui/video_grid.h"
#include "dashboard/ui/stat_card.h"
#include "shell/orvela_video_rozir.h"
#include "library/ui/card_list_model.h"
#include "library/ui/card_list_view.h"
#include "library/ui/video_card.h"
#include "support/window_parts.h"
#include "support/library_fixture.h"
#include "support/main_window_fixture.h"
#include "dashboard/ui/dashboard_view.h"
#include "dashboard/ui/empty_dashboard_panel.h"
#include "dashboard/ui/hero_banner.h"
#include "library/database.h"
#include "support/recording_dialog_service.h"
#include "support/test_clips.h"

using namespace orvela;
using test::grid_widgets;

namespace {

// Drives the home view through the main window on a small library that each test fills itself. A
// test adds videos, has the window load them, waits for the view, then reads the row blocks, the
// banner, the status line and the selection. Loading comes after adding and reading after waiting,
// because a reload can replace the widgets. The window, the library and the recorded dialogs are
// shared through the fixture, with a library and a window made before each test. The later tests
// also look inside the build, which shows a first screenful and adds the rows below on following
// turns of the event loop.
const QString kEmptyMessage =
    QStringLiteral("Lance quelques vidéos ou scanne une bibliothèque plus grande : Orvela remplira ensuite "
                   "automatiquement les sections intelligentes.");
const QString kReadyStatus =
    QStringLiteral("Accueil cinéma V12 prêt · recommandations locales · sans cloud.");

// Every row of the home view, in display order, with its subtitle.
const QList<QPair<QString, QString>> kSections{
    {"▶ Continuer à regarder", "Reprends les vidéos commencées, sans chercher dans les dossiers."},
    {"🔥 Tendance Orvela", "Les vidéos qui ressortent naturellement selon tes lectures et favoris."},
    {"✨ Ajouts récents", "Ce qui vient d'arriver dans ta vidéothèque locale."},
    {"💜 Recommandé pour vous", "Score Orvela local : favoris, progression, lectures et fraîcheur."},
    {"📺 Séries en cours", "Les épisodes et séries déjà entamés."},
    {"📺 Épisodes suivants", "Orvela tente de retrouver la suite logique des séries."},
    {"🧲 Dans le même univers", "Titres proches, sagas et dossiers similaires."},
    {"📦 Sagas et collections", "Regroupements locaux détectés sans cloud."},
};

// Null unless the grids hold exactly one banner, so a QVERIFY on the result rules out a doubled
// banner as well as a missing one.
HeroBanner* banner(const OrvelaVideoRozir& w)
{
    const auto banners = grid_widgets<HeroBanner>(w);
    return banners.size() == 1 ? banners.first() : nullptr;
}

// The pointers belong to the view and last only until it is rebuilt, so fetch them after
// wait_for_view() and again after each new load.
QList<QFrame*> row_blocks(const OrvelaVideoRozir& w)
{
    return test::dashboard_view(w)->row_blocks();
}

// A label of a row's head: its title, subtitle or badge.
QString head_text(const QFrame* block, const char* name)
{
    // Looked up by object name at any depth in the block. A missing label gives an empty string,
    // so a comparison with an expected text fails instead of following a null pointer.
    const auto* label = block->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

QString title_of(const QFrame* block)
{
    return head_text(block, "DashboardRowTitle");
}

CardListView* line_of(const QFrame* block)
{
    return DashboardView::line_of(block);
}

// A reference into the line's model, valid while the block lives. The block must have a line:
// nothing is checked on the way.
const QList<VideoRow>& rows_of(const QFrame* block)
{
    return line_of(block)->card_model()->rows();
}

QStringList block_titles(const OrvelaVideoRozir& w)
{
    QStringList titles;
    for (const QFrame* block : row_blocks(w)) {
        titles << title_of(block);
    }
    return titles;
}

// Whether the card at index of a row's line is, at least in part, in the line's view.
bool card_in_view(const QFrame* block, int index)
{
    // Both rectangles are in viewport coordinates. One shared pixel is enough, so a negated result
    // means the card is wholly out of view.
    const CardListView* line = line_of(block);
    return line->card_rect(index).intersects(line->viewport()->rect());
}

} // namespace

// Qt Test runs each private slot as a test, once for each row of the matching _data slot where
// there is one. initTestCase(), init() and cleanup() are names it calls by itself. QObject has to
// be the first base for moc; the fixture is a private base, so its helpers serve the tests without
// becoming part of the class's interface.
class TestSmartDashboard : public QObject, private test::MainWindowFixture {
    Q_OBJECT

    // The home view in a shown 1280x800 window, laid out as at start-up.
    void show_home_at_1280()
    {
        // The size is set before the first load, so the rows are built for a 1280-pixel window.
        // The tests on scrolling and on the first screenful count on content that is larger than
        // this.
        w().resize(1280, 800);
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Showing is a resize; the reload it asks for would replace the blocks under the test.
        test::resize_reload_timer(w())->stop();
        test::load_videos(w());
        QVERIFY(test::wait_for_view(w()));
    }

private slots:
    // Runs once, ahead of all tests. From then on the message boxes the window raises are read
    // from dialogs.boxes.
    void initTestCase() { DialogService::set_instance(&dialogs); }
    void init();
    void cleanup();

    void sections_in_order_data();
    void sections_in_order();
    void row_block_cap_and_badge_data();
    void row_block_cap_and_badge();
    void rows_hold_at_most_18_cards();
    void row_makes_its_cards_as_it_scrolls();
    void wheel_over_a_row_moves_the_page_and_shift_wheel_the_row();
    void row_buttons_clear_the_scroll_bar_data();
    void row_buttons_clear_the_scroll_bar();
    void repeated_video_counts_each_time_but_is_listed_once();
    void empty_state_data();
    void empty_state();
    void hero_is_the_selection();
    void other_suggestion_with_a_single_video();
    void pinned_pick_survives_section_change();
    void failed_list_keeps_previous_view();
    void later_rows_arrive_in_order_with_their_cards();
    void click_during_the_build_ends_on_the_newest_view_data();
    void click_during_the_build_ends_on_the_newest_view();
    void built_view_goes_quiet();

private:
    // count may be at most 25, the number of names add_films() has to give out.
    void add_films(int count);
    // Three films and a series under way: every row of the home view has videos.
    void add_every_section();
    // A real clip with a poster beside it, so that no thumbnail has to be grabbed.
    QString clip_copy(const QString& name);
};

void TestSmartDashboard::init()
{
    // The library has to be there before the window, which is made on top of it.
    start_library();
    make_window();
}

void TestSmartDashboard::cleanup()
{
    // Called after each test, also one that stopped at a failed check, so that the next init() can
    // start its own library.
    close_library();
}

// Films with nothing in common: no shared folder, title word or saga.
void TestSmartDashboard::add_films(int count)
{
    // Twenty-five names, more than the 18 cards a row may hold, so that add_films(25) makes the
    // cut visible. Raise the list's length before asking for more films: at() has a bounds check
    // only in builds with assertions.
    static const QStringList names{"Amélie",     "Brazil",    "Casino",   "Dune",      "Excalibur",
                                   "Fargo",      "Gattaca",   "Heat",     "Inception", "Jaws",
                                   "Kagemusha",  "Labyrinth", "Memento",  "Nosferatu", "Oldboy",
                                   "Psycho",     "Quills",    "Rashomon", "Solaris",   "Tootsie",
                                   "Unforgiven", "Vertigo",   "Wall-E",   "Xanadu",    "Zodiac"};
    for (int i = 0; i < count; ++i) {
        // The title doubles as the folder, which gives each film a folder of its own. Without that
        // the films could be grouped, and tests that expect exactly three rows would find more.
        add({{"title", names.at(i)}, {"folder", names.at(i)}, {"media_type", "Film"}});
    }
}

void TestSmartDashboard::add_every_section()
{
    add_films(3);
    // Episode 1 is half watched and has been opened, episode 2 is untouched, and both share title,
    // folder and season. This pair takes the home view from the three rows that plain films give
    // to all eight of kSections.
    add({{"title", "Dark"},
         {"folder", "Dark"},
         {"media_type", "Série"},
         {"season", 1},
         {"episode", 1},
         {"progress", 0.5},
         {"play_count", 1},
         {"last_opened", "2024-05-01 20:00:00"}});
    add({{"title", "Dark"}, {"folder", "Dark"}, {"media_type", "Série"}, {"season", 1}, {"episode", 2}});
}

QString TestSmartDashboard::clip_copy(const QString& name)
{
    // The qualification is needed: this one-argument clip_copy() hides the fixture's two-argument
    // one, and an unqualified call would not compile.
    return MainWindowFixture::clip_copy(test::Clip::Mp4_5s, name);
}

void TestSmartDashboard::sections_in_order_data()
{
    QTest::addColumn<bool>("series_under_way");
    QTest::addColumn<QStringList>("rows");
    // Films without progress, plays or relatives fill only three rows, the second to fourth
    // entries of kSections. The rows left out leave no empty block behind.
    QTest::newRow("three unrelated films")
        << false << QStringList{"🔥 Tendance Orvela", "✨ Ajouts récents", "💜 Recommandé pour vous"};
    QStringList all;
    for (const auto& section : kSections) {
        all << section.first;
    }
    // The expected titles come from kSections itself, so a row added or moved there changes this
    // case too.
    QTest::newRow("a series under way") << true << all;
}

void TestSmartDashboard::sections_in_order()
{
    QFETCH(bool, series_under_way);
    add_films(3);
    if (series_under_way) {
        add({{"title", "Dark"},
             {"folder", "Dark"},
             {"media_type", "Série"},
             {"season", 1},
             {"episode", 1},
             {"progress", 0.5},
             {"play_count", 1},
             {"last_opened", "2024-05-01 20:00:00"}});
        add({{"title", "Dark"}, {"folder", "Dark"}, {"media_type", "Série"}, {"season", 1}, {"episode", 2}});
    }
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));

    // QTEST compares with the "rows" column of the current data row directly, which is why that
    // column is not fetched above. The comparison covers order and number as well as the titles.
    QTEST(block_titles(w()), "rows");
    for (const QFrame* block : row_blocks(w())) {
        // A title that is not in kSections would skip the subtitle check silently; the comparison
        // of titles just before has already ruled that out.
        for (const auto& section : kSections) {
            if (section.first == title_of(block)) {
                QCOMPARE(head_text(block, "DashboardRowSubtitle"), section.second);
            }
        }
    }
    // The banner first, then one row per block, all in column 0.
    QVERIFY(banner(w()));
    QCOMPARE(test::shown_view(w()), test::dashboard_view(w()));
    // Item i must sit at row i and span one cell. With three films that is four items: the banner
    // at row 0 and the blocks at rows 1 to 3. A gap, a shared cell or a block inserted out of turn
    // breaks the equality.
    for (int i = 0; i < test::dashboard_view(w())->grid()->count(); ++i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        test::dashboard_view(w())->grid()->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({i, 0, 1, 1}));
    }
    QCOMPARE(test::side_bar(w())->status()->text(), kReadyStatus);
    QCOMPARE(test::section_label(w())->text(), QStringLiteral("Accueil"));
}

void TestSmartDashboard::row_block_cap_and_badge_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("cards");
    QTest::addColumn<QString>("badge"); // empty: no block
    // The expected number of cards is the smaller of rows and limit: 25 videos with limit 18 give
    // 18 cards, with limit 4 they give 4. The badge counts the cards kept, not the videos offered,
    // and turns plural from two on.
    QTest::newRow("no row") << 0 << 18 << 0 << "";
    QTest::newRow("one") << 1 << 18 << 1 << "1 sélection";
    QTest::newRow("two") << 2 << 18 << 2 << "2 sélections";
    QTest::newRow("cut to 18") << 25 << 18 << 18 << "18 sélections";
    QTest::newRow("own limit") << 25 << 4 << 4 << "4 sélections";
}

void TestSmartDashboard::row_block_cap_and_badge()
{
    QFETCH(int, rows);
    QFETCH(int, limit);
    QFETCH(int, cards);
    QFETCH(QString, badge);
    add_films(rows);
    const QList<VideoRow> videos = w().conn().query_rows(QStringLiteral("SELECT * FROM videos ORDER BY id"));
    // The view's list of ids, holding its first video already.
    QList<qint64> display_ids{videos.isEmpty() ? -1 : videos.first().id()};

    // Calls the row builder directly, without loading the view, so that the limit can be chosen.
    // The block is owned here. display_ids is passed in to be extended: with 25 videos and limit 4
    // it enters holding the first id and must leave holding the first four.
    std::unique_ptr<QFrame> block(test::dashboard_view(w())->create_horizontal_video_row(
        QStringLiteral("Titre"), videos, QStringLiteral("Sous-titre"), limit, display_ids));
    // The badge column doubles as the expectation that there is a block at all: no videos, no
    // block. That case ends here, as there is nothing further to look at.
    QCOMPARE(block != nullptr, !badge.isEmpty());
    if (!block) {
        return;
    }
    QCOMPARE(head_text(block.get(), "DashboardRowBadge"), badge);
    QCOMPARE(title_of(block.get()), QStringLiteral("Titre"));
    QCOMPARE(head_text(block.get(), "DashboardRowSubtitle"), QStringLiteral("Sous-titre"));
    // The row holds every video; once laid out, its line shows their cards left to right, in
    // order, each 260 to 300 pixels wide, from the first in view.
    CardListView* line = line_of(block.get());
    QVERIFY(line);
    QCOMPARE(rows_of(block.get()).size(), cards);
    // On a window of its own.
    block->setParent(nullptr);
    // The block needs a real size and a shown window before card rectangles mean anything, so the
    // geometry checks come after the exposure.
    block->resize(1200, block->sizeHint().height());
    block->show();
    QVERIFY(QTest::qWaitForWindowExposed(block.get()));
    QVERIFY(card_in_view(block.get(), 0));
    // Goes through cards outside the viewport too: eighteen cards of at least 260 pixels take
    // 4680, and the block is 1200 wide. card_rect() and indexAt() must therefore agree on the
    // whole row, not just on the part in sight.
    for (int i = 0; i < cards; ++i) {
        const QRect card = line->card_rect(i);
        QCOMPARE(line->indexAt(card.center()).data(CardListModel::IdRole).toLongLong(), videos.at(i).id());
        QVERIFY2(card.width() >= 260 && card.width() <= 300, qPrintable(QString::number(card.width())));
        if (i > 0) {
            // QRect::right() is the last pixel inside the rectangle, so the strict comparison
            // allows cards that touch and refuses any overlap.
            QVERIFY(card.left() > line->card_rect(i - 1).right());
        }
    }
    // Ids are appended once, in card order, after those already listed.
    QList<qint64> expected;
    // Only the videos that got a card may be listed. The first id was in the list beforehand and
    // must not appear a second time.
    for (const VideoRow& row : videos.mid(0, cards)) {
        expected << row.id();
    }
    QCOMPARE(display_ids, expected);
}

void TestSmartDashboard::rows_hold_at_most_18_cards()
{
    add_films(25);
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    const auto blocks = row_blocks(w());
    // Three rows, as unrelated films without plays fill no others.
    QCOMPARE(blocks.size(), 3);
    int total = 0;
    for (const QFrame* block : blocks) {
        QCOMPARE(rows_of(block).size(), 18);
        QCOMPARE(head_text(block, "DashboardRowBadge"), QStringLiteral("18 sélections"));
        // Ends at 3 × 18 = 54, more than the 25 films there are: the count adds up the cards of
        // the rows, so a film in several rows counts in each.
        total += 18;
    }
    QCOMPARE(test::section_count(w())->text(), QStringLiteral("%1 suggestions").arg(total));
}

void TestSmartDashboard::row_makes_its_cards_as_it_scrolls()
{
    add_films(25);
    show_home_at_1280();
    const auto blocks = row_blocks(w());
    QVERIFY(!blocks.isEmpty());
    QFrame* block = blocks.first();
    CardListView* line = line_of(block);
    QCOMPARE(rows_of(block).size(), 18);
    // The scroll range appears only once the line has been laid out, which may take further turns
    // of the event loop, hence the retry.
    QTRY_VERIFY(line->horizontalScrollBar()->maximum() > 0);
    // Eighteen cards never fit a 1280-pixel window: the far end of the row is out of view.
    QVERIFY(card_in_view(block, 0));
    QVERIFY(!card_in_view(block, 17));

    // Scrolled to its end, the row shows its last cards, each video at its place.
    QScrollBar* bar = line->horizontalScrollBar();
    bar->setValue(bar->maximum());
    // Lets whatever the scrolling posted be handled before the card positions are read again.
    QCoreApplication::processEvents();
    QVERIFY(!card_in_view(block, 0));
    // Asks for containment, not just an intersection: at the bar's maximum the last card must be
    // in view whole, with nothing cut off at the edge.
    QVERIFY(line->viewport()->rect().contains(line->card_rect(17)));
    for (int i = 0; i < 18; ++i) {
        if (card_in_view(block, i)) {
            const QModelIndex at = line->indexAt(line->card_rect(i).center());
            QCOMPARE(at.data(CardListModel::IdRole).toLongLong(), rows_of(block).at(i).id());
        }
    }
}

void TestSmartDashboard::wheel_over_a_row_moves_the_page_and_shift_wheel_the_row()
{
    add_films(25);
    show_home_at_1280();
    const auto blocks = row_blocks(w());
    QVERIFY(!blocks.isEmpty());
    CardListView* line = line_of(blocks.first());
    QScrollBar* page = test::dashboard_view(w())->verticalScrollBar();
    QScrollBar* row = line->horizontalScrollBar();
    // Both bars need a range first. With a maximum of 0 a bar stays at 0 whatever the wheel does,
    // and the checks below would say nothing about where the event went.
    QTRY_VERIFY(page->maximum() > 0 && row->maximum() > 0);
    // Where a wheel turned over a card arrives once the card has let it go: the row's view.
    QWidget* view = line->viewport();
    // Sends one notch downwards, 120 in angle delta units, at a quarter of the width and half the
    // height. sendEvent() delivers at once, so the bars can be read straight after the call.
    const auto wheel_on_card = [view](Qt::KeyboardModifiers modifiers) {
        const QPointF at(view->width() / 4.0, view->height() / 2.0);
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
    };

    wheel_on_card(Qt::NoModifier);
    QVERIFY(page->value() > 0);
    QCOMPARE(row->value(), 0);

    // The page has already moved by now, so the Shift case compares with this value instead of 0.
    const int page_value = page->value();
    wheel_on_card(Qt::ShiftModifier);
    QVERIFY(row->value() > 0);
    QCOMPARE(page->value(), page_value);
}

void TestSmartDashboard::row_buttons_clear_the_scroll_bar_data()
{
    QTest::addColumn<bool>("tall_cards"); // titles wrapping over lines, and Shorts with their own button
    QTest::newRow("plain films") << false;
    QTest::newRow("long titles and shorts") << true;
}

void TestSmartDashboard::row_buttons_clear_the_scroll_bar()
{
    QFETCH(bool, tall_cards);
    // Twenty films are more than the 18 cards of a full row, so the rows overflow the window and
    // get their scroll bar in both cases.
    add_films(20);
    if (tall_cards) {
        for (int i = 0; i < 4; ++i) {
            add({{"title",
                  QStringLiteral("Une très longue histoire de la vidéothèque numéro %1 et ses suites")
                      .arg(i)},
                 {"folder", QStringLiteral("Long %1").arg(i)},
                 {"duration", 30}});
        }
    }
    show_home_at_1280();
    // Laid out: the page as tall as its blocks.
    const auto blocks = row_blocks(w());
    QVERIFY(!blocks.isEmpty());
    // Laid out: every block at least as tall as it asks.
    QTRY_VERIFY(std::all_of(blocks.cbegin(), blocks.cend(), [](const QFrame* block) {
        return block->height() >= block->minimumSizeHint().height();
    }));
    bool seen_bar = false; // eighteen cards never fit the window
    for (const QFrame* block : blocks) {
        CardListView* strip = line_of(block);
        QVERIFY(strip);
        QWidget* viewport = strip->viewport();
        const QScrollBar* bar = strip->horizontalScrollBar();
        if (bar->isVisible()) {
            seen_bar = true;
            // Both sides are in the strip's coordinates. The bar's position is mapped because
            // QAbstractScrollArea puts its scroll bars inside a container widget, so the bar's own
            // geometry is relative to that container and not to the strip.
            QVERIFY(viewport->geometry().bottom() < bar->mapTo(strip, QPoint(0, 0)).y());
        }
        // Each card in view, with its buttons: the real card the pointer brings over it.
        for (int i = 0; i < rows_of(block).size(); ++i) {
            if (!card_in_view(block, i)) {
                continue;
            }
            const VideoCard* card = test::hover_card(strip, i);
            QVERIFY(card);
            // Makes sure the hover card belongs to the place it was asked for before its buttons
            // are measured.
            QCOMPARE(card->video_id(), rows_of(block).at(i).id());
            const auto buttons = card->findChildren<QPushButton*>();
            // Keeps the loop below from passing on a card without buttons.
            QVERIFY(buttons.size() >= 5);
            for (const QPushButton* button : buttons) {
                // Buttons may be nested inside the card, so their rectangle is carried over to
                // viewport coordinates. Both bottoms are inclusive: in a viewport 300 pixels high,
                // a button may reach down to pixel 299.
                const QRect on_viewport(button->mapTo(viewport, QPoint(0, 0)), button->size());
                QVERIFY2(on_viewport.top() >= 0 && on_viewport.bottom() <= viewport->rect().bottom(),
                         qPrintable(QStringLiteral("%1: \"%2\" at %3..%4, viewport height %5")
                                        .arg(title_of(block), button->text())
                                        .arg(on_viewport.top())
                                        .arg(on_viewport.bottom())
                                        .arg(viewport->height())));
                // A button can lie inside the viewport and still be squeezed; it must keep the
                // height its content needs.
                QVERIFY(button->height() >= button->minimumSizeHint().height());
            }
        }
    }
    // Without this, rows that never showed a bar would pass with the overlap check never having
    // run.
    QVERIFY(seen_bar);
}

void TestSmartDashboard::repeated_video_counts_each_time_but_is_listed_once()
{
    const qint64 id = add({{"title", "Seul"}, {"media_type", "Film"}});
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    // Trending, recent and recommended all hold it.
    QCOMPARE(block_titles(w()).size(), 3);
    QCOMPARE(test::section_count(w())->text(), QStringLiteral("3 suggestions"));
    // One id for three cards: the count follows the cards, the list of ids follows the videos.
    QCOMPARE(w().current_display_ids(), QList<qint64>{id});
    QCOMPARE(w().selected_video_id().value_or(-1), id);
}

void TestSmartDashboard::empty_state_data()
{
    QTest::addColumn<int>("protected_videos");
    QTest::newRow("empty library") << 0;
    QTest::newRow("only protected videos") << 2;
}

void TestSmartDashboard::empty_state()
{
    QFETCH(int, protected_videos);
    for (int i = 0; i < protected_videos; ++i) {
        // The progress would make these candidates for the row of started videos. An empty home
        // view therefore shows that protection takes them out, not a lack of viewing history.
        add({{"title", QStringLiteral("Secret %1").arg(i)}, {"protected", 1}, {"progress", 0.5}});
    }
    // Read before the load, to show at the end that an empty home view leaves the panel's title as
    // it was.
    const QString hero_title = test::hero_panel(w())->now_title()->text();
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));

    const auto panels = grid_widgets<EmptyDashboardPanel>(w());
    QCOMPARE(panels.size(), 1);
    // The empty panel goes into the video grid, not into the dashboard's grid, and is alone there.
    QCOMPARE(test::video_grid(w())->grid()->count(), 1);
    QStringList texts;
    for (const QLabel* label : panels.first()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    QVERIFY(texts.contains(kEmptyMessage));
    QCOMPARE(test::section_count(w())->text(), QStringLiteral("0 suggestion"));
    QCOMPARE(test::side_bar(w())->status()->text(),
             QStringLiteral("Aucune suggestion intelligente disponible."));
    QVERIFY(w().current_display_ids().isEmpty());
    QVERIFY(!w().selected_video_id());
    QCOMPARE(test::hero_panel(w())->now_title()->text(), hero_title);
    // Protected videos still count in the library's total: with two of them the statistic reads 2
    // while the view offers 0 suggestions.
    QCOMPARE(test::stats_row(w())->total->text(), QString::number(protected_videos));
}

void TestSmartDashboard::hero_is_the_selection()
{
    add_films(2);
    // The values are chosen so that each part of the banner's line can be checked. The duration of
    // 8520 seconds is 2 × 3600 + 22 × 60, shown as 2:22:00.
    const qint64 hero = add({{"title", "Brazil II"},
                             {"media_type", "Film"},
                             {"year", "1985"},
                             {"duration", 8520},
                             {"progress", 0.5},
                             {"play_count", 1}});
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    // Takes an id that is surely not the hero's: the last one listed or, if that is the hero, the
    // first. This needs at least two different videos in the list.
    const qint64 other = w().current_display_ids().constLast() == hero
                             ? w().current_display_ids().first()
                             : w().current_display_ids().constLast();
    test::select_video(w(), other); // a card pressed on the home view

    // Loading again must bring the selection back to the banner's video. Pressing a card selects
    // it but does not pin it as the pick.
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    HeroBanner* pick = banner(w());
    QVERIFY(pick);
    QCOMPARE(pick->video_id(), hero);
    QCOMPARE(w().selected_video_id().value_or(-1), hero);
    QCOMPARE(test::hero_panel(w())->now_title()->text(), QStringLiteral("Brazil II"));
    QCOMPARE(pick->title_label->text(), QStringLiteral("Brazil II"));
    // 48 + 4 for one play + 12 in progress.
    QCOMPARE(pick->info_label->text(), QStringLiteral("Film • 1985 • 2:22:00 • 💜 64% • 1 lecture(s)"));
    QCOMPARE(pick->picture->text(), QStringLiteral("ORVELA PICK"));
}

void TestSmartDashboard::other_suggestion_with_a_single_video()
{
    const qint64 id = add({{"title", "Unique"}, {"path", clip_copy("Unique.mp4")}, {"duration", 5}});
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    QVERIFY(banner(w()));

    // With no second video to turn to, the click must raise one information box, set no override
    // and leave the banner on the same video.
    banner(w())->other_button->click();
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes.first().kind, QStringLiteral("information"));
    QCOMPARE(dialogs.boxes.first().title, QStringLiteral("Autre suggestion"));
    QCOMPARE(dialogs.boxes.first().text, QStringLiteral("Aucune autre vidéo disponible pour le moment."));
    QVERIFY(!w().hero_override_id());
    QCOMPARE(banner(w())->video_id(), id);
}

void TestSmartDashboard::pinned_pick_survives_section_change()
{
    // The favourite mark makes this the first pick. The test depends on it: only if the banner
    // starts here can the pin on the other video be told from the ordinary choice.
    const qint64 first =
        add({{"title", "Premier"}, {"path", clip_copy("a/Premier.mp4")}, {"duration", 5}, {"favorite", 1}});
    const qint64 second = add({{"title", "Second"}, {"path", clip_copy("b/Second.mp4")}, {"duration", 5}});
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(banner(w())->video_id(), first);

    banner(w())->other_button->click();
    QVERIFY(test::wait_for_view(w()));
    QVERIFY(dialogs.boxes.isEmpty());
    // The click has to move three things together: the override, the selection and, once the view
    // has come, the banner.
    QCOMPARE(w().hero_override_id().value_or(-1), second);
    QCOMPARE(w().selected_video_id().value_or(-1), second);
    QCOMPARE(test::side_bar(w())->status()->text(),
             QStringLiteral("Nouvelle sélection Orvela prête · preview muet lancé."));
    QCOMPARE(banner(w())->video_id(), second);

    // Going through another section means the home view has to be built again on the way back.
    // Without the override the favourite would be picked once more, as it was at the start.
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    w().set_filter(QStringLiteral("smart"));
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(banner(w())->video_id(), second);
    QCOMPARE(w().selected_video_id().value_or(-1), second);
    QCOMPARE(test::hero_panel(w())->now_title()->text(), QStringLiteral("Second"));
}

void TestSmartDashboard::failed_list_keeps_previous_view()
{
    add_films(3);
    test::load_videos(w());
    QVERIFY(test::wait_for_view(w()));
    // Widget pointers are kept, not texts: equal lists prove that the blocks themselves stayed,
    // where a rebuilt view could look the same.
    QList<QWidget*> before;
    for (int i = 0; i < test::dashboard_view(w())->grid()->count(); ++i) {
        before << test::dashboard_view(w())->grid()->itemAt(i)->widget();
    }
    const QList<qint64> shown = w().current_display_ids();
    const QString count = test::section_count(w())->text();
    const qint64 selected = w().selected_video_id().value_or(-1);

    // With the table renamed, the queries on videos fail. The name is put back only after the
    // wait, so that the request has met the missing table by then.
    library->db().exec(QStringLiteral("ALTER TABLE videos RENAME TO videos_away"));
    w().set_filter(QStringLiteral("smart"));
    QVERIFY(test::wait_for_view(w()));
    library->db().exec(QStringLiteral("ALTER TABLE videos_away RENAME TO videos"));

    QList<QWidget*> after;
    for (int i = 0; i < test::dashboard_view(w())->grid()->count(); ++i) {
        after << test::dashboard_view(w())->grid()->itemAt(i)->widget();
    }
    QCOMPARE(after, before);
    QCOMPARE(w().current_display_ids(), shown);
    QCOMPARE(test::section_count(w())->text(), count);
    QCOMPARE(w().selected_video_id().value_or(-1), selected);
    // Only the start of the message is fixed; the whole status is printed if the check fails.
    QVERIFY2(test::side_bar(w())->status()->text().startsWith(QStringLiteral("Erreur de la vidéothèque")),
             qPrintable(test::side_bar(w())->status()->text()));
}

void TestSmartDashboard::later_rows_arrive_in_order_with_their_cards()
{
    add_every_section();
    show_home_at_1280();
    // Leaves the home view first, so that the switch back is a complete new build to watch.
    w().set_filter(QStringLiteral("all"), true);
    QVERIFY(test::wait_for_view(w()));

    // What the window shows in the turn its answer comes.
    QStringList titles_at_answer;
    bool building_at_answer = false;
    QList<qint64> ids_at_answer;
    QString count_at_answer;
    // Sender and receiver live in the same thread, so the lambda runs inside the signal's emission
    // and sees the window before any later turn can add rows.
    const QMetaObject::Connection watch = connect(&w(), &OrvelaVideoRozir::view_ready, this, [&] {
        titles_at_answer = block_titles(w());
        building_at_answer = w().view_building();
        ids_at_answer = w().current_display_ids();
        count_at_answer = test::section_count(w())->text();
    });
    w().set_filter(QStringLiteral("smart"), true);
    QVERIFY(test::wait_for_view(w()));
    // The lambda refers to locals of this test, while its context object, the test class, outlives
    // them. The connection must end before the function does.
    disconnect(watch);

    // The first screenful came with the answer, the rows under it on the turns after.
    QVERIFY(building_at_answer);
    QVERIFY(!titles_at_answer.isEmpty());
    QVERIFY(titles_at_answer.size() < kSections.size());
    QStringList all;
    for (const auto& section : kSections) {
        all << section.first;
    }
    // The first rows must be the beginning of the full list: if three came with the answer, they
    // are the first three of kSections.
    QCOMPARE(titles_at_answer, all.mid(0, titles_at_answer.size()));
    // Every row, once, in order; the banner once.
    QCOMPARE(block_titles(w()), all);
    QVERIFY(banner(w()));
    // The list a player takes and the count were whole from the first turn.
    QCOMPARE(w().current_display_ids(), ids_at_answer);
    QCOMPARE(test::section_count(w())->text(), count_at_answer);
    // Rebuilds both results from the rows: listed takes each id where it first appears, reading
    // the rows from top to bottom, while total counts every card, repeats included.
    QList<qint64> listed;
    int total = 0;
    for (const QFrame* block : row_blocks(w())) {
        QVERIFY(!rows_of(block).isEmpty());
        total += int(rows_of(block).size());
        for (const VideoRow& row : rows_of(block)) {
            if (!listed.contains(row.id())) {
                listed << row.id();
            }
        }
        // Each card shows the video of its place.
        const CardListView* line = line_of(block);
        for (int i = 0; i < rows_of(block).size(); ++i) {
            QCOMPARE(line->indexAt(line->card_rect(i).center()).data(CardListModel::IdRole).toLongLong(),
                     rows_of(block).at(i).id());
        }
    }
    QCOMPARE(listed, ids_at_answer);
    QCOMPARE(test::section_count(w())->text(), DashboardView::count_text(total));
    // The grid rows follow each other from row 0, in column 0.
    for (int i = 0; i < test::dashboard_view(w())->grid()->count(); ++i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        test::dashboard_view(w())->grid()->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({i, 0, 1, 1}));
    }
    // A row scrolled to shows its first card.
    const auto blocks = row_blocks(w());
    QFrame* last = blocks.last();
    test::dashboard_view(w())->ensureWidgetVisible(last);
    CardListView* line = line_of(last);
    // visibleRegion() also takes clipping by the surrounding page into account. card_in_view()
    // would not do, as it only compares with the line's own viewport, even when that is scrolled
    // off the page.
    QTRY_VERIFY(line->viewport()->visibleRegion().intersects(line->card_rect(0)));
    QCOMPARE(line->indexAt(line->card_rect(0).center()).data(CardListModel::IdRole).toLongLong(),
             rows_of(last).first().id());
}

void TestSmartDashboard::click_during_the_build_ends_on_the_newest_view_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("another section") << "all";
    QTest::newRow("the home view again") << "smart";
}

void TestSmartDashboard::click_during_the_build_ends_on_the_newest_view()
{
    QFETCH(QString, then);
    add_every_section();
    show_home_at_1280();
    w().set_filter(QStringLiteral("all"), true);
    QVERIFY(test::wait_for_view(w()));

    // The next click comes in the turn the home view's first screenful is shown.
    bool clicked_while_building = false;
    const QMetaObject::Connection watch = connect(&w(), &OrvelaVideoRozir::view_ready, this, [&] {
        // The signal comes again for the view the click asks for. The flag is set before
        // set_filter() so that the click happens once; otherwise the "smart" case would start a
        // new build from each build.
        if (!clicked_while_building && w().view_building()) {
            clicked_while_building = true;
            w().set_filter(then, true);
        }
    });
    w().set_filter(QStringLiteral("smart"), true);
    QVERIFY(test::wait_for_view(w()));
    disconnect(watch);
    QVERIFY(clicked_while_building);
    // wait_for_view() has to return for the second request, with no rows of either build still to
    // come.
    QVERIFY(!w().view_building());

    if (then == QLatin1String("all")) {
        QCOMPARE(test::shown_view(w()), test::video_grid(w()));
        // Nothing of the home view left half-built comes afterwards.
        QVERIFY(test::dashboard_view(w())->row_blocks().isEmpty());
        // The banner is gone along with the row blocks: the dashboard's grid holds nothing at all.
        QCOMPARE(test::dashboard_view(w())->grid()->count(), 0);
        QCOMPARE(test::page_rows(w()).isEmpty(), false);
        QCOMPARE(test::section_count(w())->text().contains(QStringLiteral("suggestion")), false);
    } else {
        QCOMPARE(test::shown_view(w()), test::dashboard_view(w()));
        QStringList all;
        for (const auto& section : kSections) {
            all << section.first;
        }
        // Each row once: the first build's rows left did not come after the second's.
        QCOMPARE(block_titles(w()), all);
        QCOMPARE(grid_widgets<HeroBanner>(w()).size(), 1);
        // Eight rows and the banner make nine items. Leftovers of the first build would raise the
        // number.
        QCOMPARE(test::dashboard_view(w())->grid()->count(), int(all.size()) + 1);
    }
}

// Once built, the home view asks nothing more of the event loop until the user does
// something: a row whose pass ahead posted itself again kept a whole core busy, idle.
void TestSmartDashboard::built_view_goes_quiet()
{
    // Rows far wider than the window, so that cards are left for later passes.
    add_films(25);
    show_home_at_1280();
    const auto blocks = row_blocks(w());
    QVERIFY(!blocks.isEmpty());
    // At least one row must end outside the window, or there would be no cards left for later
    // passes and the test would prove nothing.
    QVERIFY(std::any_of(blocks.cbegin(), blocks.cend(), [](const QFrame* block) {
        return !card_in_view(block, int(rows_of(block).size()) - 1);
    }));

    // Counts queued calls and timer events that reach the watched objects. It has no Q_OBJECT,
    // which moc does not support in a local class, and needs none to override eventFilter().
    class PostedCalls : public QObject {
    public:
        int count = 0;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::MetaCall || event->type() == QEvent::Timer) {
                ++count;
            }
            // The base class returns false, so the event goes on to its receiver and the counting
            // does not change what the rows do.
            return QObject::eventFilter(watched, event);
        }
    } calls;
    // A few turns for what the build itself left queued, then none at all.
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
    }
    // The rows and everything in them: their lines, models and timers.
    QList<QObject*> watched;
    for (QFrame* block : blocks) {
        watched << block << block->findChildren<QObject*>();
    }
    // The filter goes on after the settling turns, so that work left over from the build is not
    // counted.
    for (QObject* object : std::as_const(watched)) {
        object->installEventFilter(&calls);
    }
    // A call that posts itself again would be delivered over and over in fifty turns, so even a
    // slow repetition has many chances to show; the expected count is exactly 0.
    for (int turn = 0; turn < 50; ++turn) {
        QCoreApplication::processEvents();
    }
    for (QObject* object : std::as_const(watched)) {
        object->removeEventFilter(&calls);
    }
    QCOMPARE(calls.count, 0);
    QVERIFY(!w().view_building());
}

// Supplies main() with a QApplication, which widgets need. The .moc file is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSmartDashboard)
#include "tst_smart_dashboard.moc"
