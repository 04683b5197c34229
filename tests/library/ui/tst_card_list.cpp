// SPDX-License-Identifier: GPL-3.0-or-later
// The page of cards as a model and a view: the model's rows and roles, the delegate's cards
// against the card widget, the real card over the hovered or focused card, the keys, and what
// a screen reader is told.
#include "app/app_paths.h"
#include "app/ui/app_style.h"
#include "library/ui/card_context.h"
#include "library/ui/card_delegate.h"
#include "library/ui/card_image_cache.h"
#include "library/ui/card_list_model.h"
#include "library/ui/card_list_view.h"
#include "library/ui/video_card.h"
#include "library/video_presentation.h"
#include "support/image_compare.h"
#include "support/library_fixture.h"
#include "support/test_environment.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace orvela;

namespace {

// The window's answers, fixed.
class FixedAnswers : public CardContext {
public:
    // Set this before rows are given to a model or a card is built, as both may ask for the path
    // at that point. Left empty, it stands for a video without a picture.
    QString poster;
    QString ensure_row_poster_path(const VideoRow&) override { return poster; }
    // 7024 seconds, the length of the Alien rows below, written out. Every row gets this label
    // whatever its own duration, so widget and delegate always show the same text.
    QString duration_label_for_row(const VideoRow&) override { return QStringLiteral("1:57:04"); }
    double progress_ratio_for_row(const VideoRow&) override { return 0.4; }
    QString orvela_score_label_for_row(const VideoRow&) override { return QStringLiteral("💜 87%"); }
};

// Space around the card in both images. It has to hold the whole shadow, and both helpers must put
// the card at this same offset for the pixels to line up.
constexpr int kMargin = 48;
// The same colour as in the host style sheets below; changing one without the others would make
// every comparison fail on the ground alone.
const QColor kPage("#0f0f10");

// The card widget as the page showed it, on the page's ground with room for its shadow.
QImage widget_card(const VideoRow& row, CardContext& answers, const QSize& size, bool hovered, bool selected)
{
    QWidget host;
    host.setAttribute(Qt::WA_StyledBackground);
    host.setObjectName(QStringLiteral("Host"));
    host.setStyleSheet(QStringLiteral("QWidget#Host { background:#0f0f10; }"));
    // A margin on both sides: a card 300 wide gives an image 396 wide.
    host.resize(size + QSize(2 * kMargin, 2 * kMargin));
    // The host's own sheet must not reach the card.
    auto* card = new VideoCard(row, answers, &host);
    // setGeometry is bounded by the minimum width, so it is lifted to let the card take exactly
    // the size asked for.
    card->setMinimumWidth(0);
    card->setGeometry(QRect(QPoint(kMargin, kMargin), size));
    card->set_selected(selected);
    // The look is switched on directly, so the result does not depend on where the pointer is.
    card->show_hover_look(hovered);
    host.show();
    (void)QTest::qWaitFor([card] { return !card->picture_pending(); }, 10000);
    // Lets the events that are still queued once the picture is ready be handled before the widget
    // is grabbed.
    QCoreApplication::processEvents();
    // Same format as the delegate's image, so the two can be compared channel by channel.
    return host.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The delegate's card of the same row, on the same ground.
QImage painted_card(const CardDelegate& delegate, const QModelIndex& index, const QSize& size, bool hovered)
{
    // Starts as true, so the wait ends when the delegate reports its picture ready and not before.
    bool pending = true;
    QPixmap picture;
    (void)QTest::qWaitFor(
        [&] {
            // Pictures are loaded in the background, so the card is asked for again until nothing
            // is pending; qWaitFor handles events between tries. The last try's picture is kept,
            // and after ten seconds it is used as it is.
            picture = delegate.card_picture(index, size, hovered, false, &pending);
            return !pending;
        },
        10000);
    QImage ground(size + QSize(2 * kMargin, 2 * kMargin), QImage::Format_RGB32);
    ground.fill(kPage);
    QPainter painter(&ground);
    // The picture includes the shadow around the card. Moving it up and left by the shadow margins
    // puts the card's own corner at 48,48, where widget_card has it.
    painter.drawPixmap(kMargin - CardDelegate::SHADOW_MARGINS.left(),
                       kMargin - CardDelegate::SHADOW_MARGINS.top(), picture);
    // The painter must let go of the image before it is returned.
    painter.end();
    return ground;
}

// Delivers the event straight to the widget, without a real pointer. The position is needed three
// times over: in the widget, in its window and on the screen.
void send_enter(QWidget* widget, const QPoint& at)
{
    QEnterEvent enter(at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &enter);
}

} // namespace

// Tests the page of cards from the model outwards. Rows stored in a shared library go into a
// CardListModel; CardDelegate paints them, CardListView lays them out and handles pointer and
// keys, and VideoCard serves as the reference for how a card looks and as the one real card on the
// page.
class TestCardList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void model_rows_and_roles();
    void model_passes_the_model_tester();
    void faces_match_the_card_widget_data();
    void faces_match_the_card_widget();
    void cells_in_columns();
    void real_card_over_the_hovered_then_the_focused_card();
    void keys_walk_the_cards_data();
    void keys_walk_the_cards();
    void enter_plays_space_selects();
    void accessible_cards_data();
    void accessible_cards();
    void line_matches_the_card_widgets_data();
    void line_matches_the_card_widgets();
    void keys_walk_a_line_data();
    void keys_walk_a_line();

private:
    VideoRow insert_row(const QVariantMap& columns);
    QList<VideoRow> numbered(int count);

