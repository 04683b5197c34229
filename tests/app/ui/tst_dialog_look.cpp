// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHash>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <cmath>

#include "app/app_translations.h"
#include "app/ui/app_style.h"
#include "app/ui/dialog_service.h"

using namespace orvela;

namespace {

// Turns one sRGB channel from 0 to 255 into linear light from 0 to 1. Dark values take the
// straight part of the curve: 10 gives 0.0392 and is divided by 12.92, while 11 gives 0.0431 and
// takes the power.
double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const QColor& c)
{
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The WCAG contrast ratio. The lighter colour always goes on top, so the order of the arguments
// doesn't matter. Equal colours give 1, and black with white gives 1.05 / 0.05 = 21.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a reader sees in an area holding text: its most common colour is the background, and
// the pixel that stands out most from it is the core of a glyph (anti-aliased edges only
// stand out less).
struct Reading {
    QColor background;
    QColor text;
    // Starts at the ratio of a colour with itself. An area of one colour leaves it there and text
    // unset, so missing text fails the 4.5 checks.
    double ratio = 1.0;
};

// Counts the colours, takes the most frequent as background, then looks for the colour with the
// highest contrast to it. The second pass can't be merged into the first, because the background
// is known only when all pixels are counted.
Reading read_text_area(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    // Keeps the loops within the image. If nothing is left, no pixel is counted and the ratio
    // stays 1.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            // Alpha is forced to opaque, so pixels that differ only there count as one colour.
            ++counts[image.pixel(x, y) | 0xff000000u];
        }
    }
    Reading reading;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            reading.background = QColor::fromRgb(it.key());
        }
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrast(QColor::fromRgb(it.key()), reading.background);
        if (ratio > reading.ratio) {
            reading.ratio = ratio;
            reading.text = QColor::fromRgb(it.key());
        }
    }
    return reading;
}

// The widget's area inside its window's rendering, at the window's device pixels.
QRect area_in(QWidget* window, QWidget* widget, const QRect& rect, qreal dpr)
{
    // rect is in the widget's own coordinates, so a part of a widget can be measured as well as
    // the whole.
    const QRect in_window(widget->mapTo(window, rect.topLeft()), rect.size());
    // With a ratio of 2, an area at (10, 5) of 40 by 20 becomes one at (20, 10) of 80 by 40.
    return QRect((in_window.topLeft() * dpr), in_window.size() * dpr);
}

// The grabbed image has the window's device pixels, which is why areas go through area_in before
// they are read. The format has no alpha.
QImage render(QWidget* window)
{
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Removes the mark of the keyboard shortcut, so "&Annuler" becomes "Annuler". It works on a copy,
// because remove changes the string in place.
QString bare(const QString& button_text)
{
    return QString(button_text).remove(QLatin1Char('&'));
}

// Only visible buttons count, so the dialog must be shown first. The list is sorted because the
// order of buttons can differ between platforms, and expected lists must be in sorted order too.
QStringList button_texts(QWidget* dialog)
{
    QStringList texts;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isVisible()) {
            texts << bare(button->text());
        }
    }
    texts.sort();
    return texts;
}

// image must be a rendering of this same dialog, made after it was shown. A failed QVERIFY2 leaves
// only this helper: the test is marked as failed, but the caller goes on.
void verify_buttons_readable(QWidget* dialog, const QImage& image)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (!button->isVisible()) {
            continue;
        }
        const Reading reading =
            read_text_area(image, area_in(dialog, button, button->rect(), dialog->devicePixelRatioF()));
        QVERIFY2(reading.ratio >= 4.5,
                 qPrintable(QStringLiteral("button %1: %2 on %3, %4:1")
                                .arg(bare(button->text()), reading.text.name(), reading.background.name())
                                .arg(reading.ratio, 0, 'f', 2)));
    }
}

} // namespace

// The dialogs come from the factory functions of WidgetDialogService, the last test of the
// progress box apart, which goes through the service itself. Most tests show a dialog, render it
// and measure luminance and contrast in its pixels, so they judge the look a user gets and not the
// palette or the style sheet.
class TestDialogLook : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void message_boxes_are_dark_and_readable_data();
    void message_boxes_are_dark_and_readable();
    void password_dialog_is_dark_and_readable();
    void progress_box_is_dark_and_cancels_once();
    void folder_chooser_is_dark_readable_and_french();
    void short_messages_leave_room_for_their_title_data();
    void short_messages_leave_room_for_their_title();
};

// Runs before the other tests, which rely on both steps: the French catalogue for button texts
// such as "Annuler", and the application's look for the colours.
void TestDialogLook::initTestCase()
{
    // The French catalogue comes with the set-up script's packages.
    QVERIFY(install_qt_french_translations(*qApp));
    apply_app_look(*qApp);
}

void TestDialogLook::message_boxes_are_dark_and_readable_data()
{
    QTest::addColumn<WidgetDialogService::MessageKind>("kind");
    QTest::addColumn<QStringList>("buttons");

    QTest::newRow("information") << WidgetDialogService::MessageKind::Information << QStringList{"OK"};
    QTest::newRow("warning") << WidgetDialogService::MessageKind::Warning << QStringList{"OK"};
    QTest::newRow("critical") << WidgetDialogService::MessageKind::Critical << QStringList{"OK"};
    // In sorted order, as button_texts returns them, and not in the order of the screen.
    QTest::newRow("question") << WidgetDialogService::MessageKind::Question << QStringList{"Non", "Oui"};
}

