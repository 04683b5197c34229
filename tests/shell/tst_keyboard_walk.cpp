// SPDX-License-Identifier: GPL-3.0-or-later
// The main window and a player window with the keyboard alone: Tab goes from the top bar to
// the side bar, the letters and the cards; the search field's Enter and Escape; the arrows,
// Space and Enter on the cards; Ctrl+W and Escape in a player. And every button, field and
// control has a name a screen reader can say.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "app/ui/app_style.h"
#include "browser/ui/letter_bar.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/video_grid.h"
#include "dashboard/ui/dashboard_view.h"
#include "library/ui/card_list_model.h"
#include "library/ui/card_list_view.h"
#include "playback/ui/orvela_video_player.h"
#include "shell/orvela_video_rozir.h"
#include "support/window_parts.h"
#include "support/main_window_fixture.h"
#include "support/view_wait.h"

using namespace orvela;
using test::Clip;

namespace {

// Whether a screen reader has words to say for the widget: a name with a letter in it.
bool says_something(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face) {
        return false;
    }
    const QString name = face->text(QAccessible::Name);
    return std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.isLetter(); });
}

// The controls of a window a user acts on, shown or not.
QList<QWidget*> controls_of(QWidget* window)
{
    QList<QWidget*> found;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QAbstractSlider*>(widget) || qobject_cast<QComboBox*>(widget)) {
            // A combo box's own field, and scroll bars, speak through their owner.
            if (qobject_cast<QComboBox*>(widget->parentWidget()) || widget->inherits("QScrollBar")) {
                continue;
            }
            // A button that shows nothing yet (an offer over the picture waiting for its text)
            // is said once it shows.
            const auto* button = qobject_cast<QAbstractButton*>(widget);
            if (button && button->text().isEmpty() && !button->isVisibleTo(window)) {
                continue;
            }
            found << widget;
        }
    }
    return found;
}

} // namespace

class TestKeyboardWalk : public QObject, public test::MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qApp->setStyleSheet(STYLE());
        DialogService::set_instance(&dialogs);
    }
    void init() { start_library(); }
    void cleanup() { close_library(); }

    void tab_goes_top_bar_side_bar_letters_cards();
    void search_enter_goes_to_the_first_result_escape_clears();
    void cards_with_arrows_space_and_enter_then_a_player_closed_by_keys();
    void home_rows_with_arrows_and_space();
    void every_control_has_a_name();

private:
    QList<qint64> add_films(int count);
    void show_page();
};

QList<qint64> TestKeyboardWalk::add_films(int count)
{
    QList<qint64> ids;
    for (int i = 0; i < count; ++i) {
        ids << add({{"title", QStringLiteral("Film %1").arg(i, 2, 10, QLatin1Char('0'))},
                    {"media_type", "Film"},
                    {"year", 1990 + i},
                    {"duration", 5400}});
    }
    return ids;
}

void TestKeyboardWalk::show_page()
{
    open_browser();
    w().resize(1400, 900);
    test::resize_reload_timer(w())->stop();
    w().set_filter(QStringLiteral("all"));
    QVERIFY(test::wait_for_view(w()));
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

// Tab from the search field visits the top bar, then the side bar, then the letters, then
// the cards, each part whole before the next.
void TestKeyboardWalk::tab_goes_top_bar_side_bar_letters_cards()
{
    add_films(6);
    show_page();
    test::top_bar(w())->search()->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(test::top_bar(w())->search()));

    const auto part_of = [this](QWidget* widget) -> int {
        const QList<QWidget*> parts{test::top_bar(w()), test::side_bar(w()), test::letter_bar(w()),
                                    test::video_grid(w())};
        for (int i = 0; i < parts.size(); ++i) {
            if (parts.at(i)->isAncestorOf(widget)) {
                return i;
            }
        }
        return -1;
    };
    QList<int> walk{part_of(QApplication::focusWidget())};
    QSet<QWidget*> visited;
    for (int step = 0; step < 120; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        QVERIFY(now);
        if (now == test::video_grid(w())->page()) {
            walk << part_of(now);
            break;
        }
        if (part_of(now) >= 0 && walk.last() != part_of(now)) {
            walk << part_of(now);
        }
        visited << now;
    }
    QCOMPARE(walk, (QList<int>{0, 1, 2, 3}));
    // Every letter on the way.
    for (QPushButton* letter : test::letter_bar(w())->letter_buttons()) {
        QVERIFY2(visited.contains(letter), qPrintable(letter->text()));
    }
    // On the cards, the focus shows on the card: the real card there carries the ring.
    CardListView* page = test::video_grid(w())->page();
    QVERIFY(page->currentIndex().isValid());
    QVERIFY(page->live_card());
    QVERIFY(page->live_card()->property("focused").toBool());
}