    // One library for the whole run: rows pile up from test to test, so tests must go by the ids
    // they get back and not by what the table holds.
    std::unique_ptr<test::LibraryFixture> m_library;
    QString m_dir;
};

// Runs once before the other slots. The application's style sheet has to be in place before any
// card is drawn, as the comparisons are about the styled look.
void TestCardList::initTestCase()
{
    qApp->setStyleSheet(STYLE());
    m_library = std::make_unique<test::LibraryFixture>(QStringLiteral("card_list"));
    m_dir = APP_DIR();
}

VideoRow TestCardList::insert_row(const QVariantMap& columns)
{
    const qint64 id = m_library->add(columns);
    // value(0) gives a default row if the query finds nothing, so a failed insert shows up in a
    // later comparison and not as a crash.
    return m_library->db().query_rows(QStringLiteral("SELECT * FROM videos WHERE id = ?"), {id}).value(0);
}

// Lengths start at ten minutes, so none of these cards is a short and they all share
// card_height(false). Title and duration follow the index: row 3 is "Vidéo 3" with 603 seconds.
QList<VideoRow> TestCardList::numbered(int count)
{
    QList<VideoRow> rows;
    for (int i = 0; i < count; ++i) {
        rows << insert_row({{"title", QStringLiteral("Vidéo %1").arg(i)}, {"duration", 600 + i}});
    }
    return rows;
}

void TestCardList::model_rows_and_roles()
{
    FixedAnswers answers;
    CardListModel model(answers);
    const VideoRow alien = insert_row({{"title", "Alien"},
                                       {"year", 1979},
                                       {"media_type", "Film"},
                                       {"duration", 7024.0},
                                       {"favorite", 1},
                                       {"play_count", 2}});
    const VideoRow short_one = insert_row({{"title", "Court"}, {"duration", 12.0}, {"protected", 1}});
    model.set_rows({alien, short_one});
    QCOMPARE(model.rowCount(), 2);
    // The way back from an id to a position, which callers need after signals that carry ids.
    QCOMPARE(model.row_of(short_one.id()), 1);
    // True because of the 12-second row alone.
    QVERIFY(model.has_short());
    const QModelIndex first = model.index(0);
    QCOMPARE(first.data().toString(), QStringLiteral("Alien"));
    QCOMPARE(first.data(CardListModel::IdRole).toLongLong(), alien.id());
    QCOMPARE(first.data(CardListModel::BadgeRole).toString(), QStringLiteral("Film"));
    // Taken from the card widget's own function, so the model and the widget cannot come to word
    // the details differently.
    QCOMPARE(first.data(CardListModel::DetailsRole).toString(), VideoCard::details_text(alien));
    QCOMPARE(first.data(CardListModel::DurationRole).toString(), QStringLiteral("1:57:04"));
    QCOMPARE(first.data(CardListModel::ProgressRole).toDouble(), 0.4);
    QCOMPARE(first.data(CardListModel::PlaysRole).toString(), QStringLiteral("2 lecture(s)"));
    QVERIFY(first.data(CardListModel::FavoriteRole).toBool());
    QVERIFY(!first.data(CardListModel::ShortRole).toBool());
    // The row has no media type; its length is what makes the badge "Short".
    QCOMPARE(model.index(1).data(CardListModel::BadgeRole).toString(), QStringLiteral("Short"));
    QVERIFY(model.index(1).data(CardListModel::ProtectedRole).toBool());

    // The selection's mark moves with one change for each card it leaves or reaches.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.set_selected_id(alien.id());
    QVERIFY(first.data(CardListModel::SelectedRole).toBool());
    model.set_selected_id(short_one.id());
    QVERIFY(!first.data(CardListModel::SelectedRole).toBool());
    QVERIFY(model.index(1).data(CardListModel::SelectedRole).toBool());
    // Selecting the first card makes one change. Moving on to the second makes two, one for the
    // card left and one for the card reached: 1 + 2 = 3.
    QCOMPARE(changed.size(), 3);

    // A poster found later reaches the row's look-ups.
    model.update_media(alien.id(), QStringLiteral("/found.jpg"), QStringLiteral("1:57:05"), 7025.0);
    QCOMPARE(first.data(CardListModel::PosterRole).toString(), QStringLiteral("/found.jpg"));
    // FixedAnswers would still say 1:57:04, so this proves that the model keeps the new label and
    // does not ask again.
    QCOMPARE(first.data(CardListModel::DurationRole).toString(), QStringLiteral("1:57:05"));
    // The new duration is written into the model's copy of the row as well as into its label.
    QCOMPARE(model.row_at(0).real(QStringLiteral("duration")), 7025.0);
}