void TestDialogLook::message_boxes_are_dark_and_readable()
{
    QFETCH(WidgetDialogService::MessageKind, kind);
    QFETCH(QStringList, buttons);

    const auto box = WidgetDialogService::make_message_box(
        nullptr, kind, QStringLiteral("Scan terminé"),
        QStringLiteral("42 vidéos ajoutées ou mises à jour depuis « Vidéos ». Les affiches suivent."));
    // Shown without exec(), so the test keeps control while the box is open.
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QCOMPARE(button_texts(box.get()), buttons);

    const QImage image = render(box.get());
    // Looked up by the name Qt gives the text label, because the box's icon is a QLabel too.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    const Reading reading =
        read_text_area(image, area_in(box.get(), label, label->rect(), box->devicePixelRatioF()));
    // The limit for a dark background. Among greys, #3f3f3f just passes at about 0.0497 and
    // #404040 fails at about 0.0513.
    QVERIFY2(luminance(reading.background) < 0.05, qPrintable(reading.background.name()));
    QVERIFY2(reading.ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2, %3:1")
                                                  .arg(reading.text.name(), reading.background.name())
                                                  .arg(reading.ratio, 0, 'f', 2)));
    verify_buttons_readable(box.get(), image);
}

void TestDialogLook::password_dialog_is_dark_and_readable()
{
    const auto dialog = WidgetDialogService::make_password_dialog(nullptr, QStringLiteral("Protégé"),
                                                                  QStringLiteral("Mot de passe :"));
    // Gives the field some dots to measure. An empty field would have nothing to read.
    dialog->setTextValue(QStringLiteral("secret"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(button_texts(dialog.get()), (QStringList{"Annuler", "OK"}));

    const QImage image = render(dialog.get());
    auto* label = dialog->findChild<QLabel*>();
    QVERIFY(label);
    const Reading label_reading =
        read_text_area(image, area_in(dialog.get(), label, label->rect(), dialog->devicePixelRatioF()));
    QVERIFY2(luminance(label_reading.background) < 0.05, qPrintable(label_reading.background.name()));
    QVERIFY2(label_reading.ratio >= 4.5, qPrintable(QString::number(label_reading.ratio)));

    // The hidden password's dots on the field.
    auto* field = dialog->findChild<QLineEdit*>();
    QVERIFY(field);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    // The area is cut by 12 px at the sides and 4 px at top and bottom, so that the field's border
    // isn't taken for its text.
    const Reading field_reading =
        read_text_area(image, area_in(dialog.get(), field, field->rect().adjusted(12, 4, -12, -4),
                                      dialog->devicePixelRatioF()));
    QVERIFY2(field_reading.ratio >= 4.5, qPrintable(QString::number(field_reading.ratio)));
    verify_buttons_readable(dialog.get(), image);
}

// The first half measures a dialog made by the factory. The second goes through the service, which
// hands out only a ProgressBox, to check the progress value, the cancel call and the removal of
// the dialog.
void TestDialogLook::progress_box_is_dark_and_cancels_once()
{
    const auto dialog = WidgetDialogService::make_progress_dialog(nullptr, QStringLiteral("Modèle vocal"),
                                                                  QStringLiteral("Téléchargement..."));
    // It blocks nothing: the window goes on while the task runs.
    QCOMPARE(dialog->windowModality(), Qt::NonModal);
    dialog->setRange(0, 1000);
    dialog->setValue(400);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(button_texts(dialog.get()), QStringList{"Annuler"});
    const QImage image = render(dialog.get());
    auto* label = dialog->findChild<QLabel*>();
    QVERIFY(label);
    const Reading reading =
        read_text_area(image, area_in(dialog.get(), label, label->rect(), dialog->devicePixelRatioF()));
    QVERIFY2(luminance(reading.background) < 0.05, qPrintable(reading.background.name()));
    QVERIFY2(reading.ratio >= 4.5, qPrintable(QString::number(reading.ratio)));
    verify_buttons_readable(dialog.get(), image);

    // Through the service: "Annuler" calls back once, and the handle may go from inside it.
    WidgetDialogService service;
    int cancels = 0;
    // Declared before the callback that captures it by reference. The callback destroys the box
    // while the click is still being handled, so the service's code must not use the box after
    // calling it.
    std::unique_ptr<ProgressBox> box;
    box = service.progress(nullptr, QStringLiteral("Modèle vocal"), QStringLiteral("Téléchargement..."), [&] {
        ++cancels;
        box.reset();
    });
    box->set_progress(250, 1000);
    QProgressDialog* shown = nullptr;
    // The service doesn't return its widget, so the dialog is looked for among the top-level
    // windows. The first dialog is still open and has to be left out.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<QProgressDialog*>(widget);
            candidate && candidate != dialog.get()) {
            shown = candidate;
        }
    }
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QCOMPARE(shown->findChild<QProgressBar*>()->value(), 250);
    QPushButton* cancel = shown->findChild<QPushButton*>();
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // mouseClick delivers the press and the release before it returns, so the count can be checked
    // without waiting.
    QCOMPARE(cancels, 1);
    QVERIFY(!box);
    // The click comes from the dialog's own button, so the dialog can go only after that click has
    // been handled. QTRY_VERIFY runs the event loop until the deletion has set this pointer to
    // null.
    QPointer<QProgressDialog> gone(shown);
    QTRY_VERIFY(gone.isNull());
}