// The home rows with the keyboard: Left/Right along a row, Up/Down to the card across in the
// row above or below, the focus ring on the card reached, Space selecting it; Tab enters the
// rows once, on the row walked last.
void TestKeyboardWalk::home_rows_with_arrows_and_space()
{
    add_films(25);
    open_browser();
    w().resize(1400, 900);
    test::resize_reload_timer(w())->stop();
    w().set_filter(QStringLiteral("smart"));
    QVERIFY(test::wait_for_view(w()));
    w().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const QList<CardListView*> lines = test::home_lines(w());
    QVERIFY(lines.size() >= 3);
    // Laid out: every row as tall as it asks.
    QTRY_VERIFY(std::all_of(lines.cbegin(), lines.cend(), [](const CardListView* line) {
        return line->height() >= line->minimumSizeHint().height();
    }));
    const auto tab_entries = [&lines] {
        QList<CardListView*> entries;
        for (CardListView* line : lines) {
            if (line->focusPolicy() & Qt::TabFocus) {
                entries << line;
            }
        }
        return entries;
    };
    QCOMPARE(tab_entries(), QList<CardListView*>{lines.first()});
    // Each row says its title.
    const QFrame* first_block = test::dashboard_view(w())->row_blocks().first();
    QCOMPARE(QAccessible::queryAccessibleInterface(lines.first())->text(QAccessible::Name),
             first_block->findChild<QLabel*>(QStringLiteral("DashboardRowTitle"))->text());

    const auto card_x = [](CardListView* line) {
        return line->viewport()->mapToGlobal(line->card_rect(line->currentIndex().row()).center()).x();
    };
    const auto ringed = [](CardListView* line) {
        return line->live_card() && line->live_card()->property("focused").toBool() &&
               line->live_card()->video_id() == line->currentIndex().data(CardListModel::IdRole).toLongLong();
    };
    lines.first()->setFocus(Qt::TabFocusReason);
    lines.first()->setCurrentIndex(lines.first()->card_model()->index(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lines.at(0)));
    QCOMPARE(lines.at(0)->currentIndex().row(), 2);
    QVERIFY(ringed(lines.at(0)));

    // Down: the card across in the next row, which Tab now enters.
    int across = card_x(lines.at(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lines.at(1)));
    QCOMPARE(lines.at(1)->currentIndex().row(), 2);
    QCOMPARE(card_x(lines.at(1)), across);
    QTRY_VERIFY(ringed(lines.at(1)));
    QVERIFY(!lines.at(0)->live_card());
    QCOMPARE(tab_entries(), QList<CardListView*>{lines.at(1)});

    // To the far end of the row, which scrolls, then down: the card under the same place.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    const int last = lines.at(1)->card_model()->rowCount() - 1;
    QCOMPARE(lines.at(1)->currentIndex().row(), last);
    QVERIFY(lines.at(1)->horizontalScrollBar()->value() > 0);
    QVERIFY2(lines.at(1)->viewport()->rect().contains(lines.at(1)->card_rect(last)),
             qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                            .arg(lines.at(1)->card_rect(last).x())
                            .arg(lines.at(1)->card_rect(last).y())
                            .arg(lines.at(1)->card_rect(last).width())
                            .arg(lines.at(1)->card_rect(last).height())
                            .arg(lines.at(1)->viewport()->width())
                            .arg(lines.at(1)->viewport()->height())));
    across = card_x(lines.at(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lines.at(2)));
    QVERIFY2(std::abs(card_x(lines.at(2)) - across) <= lines.at(2)->card_rect(0).width() / 2 + 14,
             qPrintable(QStringLiteral("%1 against %2").arg(card_x(lines.at(2))).arg(across)));
    QTRY_VERIFY(ringed(lines.at(2)));

    // Up twice: back in the first row; above it, the keyboard stays there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lines.at(0)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lines.at(0)));

    // Space selects the card the keyboard is on.
    const qint64 id = lines.at(0)->currentIndex().data(CardListModel::IdRole).toLongLong();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_COMPARE(w().selected_video_id(), std::optional<qint64>(id));
}

void TestKeyboardWalk::search_enter_goes_to_the_first_result_escape_clears()
{
    add_films(5);
    const qint64 wanted = add({{"title", "Zorro"}, {"media_type", "Film"}});
    show_page();
    QLineEdit* search = test::top_bar(w())->search();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("zorro"));
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(test::wait_for_view(w()));
    CardListView* page = test::video_grid(w())->page();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page));
    QCOMPARE(page->currentIndex().row(), 0);
    QCOMPARE(test::page_rows(w()).first().id(), wanted);

    // Escape in the field empties it, and the whole section comes back.
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Escape);
    QCOMPARE(search->text(), QString());
    QVERIFY(test::wait_for_view(w()));
    QCOMPARE(test::page_rows(w()).size(), 6);
}