void TestCardList::model_passes_the_model_tester()
{
    FixedAnswers answers;
    CardListModel model(answers);
    // Attached before the first change, because it follows the model's signals and checks them at
    // each step; a broken model contract then fails this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<VideoRow> rows = numbered(5);
    model.set_rows(rows);
    model.set_selected_id(rows.at(2).id());
    model.update_media(rows.at(3).id(), QStringLiteral("/p.jpg"), QStringLiteral("10:03"), 603.0);
    // A shorter page made of rows 1 and 2 of the old one. The selected video is still in it but at
    // another position, so state tied to the old position would show.
    model.set_rows(rows.mid(1, 2));
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

void TestCardList::faces_match_the_card_widget_data()
{
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QString>("poster");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("selected");

    const QVariantMap film{{"title", "Alien"}, {"year", 1979}, {"media_type", "Film"}, {"duration", 7024.0}};
    // Starts from the plain film and adds all three marks, so one image covers protected,
    // favourite and watched together.
    QVariantMap protected_film = film;
    protected_film.insert("protected", 1);
    protected_film.insert("favorite", 1);
    protected_film.insert("watched", 1);
    QTest::newRow("normal") << film << "poster.png" << false << false;
    QTest::newRow("hover") << film << "poster.png" << true << false;
    QTest::newRow("selected") << film << "poster.png" << false << true;
    QTest::newRow("protected") << protected_film << "poster.png" << false << false;
    // A path is given but no such file was saved, unlike the next row, where there is no path at
    // all. Both faces must still match the widget's.
    QTest::newRow("missing file") << film << "gone.png" << false << false;
    QTest::newRow("no picture") << film << "" << false << false;
    // A short has its own card height, so this row also covers the second layout.
    QTest::newRow("short") << QVariantMap{{"title", "Court"}, {"duration", 12.0}} << "poster.png" << false
                           << false;
}

// Each face of a card as the delegate paints it is the card widget's, to the pixel.
void TestCardList::faces_match_the_card_widget()
{
    QFETCH(QVariantMap, columns);
    QFETCH(QString, poster);
    QFETCH(bool, hovered);
    QFETCH(bool, selected);

    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(QColor("#3a7bd5"));
    // One quarter gets another colour, so a picture that is shifted, flipped or cropped
    // differently can't pass. The temporary painter ends with this statement, before the image is
    // saved.
    QPainter(&image).fillRect(0, 0, 320, 180, QColor("#d53a7b"));
    QVERIFY(image.save(m_dir + QStringLiteral("/poster.png")));

    FixedAnswers answers;
    // Set before the model and the card exist, so both are given the same path.
    answers.poster = poster.isEmpty() ? QString() : m_dir + QStringLiteral("/") + poster;
    const VideoRow row = insert_row(columns);
    CardListModel model(answers);
    model.set_rows({row});
    // The delegate learns of the selection through the model, while the widget is told directly in
    // widget_card; both ways must end in the same look.
    if (selected) {
        model.set_selected_id(row.id());
    }
    CardDelegate delegate;
    // Both cards get this one size, with the height chosen by whether the row is a short.
    const QSize size(300, CardDelegate::card_height(is_short_video(row)));

    const QImage expected = widget_card(row, answers, size, hovered, selected);
    const QImage actual = painted_card(delegate, model.index(0), size, hovered);
    const int difference = test::largest_channel_difference(expected, actual, false);
    // Up to 2 levels of difference in a colour channel are accepted. Beyond that, both images are
    // kept in the temporary folder so they can be looked at side by side.
    if (difference > 2) {
        expected.save(QDir::temp().filePath(QStringLiteral("card_expected.png")));
        actual.save(QDir::temp().filePath(QStringLiteral("card_actual.png")));
    }
    QVERIFY2(difference <= 2, qPrintable(QString::number(difference)));
}

void TestCardList::cells_in_columns()
{
    FixedAnswers answers;
    CardListModel model(answers);
    CardListView view(&model);
    // With a fixed four columns, ten cards fill rows of 4, 4 and 2, the numbers the checks below
    // rely on.
    view.set_columns(4);
    view.resize(1400, 900);
    model.set_rows(numbered(10));
    // The height hint depends on the rows, so it is asked for again once the model has them;
    // otherwise the lower cards would lie outside the view.
    view.resize(1400, view.sizeHint().height());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int height = CardDelegate::card_height(false);
    for (int i = 0; i < 10; ++i) {
        const QRect card = view.card_rect(i);
        QCOMPARE(card.height(), height);
        QVERIFY2(card.width() >= VideoCard::MIN_WIDTH && card.width() <= VideoCard::MAX_WIDTH,
                 qPrintable(QString::number(card.width())));
        // Row by row, left to right, with the gap between.
        QCOMPARE(card.top(), (i / 4) * (height + CardDelegate::SPACING));
        // The first card of a row is skipped: the card before it ends the row above and is not its
        // neighbour.
        if (i % 4 > 0) {
            QVERIFY(card.left() >= view.card_rect(i - 1).right() + CardDelegate::SPACING);
        }
        // Finding a card from a point must agree with card_rect, or clicks would reach another
        // card than the one drawn there.
        QCOMPARE(view.indexAt(card.center()).row(), i);
    }
    // Three rows, each counted with a gap below it, the last one included.
    QCOMPARE(view.sizeHint().height(), 3 * (height + CardDelegate::SPACING));
}

// One real card: over the card under the pointer, else over the one the keyboard is on, and
// its buttons act on the card's video.
void TestCardList::real_card_over_the_hovered_then_the_focused_card()
{
    FixedAnswers answers;
    CardListModel model(answers);
    // The keyboard starts in a field beside the page.
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* view_widget = new CardListView(&model, &window);
    CardListView& view = *view_widget;
    view.set_columns(4);
    const QList<VideoRow> rows = numbered(8);
    // The rows go in before the geometry is set, since the view's height hint is used for both the
    // view and the window.
    model.set_rows(rows);
    field->setGeometry(0, 0, 200, 30);
    view.setGeometry(0, 40, 1400, view.sizeHint().height());
    window.resize(1400, 40 + view.sizeHint().height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    QCoreApplication::processEvents();
    // Neither pointer nor keyboard is on a card yet, so there is no real card.
    QVERIFY(!view.live_card());

    // Card 5 is the second card of the second row, so a mix-up of row and column would show.
    QTest::mouseMove(view.viewport(), view.card_rect(5).center());
    VideoCard* live = view.live_card();
    QVERIFY(live);
    QCOMPARE(live->video_id(), rows.at(5).id());
    // The real card must cover the painted one exactly, or the card would jump as the pointer
    // reaches it.
    QCOMPARE(live->geometry(), view.card_rect(5));
    // Counts the children to prove that a single card widget serves the page, however many rows
    // there are.
    QCOMPARE(view.viewport()->findChildren<VideoCard*>().size(), 1);
    // The real card appears under a pointer that is already there, so its enter event is sent by
    // hand. The card answers by taking the object name checked next.
    send_enter(live, QPoint(10, 10));
    QCOMPARE(live->objectName(), QStringLiteral("CardSelected"));

    // Its buttons are the card's: the one shared set acts on the hovered video.
    QSignalSpy favourite(&view, &CardListView::favorite_requested);
    QSignalSpy play(&view, &CardListView::play_requested);
    // The buttons are found by their text, so a changed label would leave the spies empty and fail
    // the checks below.
    for (QPushButton* button : live->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("♥")) {
            button->click();
        }
        if (button->text() == QStringLiteral("Lire")) {
            button->click();
        }
    }
    // value() gives an invalid variant when no signal came, which reads as 0 and fails the
    // comparison without indexing past the end.
    QCOMPARE(favourite.value(0).value(0).toLongLong(), rows.at(5).id());
    QCOMPARE(play.value(0).value(0).toLongLong(), rows.at(5).id());

    // Onto a gap: no card is hovered; with the keyboard on card 2, the real card goes there.
    QTest::mouseMove(view.viewport(), view.card_rect(0).topRight() + QPoint(CardDelegate::SPACING / 2, 10));
    // The pointer has left and the keyboard is still in the field, so neither keeps the real card
    // alive.
    QVERIFY(!view.live_card());
    view.setFocus();
    view.setCurrentIndex(model.index(2));
    // Retried, because focus may reach the view only after some events have been handled.
    QTRY_VERIFY(view.live_card());
    QCOMPARE(view.live_card()->video_id(), rows.at(2).id());
    QVERIFY(view.live_card()->property("focused").toBool());

    // A new page takes it away.
    model.set_rows(numbered(3));
    // The new page also has a card at index 2, yet the real card does not carry over to it: the
    // position belonged to the old rows.
    QVERIFY(!view.live_card());
}

void TestCardList::keys_walk_the_cards_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");

    // 4 columns, 22 cards: rows of 0-3, 4-7, ... 20-21.
    QTest::newRow("right") << 0 << int(Qt::Key_Right) << 1;
    QTest::newRow("left") << 5 << int(Qt::Key_Left) << 4;
    // Down adds one row of four: 1 + 4 = 5.
    QTest::newRow("down") << 1 << int(Qt::Key_Down) << 5;
    QTest::newRow("up") << 6 << int(Qt::Key_Up) << 2;
    QTest::newRow("home") << 13 << int(Qt::Key_Home) << 0;
    // 22 cards count from 0, so the last one is 21.
    QTest::newRow("end") << 3 << int(Qt::Key_End) << 21;
    // Two rows are in view, so a page is 2 × 4 = 8 cards.
    QTest::newRow("page down, short of the end") << 0 << int(Qt::Key_PageDown) << 8;
    // The same eight cards upwards: 17 - 8 = 9.
    QTest::newRow("page up") << 17 << int(Qt::Key_PageUp) << 9;
    // 20 + 8 would be 28, past the end, so the move stops at the last card.
    QTest::newRow("page down at the end") << 20 << int(Qt::Key_PageDown) << 21;
}