// Opens the chooser on a temporary folder with two known subfolders, then measures the text of
// both rows as well as the buttons. The folder is removed when root goes out of scope.
void TestDialogLook::folder_chooser_is_dark_readable_and_french()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Films de vacances en famille")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Séries à rattraper cet hiver")));

    const auto dialog = WidgetDialogService::make_folder_dialog(
        nullptr, QStringLiteral("Choisir un dossier vidéo"), root.path());
    // These three checks look at the dialog as the service makes it, with the desktop's own
    // chooser allowed. They must come before the option is changed below.
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
    QVERIFY(!dialog->testOption(QFileDialog::DontUseNativeDialog));
    // Qt's own chooser, the one met wherever the desktop offers none; it is what can be read here.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->resize(760, 480);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QStringList texts;
    for (QAbstractButton* button : buttons->buttons()) {
        texts << bare(button->text());
    }
    texts.sort();
    QCOMPARE(texts, (QStringList{"Annuler", "Choisir"}));

    // The chooser holds several views. This is the name Qt gives the detailed one, which has the
    // type column read below.
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(view);
    // Qt's file system model reads folders in the background, so the rows appear some time after
    // the window does.
    QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
    // Lets the view lay out the new rows before their rectangles are asked for and the image is
    // taken.
    QCoreApplication::processEvents();

    const QImage image = render(dialog.get());
    const qreal dpr = dialog->devicePixelRatioF();
    for (int row = 0; row < 2; ++row) {
        // Names right of their icons, then the type column ("Dossier").
        const QModelIndex name = view->model()->index(row, 0, view->rootIndex());
        const QModelIndex type = view->model()->index(row, 2, view->rootIndex());
        // Cuts off the icon and 24 px more, so that an icon's colours aren't taken for text. With
        // icons 16 px wide, the area starts 40 px further right.
        const QRect name_rect = view->visualRect(name).adjusted(view->iconSize().width() + 24, 0, 0, 0);
        for (const QRect& rect : {name_rect, view->visualRect(type)}) {
            // An empty rectangle would mean the cell isn't visible, and there would be nothing to
            // measure.
            QVERIFY(!rect.isEmpty());
            // visualRect gives viewport coordinates, so the viewport is passed here and not the
            // view, whose origin also takes in the header and the frame.
            const Reading reading = read_text_area(image, area_in(dialog.get(), view->viewport(), rect, dpr));
            QVERIFY2(luminance(reading.background) < 0.05, qPrintable(reading.background.name()));
            QVERIFY2(reading.ratio >= 4.5, qPrintable(QStringLiteral("row %1: %2 on %3, %4:1")
                                                          .arg(row)
                                                          .arg(reading.text.name(), reading.background.name())
                                                          .arg(reading.ratio, 0, 'f', 2)));
        }
    }
    verify_buttons_readable(dialog.get(), image);
}

void TestDialogLook::short_messages_leave_room_for_their_title_data()
{
    QTest::addColumn<bool>("password");
    QTest::addColumn<QString>("title");
    QTest::newRow("diagnosis") << false << "Diagnostic bibliothèque";
    QTest::newRow("password") << true << "Déverrouiller l'espace protégé";
}

// The window manager draws the title bar, so its real width can't be measured here. The test
// estimates it from the dialog's own font in bold and compares that with the dialog's width.
void TestDialogLook::short_messages_leave_room_for_their_title()
{
    QFETCH(bool, password);
    QFETCH(QString, title);
    std::unique_ptr<QDialog> dialog;
    if (password) {
        dialog = WidgetDialogService::make_password_dialog(nullptr, title, QStringLiteral("Mot de passe :"));
    } else {
        // The text is kept short on purpose, so the message can't be what makes the box wide
        // enough.
        dialog = WidgetDialogService::make_message_box(nullptr, WidgetDialogService::MessageKind::Information,
                                                       title, QStringLiteral("Tout va bien."));
    }
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QFont bold = dialog->font();
    bold.setBold(true);
    // The title, and beside it the window manager's icon and three buttons.
    const int needed = QFontMetrics(bold).horizontalAdvance(title) + 3 * 24 + 24;
    // The fixed part is 3 * 24 + 24 = 96 px, so a title 200 px wide in bold needs a dialog of at
    // least 296 px.
    QVERIFY2(dialog->width() >= needed,
             qPrintable(QStringLiteral("%1 px wide, the title needs %2").arg(dialog->width()).arg(needed)));
}

QTEST_MAIN(TestDialogLook)
#include "tst_dialog_look.moc"
