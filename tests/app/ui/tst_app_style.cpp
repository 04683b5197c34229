// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

#include <memory>

#include "app/ui/app_style.h"
#include "app/ui/style_names.h"

using namespace orvela;

namespace {

// A scroll bar whose style option the test can read.
class ProbeScrollBar : public QScrollBar {
public:
    using QScrollBar::initStyleOption;
    using QScrollBar::QScrollBar;
};

// A dark window (QMainWindow takes the page colour #0f0f10) with one widget placed on it.
struct Stage {
    QMainWindow window;
    // Not owned through this pointer: once it is placed in the window, the window deletes it.
    // Tests pass a new widget and never delete it.
    QWidget* widget = nullptr;

    // The sizes leave a margin of 20 px on each side: 20 + 160 + 20 = 200 wide and 20 + 44 + 20 =
    // 84 high. That margin shows the page colour and gives the pointer a place to rest.
    explicit Stage(QWidget* w) : widget(w)
    {
        auto* central = new QWidget;
        window.setCentralWidget(central);
        widget->setParent(central);
        widget->setGeometry(20, 20, 160, 44);
        window.resize(200, 84);
    }

    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // Renders the whole window and not the widget alone, so a see-through widget shows the page
    // colour behind it. The point is given in the widget's coordinates: (1, 1) is read at (21, 21)
    // in the window.
    QColor pixel(QPoint in_widget)
    {
        const QImage image = window.grab().toImage();
        return image.pixelColor(widget->mapTo(&window, in_widget));
    }

    QColor centre() { return pixel(widget->rect().center()); }
};

// Asks for blue over red over green, with blue at least 20 above green. #27223a passes with 58, 39
// and 34, a gap of 24. A grey such as #272727 fails because its channels are equal.
bool is_violet_tint(const QColor& c)
{
    return c.blue() > c.red() && c.red() > c.green() && c.blue() - c.green() >= 20;
}

} // namespace

// The style sheet is set once on the application. Most tests then put a named widget on a Stage
// and compare the colours of rendered pixels, so they check what the sheet's rules give on screen
// and not their text.
class TestAppStyle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qApp->setStyleSheet(STYLE()); }

    void named_looks_data();
    void named_looks();
    void plain_button_has_rounded_ends();
    void rename_takes_effect_only_when_repolished_data();
    void rename_takes_effect_only_when_repolished();
    void set_style_name_leaves_same_name_alone();
    void scroll_bars_have_no_arrows_data();
    void scroll_bars_have_no_arrows();
};

// An empty objectName stands for a button without a style of its own. The expected colour is the
// one at the widget's centre.
void TestAppStyle::named_looks_data()
{
    QTest::addColumn<bool>("is_button");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("plain button") << true << QString() << false << QColor("#272727");
    QTest::newRow("plain button hovered") << true << QString() << true << QColor("#343434");
    QTest::newRow("Primary") << true << "Primary" << false << QColor("#7a3cff");
    QTest::newRow("Primary hovered") << true << "Primary" << true << QColor("#9055ff");
    QTest::newRow("Gold") << true << "Gold" << false << QColor("#d7a24a");
    QTest::newRow("Gold hovered") << true << "Gold" << true << QColor("#e2b463");
    QTest::newRow("Purple") << true << "Purple" << false << QColor("#7a3cff");
    QTest::newRow("Nav is see-through") << true << "Nav" << false << QColor("#0f0f10");
    QTest::newRow("TopBar") << false << "TopBar" << false << QColor("#181818");
    QTest::newRow("SideBar") << false << "SideBar" << false << QColor("#111112");
    QTest::newRow("Hero") << false << "Hero" << false << QColor("#171717");
    QTest::newRow("Card") << false << "Card" << false << QColor("#1f1f1f");
    QTest::newRow("Card hovered") << false << "Card" << true << QColor("#272727");
    QTest::newRow("CardSelected") << false << "CardSelected" << false << QColor("#27223a");
}