void TestCardList::keys_walk_the_cards()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);

    FixedAnswers answers;
    CardListModel model(answers);
    // The page in a scrolling area two card rows high: a page is what is in view.
    QScrollArea area;
    auto* view = new CardListView(&model);
    view->set_columns(4);
    model.set_rows(numbered(22));
    // Lets the area set the view's width, as the page has it; the view has no scrolling of its own
    // to rely on here.
    area.setWidgetResizable(true);
    // The area takes ownership of the view, which is why the view is created with new and not
    // deleted here.
    area.setWidget(view);
    // Room for two rows and their gaps, plus 10 pixels that are too few for a third row to count
    // as in view.
    area.resize(1400, 2 * (CardDelegate::card_height(false) + CardDelegate::SPACING) + 10);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    view->setFocus();
    view->setCurrentIndex(model.index(from));
    QTest::keyClick(view, Qt::Key(key));
    QCOMPARE(view->currentIndex().row(), to);
    // The card reached is in view.
    QCoreApplication::processEvents();
    // The area's viewport expressed in the view's own coordinates, so that it can be compared with
    // card_rect.
    const QRect seen(view->mapFrom(area.viewport(), QPoint(0, 0)), area.viewport()->size());
    // The whole card must be visible, not just a part of it.
    QVERIFY(seen.contains(view->card_rect(to)));
}