void TestKeyboardWalk::cards_with_arrows_space_and_enter_then_a_player_closed_by_keys()
{
    add({{"title", "Clip A"}, {"path", clip_copy(Clip::Mp4_5s, "a/Clip A.mp4")}, {"duration", 5}});
    add({{"title", "Clip B"}, {"path", clip_copy(Clip::Mp4_5s, "b/Clip B.mp4")}, {"duration", 5}});
    add({{"title", "Clip C"}, {"path", clip_copy(Clip::Mp4_5s, "c/Clip C.mp4")}, {"duration", 5}});
    show_page();
    CardListView* page = test::video_grid(w())->page();
    page->setFocus(Qt::TabFocusReason);
    const QList<VideoRow> rows = test::page_rows(w());
    QCOMPARE(page->currentIndex().row(), 0);

    // Right moves the keyboard, Space selects the card it is on.
    QTest::keyClick(page, Qt::Key_Right);
    QTest::keyClick(page, Qt::Key_Right);
    QCOMPARE(page->currentIndex().row(), 2);
    QCOMPARE(page->live_card()->video_id(), rows.at(2).id());
    QTest::keyClick(page, Qt::Key_Space);
    QCOMPARE(w().selected_video_id().value_or(-1), rows.at(2).id());
    QTest::keyClick(page, Qt::Key_Left);
    QCOMPARE(w().selected_video_id().value_or(-1), rows.at(2).id());

    // Enter plays the card the keyboard is on.
    QTest::keyClick(page, Qt::Key_Return);
    QTRY_VERIFY(!test::player_windows(w()).isEmpty());
    auto* player = qobject_cast<OrvelaVideoPlayer*>(test::player_windows(w()).last().data());
    QVERIFY(player);
    QTRY_VERIFY(player->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(player));

    // Escape leaves full screen first, then closes the window.
    if (!player->isFullScreen()) {
        player->toggle_fullscreen();
    }
    QTRY_VERIFY(player->isFullScreen());
    QTest::keyClick(player, Qt::Key_Escape);
    QTRY_VERIFY(!player->isFullScreen());
    QVERIFY(player->isVisible());
    QTest::keyClick(player, Qt::Key_Escape);
    QTRY_VERIFY(!player->isVisible());

    // Ctrl+W closes the next one.
    QVERIFY(test::wait_for_view(w()));
    page->setFocus(Qt::TabFocusReason);
    page->setCurrentIndex(page->model()->index(1, 0));
    QTest::keyClick(page, Qt::Key_Return);
    QTRY_COMPARE(test::player_windows(w()).size(), 2);
    auto* second = qobject_cast<QWidget*>(test::player_windows(w()).last().data());
    QTRY_VERIFY(second->isVisible());
    second->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(second));
    QTest::keySequence(second, QKeySequence(Qt::CTRL | Qt::Key_W));
    QTRY_VERIFY(!second->isVisible());
}

// Every button, field, slider and list of the main window (with a card under the pointer)
// and of a player window has a name a screen reader says, and the page's cards say what
// they show.
void TestKeyboardWalk::every_control_has_a_name()
{
    add({{"title", "Alien"},
         {"year", 1979},
         {"media_type", "Film"},
         {"duration", 7024.0},
         {"favorite", 1},
         {"path", clip_copy(Clip::Mp4_5s, "alien/Alien.mp4")}});
    show_page();
    QVERIFY(test::hover_page_card(w(), 0));
    for (QWidget* control : controls_of(window.get())) {
        QVERIFY2(says_something(control),
                 qPrintable(QStringLiteral("%1 \"%2\"")
                                .arg(QString::fromLatin1(control->metaObject()->className()),
                                     control->property("text").toString())));
    }
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(test::video_grid(w())->page());
    QVERIFY(page && page->childCount() >= 1);
    QCOMPARE(page->child(0)->text(QAccessible::Name), QStringLiteral("Alien, 1979, film, 1 h 57, favori"));

    w().play_video_by_id(test::page_rows(w()).first().id());
    QTRY_VERIFY(!test::player_windows(w()).isEmpty());
    QWidget* player = test::player_windows(w()).last().data();
    for (QWidget* control : controls_of(player)) {
        QVERIFY2(says_something(control),
                 qPrintable(QStringLiteral("player: %1 \"%2\"")
                                .arg(QString::fromLatin1(control->metaObject()->className()),
                                     control->property("text").toString())));
    }
    player->close();
}

QTEST_MAIN(TestKeyboardWalk)
#include "tst_keyboard_walk.moc"