void TestAppStyle::named_looks()
{
    QFETCH(bool, is_button);
    QFETCH(QString, objectName);
    QFETCH(bool, hovered);
    QFETCH(QColor, expected);

    // The cast gives both branches a common type, as a button pointer and a frame pointer don't
    // convert to each other.
    QWidget* widget = is_button ? static_cast<QWidget*>(new QPushButton) : new QFrame;
    // Named before it is shown, because the sheet's rules are matched by name when the widget is
    // polished.
    widget->setObjectName(objectName);
    Stage stage(widget);
    QVERIFY(stage.show());
    // The pointer starts beside the widget, wherever an earlier row left it.
    QTest::mouseMove(&stage.window, QPoint(2, 2));
    if (hovered) {
        QTest::mouseMove(widget, widget->rect().center());
    }

    // The hover colour comes only after the move has been handled, so the colour is polled. Names
    // are compared, which leaves out alpha and colour format.
    QTRY_COMPARE(stage.centre().name(), expected.name());
}

void TestAppStyle::plain_button_has_rounded_ends()
{
    Stage stage(new QPushButton);
    QVERIFY(stage.show());

    QCOMPARE(stage.centre().name(), QStringLiteral("#272727"));
    // With a 17 px radius the corner stays the page colour.
    QCOMPARE(stage.pixel(QPoint(1, 1)).name(), QStringLiteral("#0f0f10"));
    // This point is half-way down the 44 px height and 20 px in, beyond the 17 px curve, so it
    // must have the button's colour. The corner point above lies about 22 px from the centre of
    // its arc and so falls outside the button.
    QCOMPARE(stage.pixel(QPoint(20, 22)).name(), QStringLiteral("#272727"));
}

void TestAppStyle::rename_takes_effect_only_when_repolished_data()
{
    QTest::addColumn<bool>("repolish");
    QTest::newRow("renamed only") << false;
    QTest::newRow("renamed and re-polished") << true;
}

// Shows why set_style_name exists: Qt doesn't apply name-based rules again when only the object
// name changes. One row uses the helper and the other sets the name directly.
void TestAppStyle::rename_takes_effect_only_when_repolished()
{
    QFETCH(bool, repolish);

    auto* button = new QPushButton;
    button->setObjectName(QStringLiteral("Nav"));
    Stage stage(button);
    QVERIFY(stage.show());
    const QColor before = stage.centre();
    QCOMPARE(before.name(), QStringLiteral("#0f0f10"));

    if (repolish) {
        set_style_name(button, QStringLiteral("NavActive"));
    } else {
        button->setObjectName(QStringLiteral("NavActive"));
    }
    const QColor after = stage.centre();

    QCOMPARE(button->objectName(), QStringLiteral("NavActive"));
    // Compared with the flag, so one line checks both rows: the colour must change with the helper
    // and must stay the same without it.
    QCOMPARE(after != before, repolish);
    QCOMPARE(is_violet_tint(after), repolish);
}

void TestAppStyle::set_style_name_leaves_same_name_alone()
{
    auto* button = new QPushButton;
    button->setObjectName(QStringLiteral("Nav"));
    Stage stage(button);
    QVERIFY(stage.show());
    // A rename that bypassed the helper: calling it with the current name must not re-apply.
    button->setObjectName(QStringLiteral("NavActive"));
    // The name already matches, so the helper has to return without polishing, and the button
    // keeps the look it got as Nav.
    set_style_name(button, QStringLiteral("NavActive"));
    QCOMPARE(stage.centre().name(), QStringLiteral("#0f0f10"));

    set_style_name(nullptr, QStringLiteral("Nav")); // no widget: nothing happens
}

void TestAppStyle::scroll_bars_have_no_arrows_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::newRow("vertical") << Qt::Vertical;
    QTest::newRow("horizontal") << Qt::Horizontal;
}

// Asks the style for the space it gives each arrow, without showing the bar. An empty rectangle
// means there is none.
void TestAppStyle::scroll_bars_have_no_arrows()
{
    QFETCH(Qt::Orientation, orientation);

    ProbeScrollBar bar(orientation);
    bar.setRange(0, 100);
    bar.resize(orientation == Qt::Vertical ? QSize(12, 240) : QSize(240, 10));
    // The bar is never shown, so the style sheet has to be applied by hand before the style is
    // asked.
    bar.ensurePolished();
    QStyleOptionSlider option;
    bar.initStyleOption(&option);

    for (QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
        const QRect rect = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, &bar);
        QVERIFY2(rect.isEmpty(),
                 qPrintable(QStringLiteral("arrow of %1x%2").arg(rect.width()).arg(rect.height())));
    }
}

// Widgets need a QApplication, which this macro creates before initTestCase uses qApp.
QTEST_MAIN(TestAppStyle)
#include "tst_app_style.moc"