void TestCardList::enter_plays_space_selects()
{
    FixedAnswers answers;
    CardListModel model(answers);
    CardListView view(&model);
    const QList<VideoRow> rows = numbered(6);
    model.set_rows(rows);
    view.resize(1400, view.sizeHint().height());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy play(&view, &CardListView::play_requested);
    QSignalSpy select(&view, &CardListView::select_requested);
    view.setFocus();
    view.setCurrentIndex(model.index(3));
    QTest::keyClick(&view, Qt::Key_Space);
    // Checked before Return is pressed, so the count belongs to the space key alone.
    QCOMPARE(select.size(), 1);
    QCOMPARE(select.at(0).at(0).toLongLong(), rows.at(3).id());
    QTest::keyClick(&view, Qt::Key_Return);
    // Exactly one request: a second would start the same video twice.
    QCOMPARE(play.size(), 1);
    QCOMPARE(play.at(0).at(0).toLongLong(), rows.at(3).id());
    // A press on a card selects it; a double-click plays it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.card_rect(4).center());
    // The spy still holds the request from the space key, so the latest one is read.
    QCOMPARE(select.last().at(0).toLongLong(), rows.at(4).id());
    // The click also moves the keyboard's position, so the arrow keys go on from the card clicked.
    QCOMPARE(view.currentIndex().row(), 4);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.card_rect(1).center());
    // Again the latest request, as the Return key has already left one in the spy.
    QCOMPARE(play.last().at(0).toLongLong(), rows.at(1).id());
}

void TestCardList::accessible_cards_data()
{
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QString>("spoken");

    // The order is title, year, kind, length, then marks. 7024 seconds are spoken as 1 h 57; the 4
    // seconds left over are dropped.
    QTest::newRow("favourite film") << QVariantMap{{"title", "Alien"},
                                                   {"year", 1979},
                                                   {"media_type", "Film"},
                                                   {"duration", 7024.0},
                                                   {"favorite", 1}}
                                    << "Alien, 1979, film, 1 h 57, favori";
    // 2700 / 60 = 45 minutes. Without a full hour the hours are not mentioned, and the missing
    // year leaves no gap.
    QTest::newRow("watched episode, under an hour")
        << QVariantMap{{"title", "Dark"}, {"media_type", "Série"}, {"duration", 2700.0}, {"watched", 1}}
        << "Dark, série, 45 min, vu";
    // Under a minute the length is given in seconds.
    QTest::newRow("protected short") << QVariantMap{{"title", "Court"}, {"duration", 12.0}, {"protected", 1}}
                                     << "Court, short, 12 s, protégé";
    // Facts that are not known are skipped, leaving the title and the general word for a video.
    QTest::newRow("nothing known") << QVariantMap{{"title", "Sans rien"}} << "Sans rien, vidéo";
    // 7200 seconds leave no minutes over, so it is "2 h" and not "2 h 00".
    QTest::newRow("exactly two hours")
        << QVariantMap{{"title", "Long"}, {"duration", 7200.0}} << "Long, vidéo, 2 h";
}

// What a screen reader is told of a card: its name, and its details as the description.
void TestCardList::accessible_cards()
{
    QFETCH(QVariantMap, columns);
    QFETCH(QString, spoken);

    FixedAnswers answers;
    CardListModel model(answers);
    CardListView view(&model);
    const VideoRow row = insert_row(columns);
    // Another card stands first, so the row under test cannot be found just by being the first
    // child.
    model.set_rows({insert_row({{"title", "Avant"}}), row});
    view.resize(1400, view.sizeHint().height());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Vidéos"));
    QAccessibleInterface* card = nullptr;
    // Children are searched by the name they speak and not by position, so the test does not
    // depend on how the view numbers them. A child may be null and is then passed over.
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* child = list->child(i);
        if (child && child->text(QAccessible::Name) == spoken) {
            card = child;
        }
    }
    QVERIFY2(card, qPrintable(spoken));
    // Name and description differ on purpose in what they hold: the description is the same text
    // as the card widget's details.
    QCOMPARE(card->text(QAccessible::Description), VideoCard::details_text(row));
}

void TestCardList::line_matches_the_card_widgets_data()
{
    QTest::addColumn<int>("selected"); // -1: none
    QTest::addColumn<int>("keyboard"); // the card the keyboard is on, -1: none
    QTest::newRow("at rest") << -1 << -1;
    QTest::newRow("second card selected") << 1 << -1;
    QTest::newRow("keyboard on the third card") << -1 << 2;
}

// A single line of cards, as a home row shows it, is the row of card widgets it replaces: each
// card at its place with the gap between, its shadow kept within the band of the cards.
void TestCardList::line_matches_the_card_widgets()
{
    QFETCH(int, selected);
    QFETCH(int, keyboard);
    constexpr int kWidth = 280;
    constexpr int kGap = 14;
    const QList<VideoRow> rows = numbered(3);
    FixedAnswers answers;
    const int height = CardDelegate::card_height(false);
    // Three cards take 3 × 280 + 2 × 14 = 868 pixels, so all fit into 1000 and no scrolling shifts
    // the image. The 20 extra pixels below let a shadow that leaves the band show up in the
    // comparison.
    const QSize view_size(1000, height + 20);

    // The row as card widgets: a strip of cards in a band as tall as a card.
    QWidget widgets;
    widgets.setAttribute(Qt::WA_StyledBackground);
    widgets.setObjectName(QStringLiteral("Host"));
    widgets.setStyleSheet(QStringLiteral("QWidget#Host { background:#0f0f10; }"));
    widgets.resize(view_size + QSize(2 * kMargin, 2 * kMargin));
    auto* band = new QWidget(&widgets);
    // Children are clipped to their parent, so a band exactly as tall as a card cuts off the
    // shadow above and below it.
    band->setGeometry(kMargin, kMargin, 3 * kWidth + 2 * kGap, height);
    QList<VideoCard*> cards;
    for (int i = 0; i < rows.size(); ++i) {
        auto* card = new VideoCard(rows.at(i), answers, band);
        card->setMinimumWidth(0);
        card->setGeometry(i * (kWidth + kGap), 0, kWidth, height);
        card->set_selected(i == selected);
        // Selection and keyboard are set on the widgets by hand; the view further down must reach
        // the same look through its model and its focus.
        card->set_focused(i == keyboard);
        cards << card;
    }
    widgets.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widgets));

    // The same row as a line of the model's cards.
    CardListModel model(answers);
    model.set_rows(rows);
    QWidget host;
    host.setAttribute(Qt::WA_StyledBackground);
    host.setObjectName(QStringLiteral("Host"));
    host.setStyleSheet(QStringLiteral("QWidget#Host { background:#0f0f10; }"));
    // The same size as the widget strip's host, so that both grabs cover the same pixels.
    host.resize(widgets.size());
    if (selected >= 0) {
        model.set_selected_id(rows.at(selected).id());
    }
    auto* line = new CardListView(&model, &host);
    // The name the application's style sheet knows a home row by, so the line is drawn with that
    // styling.
    line->setObjectName(QStringLiteral("DashboardRowStrip"));
    // Fixes card width and gap, where the page with columns works out the width from its own.
    line->set_single_line(kWidth, kGap);
    line->setGeometry(QRect(QPoint(kMargin, kMargin), view_size));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    if (keyboard >= 0) {
        line->setFocus();
        line->setCurrentIndex(model.index(keyboard));
        // The keyboard's look is drawn by the real card, so the grab must wait until it is there.
        QTRY_VERIFY(line->live_card());
    } else {
        // The window's one field would have the keyboard.
        line->clearFocus();
        QTRY_VERIFY(!line->live_card());
    }
    for (int i = 0; i < rows.size(); ++i) {
        // A step is 280 + 14 = 294 pixels, so the cards start at 0, 294 and 588, the same places
        // as the widgets above.
        QCOMPARE(line->card_rect(i), QRect(i * (kWidth + kGap), 0, kWidth, height));
    }

    QImage expected;
    QImage actual;
    // Both images are taken anew at each try, and the try counts once no card widget has a picture
    // pending. The images left behind are therefore the pair from that last try.
    QTRY_VERIFY([&] {
        expected = widgets.grab().toImage().convertToFormat(QImage::Format_RGB32);
        actual = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
        return std::none_of(cards.cbegin(), cards.cend(),
                            [](const VideoCard* card) { return card->picture_pending(); });
    }());
    const int difference = test::largest_channel_difference(expected, actual, false);
    // The same tolerance as for single cards, and again the two images are kept when it is
    // exceeded.
    if (difference > 2) {
        expected.save(QDir::temp().filePath(QStringLiteral("line_expected.png")));
        actual.save(QDir::temp().filePath(QStringLiteral("line_actual.png")));
    }
    QVERIFY2(difference <= 2, qPrintable(QString::number(difference)));
}

void TestCardList::keys_walk_a_line_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");   // the card the keyboard is on afterwards
    QTest::addColumn<int>("left"); // 0: the line kept the keys; -1/1: left upwards/downwards
    QTest::addColumn<bool>("by_page");

    QTest::newRow("right") << 0 << int(Qt::Key_Right) << 1 << 0 << false;
    QTest::newRow("left") << 5 << int(Qt::Key_Left) << 4 << 0 << false;
    // From card 7 the line has to scroll all the way back, not just move the current index.
    QTest::newRow("home") << 7 << int(Qt::Key_Home) << 0 << 0 << false;
    // Twelve cards, so the last is 11, far outside the first 1000 pixels.
    QTest::newRow("end") << 1 << int(Qt::Key_End) << 11 << 0 << false;
    // There is no row above within a line, so the current card stays at 3 and the line reports
    // that it was left upwards.
    QTest::newRow("up leaves") << 3 << int(Qt::Key_Up) << 3 << -1 << false;
    QTest::newRow("down leaves") << 3 << int(Qt::Key_Down) << 3 << 1 << false;
    // Same direction as the down key; the flag is what lets the owner tell a page from a single
    // step.
    QTest::newRow("page down leaves by a page") << 3 << int(Qt::Key_PageDown) << 3 << 1 << true;
    QTest::newRow("page up leaves by a page") << 3 << int(Qt::Key_PageUp) << 3 << -1 << true;
}

// A line scrolls along itself to the card the keyboard reaches; up and down are its owner's.
void TestCardList::keys_walk_a_line()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    QFETCH(int, left);
    QFETCH(bool, by_page);

    FixedAnswers answers;
    CardListModel model(answers);
    CardListView line(&model);
    // Styled as a home row.
    line.setObjectName(QStringLiteral("DashboardRowStrip"));
    // At 294 pixels a step, 1000 pixels hold three whole cards; the fourth would end at 3 × 294 +
    // 280 = 1162. Walking further must scroll.
    line.set_single_line(280, 14);
    model.set_rows(numbered(12));
    line.resize(1000, line.sizeHint().height());
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    QSignalSpy leaving(&line, &CardListView::line_left);
    line.setFocus();
    line.setCurrentIndex(model.index(from));
    // Measured before the key is pressed, since scrolling would move the card. Screen coordinates
    // keep their meaning for widgets outside the line.
    const int across = line.viewport()->mapToGlobal(line.card_rect(from).center()).x();
    QTest::keyClick(&line, Qt::Key(key));
    QCOMPARE(line.currentIndex().row(), to);
    QCoreApplication::processEvents();
    // The card reached must be wholly inside the viewport. The message gives its rectangle and the
    // viewport's size, as the bare condition would not say by how much it missed.
    QVERIFY2(line.viewport()->rect().contains(line.card_rect(to)),
             qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                            .arg(line.card_rect(to).x())
                            .arg(line.card_rect(to).y())
                            .arg(line.card_rect(to).width())
                            .arg(line.card_rect(to).height())
                            .arg(line.viewport()->width())
                            .arg(line.viewport()->height())));
    // No signal while the line handles the key itself, and exactly one when it passes the keyboard
    // on.
    QCOMPARE(leaving.size(), left == 0 ? 0 : 1);
    if (left != 0) {
        // The signal carries the direction, whether a whole page was asked for, and the screen x
        // of the card left, so the owner can choose a card at the same place in another row.
        QCOMPARE(leaving.at(0).at(0).toInt(), left);
        QCOMPARE(leaving.at(0).at(1).toBool(), by_page);
        QCOMPARE(leaving.at(0).at(2).toInt(), across);
    }
}

// Real widgets are shown here, so a full QApplication is needed.
QTEST_MAIN(TestCardList)
#include "tst_card_list.moc"
