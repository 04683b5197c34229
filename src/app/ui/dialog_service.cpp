// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/dialog_service.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

namespace orvela {

namespace {

// Turns each question or message for the user into a dialog and hands back a plain value. Callers
// reach it through DialogService::instance(), which gives the service held in g_service or, when
// that is null, one built-in object. The modal methods build their dialog with a static maker,
// block in exec() and translate its result. The progress box takes another path: it is shown
// without blocking, lives as long as the handle given to the caller, and reports a cancel through
// a callback.
DialogService* g_service = nullptr;

// Room the window manager takes on the title bar beside the title: the icon, the buttons and
// their margins.
constexpr int kTitleBarChrome = 160;
// A title longer than this may be cut rather than make a box of a short message very wide.
constexpr int kWidestTitledDialog = 720;

// Wide enough for the whole title on the title bar, where it is usually drawn bold; a box
// sized to a short message otherwise shows "Diagnost…othèque".
int title_fitting_width(const QWidget* dialog, const QString& title)
{
    // Measured in the dialog's own font. A title 300 pixels wide asks for 300 + 160 = 460; one of
    // 600 would ask for 760 and is held at 720.
    QFont font = dialog->font();
    font.setBold(true);
    return qMin(QFontMetrics(font).horizontalAdvance(title) + kTitleBarChrome, kWidestTitledDialog);
}

} // namespace

DialogService& DialogService::instance()
{
    // The choice is made at each call, so a reference kept by a caller goes on naming the old
    // service after set_instance().
    static WidgetDialogService real;
    return g_service ? *g_service : real;
}

void DialogService::set_instance(DialogService* service)
{
    // Only the pointer is kept: the caller still owns the service and must set another one, or
    // null for the built-in one, before destroying it.
    g_service = service;
}

std::unique_ptr<QMessageBox> WidgetDialogService::make_message_box(QWidget* parent, MessageKind kind,
                                                                   const QString& title, const QString& text)
{
    // These starting values are the ones for Information, so its case has nothing to change.
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case MessageKind::Information:
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case MessageKind::Critical:
        icon = QMessageBox::Critical;
        break;
    case MessageKind::Question:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    }
    auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, parent);
    if (kind == MessageKind::Question) {
        // Pressing Enter answers Yes.
        box->setDefaultButton(QMessageBox::Yes);
    }
    // A message box sets its own fixed size from its layout: the width goes in as a spacer.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        // The spacer has no height and sits in a new row under the last one, across all columns,
        // so it widens the box without moving its contents. The grid takes ownership of it.
        grid->addItem(new QSpacerItem(title_fitting_width(box.get(), title), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

std::unique_ptr<QFileDialog> WidgetDialogService::make_folder_dialog(QWidget* parent, const QString& title,
                                                                     const QString& start)
{
    auto dialog = std::make_unique<QFileDialog>(parent, title, start);
    dialog->setFileMode(QFileDialog::Directory);
    // Has an effect only in the Directory mode set just before.
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    return dialog;
}

std::unique_ptr<QInputDialog> WidgetDialogService::make_password_dialog(QWidget* parent, const QString& title,
                                                                        const QString& label)
{
    auto dialog = std::make_unique<QInputDialog>(parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextEchoMode(QLineEdit::Password);
    // The dialog's layout sets its size from its contents: the width goes to the field.
    if (auto* field = dialog->findChild<QLineEdit*>()) {
        // Without a layout at this point, 12 pixels on each side are assumed.
        const QMargins margins =
            dialog->layout() ? dialog->layout()->contentsMargins() : QMargins(12, 0, 12, 0);
        // The layout adds its margins around the field, so they come off first: a title needing
        // 460 with margins of 12 and 12 gives a field of at least 436.
        field->setMinimumWidth(title_fitting_width(dialog.get(), title) - margins.left() - margins.right());
    }
    return dialog;
}

QString WidgetDialogService::choose_folder(QWidget* parent, const QString& title, const QString& start)
{
    const auto dialog = make_folder_dialog(parent, title, start);
    // Accepting with nothing selected counts as a cancel, which keeps constFirst() below from
    // being called on an empty list.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog->selectedFiles().constFirst();
}

void WidgetDialogService::information(QWidget* parent, const QString& title, const QString& text)
{
    make_message_box(parent, MessageKind::Information, title, text)->exec();
}

void WidgetDialogService::warning(QWidget* parent, const QString& title, const QString& text)
{
    make_message_box(parent, MessageKind::Warning, title, text)->exec();
}

void WidgetDialogService::critical(QWidget* parent, const QString& title, const QString& text)
{
    make_message_box(parent, MessageKind::Critical, title, text)->exec();
}

DialogService::Answer WidgetDialogService::question(QWidget* parent, const QString& title,
                                                    const QString& text)
{
    // Whatever closes the box other than the Yes button counts as No; Answer::Cancel is not
    // returned here.
    return make_message_box(parent, MessageKind::Question, title, text)->exec() == QMessageBox::Yes
               ? Answer::Yes
               : Answer::No;
}

QString WidgetDialogService::password(QWidget* parent, const QString& title, const QString& label, bool* ok)
{
    const auto dialog = make_password_dialog(parent, title, label);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // A caller may pass null, but then an empty password that was accepted looks the same as a
    // cancel.
    if (ok) {
        *ok = accepted;
    }
    return accepted ? dialog->textValue() : QString();
}

std::unique_ptr<QProgressDialog>
WidgetDialogService::make_progress_dialog(QWidget* parent, const QString& title, const QString& text)
{
    // The range 0 to 0 makes the bar move on its own until set_progress() receives a known total.
    auto dialog = std::make_unique<QProgressDialog>(text, QStringLiteral("Annuler"), 0, 0, parent);
    dialog->setWindowTitle(title);
    // The window goes on while the task runs: the box blocks nothing.
    dialog->setWindowModality(Qt::NonModal);
    // Reaching the maximum must neither hide nor reset the box: the task may still be finishing,
    // and the handle decides when it goes.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setMinimumWidth(title_fitting_width(dialog.get(), title));
    return dialog;
}

namespace {

// Ties the dialog's life to the handle's. The parent window may delete the dialog first; m_dialog
// then becomes null and the methods do nothing.
class WidgetProgressBox : public ProgressBox {
public:
    WidgetProgressBox(std::unique_ptr<QProgressDialog> dialog, std::function<void()> on_cancel)
        : m_dialog(dialog.release())
    {
        // The lambda holds a bare pointer to this handle, so the destructor has to disconnect it
        // before the handle is gone.
        QObject::connect(m_dialog, &QProgressDialog::canceled, m_dialog,
                         [this, on_cancel = std::move(on_cancel)] {
                             // The flag is set before the callback runs, so a second cancel
                             // signal, even one raised inside the callback, is ignored. Nothing
                             // may use the handle after on_cancel(), which may have destroyed it.
                             if (!std::exchange(m_cancelled, true) && on_cancel) {
                                 on_cancel();
                             }
                         });
        m_dialog->show();
    }
    ~WidgetProgressBox() override
    {
        if (m_dialog) {
            // The cancel callback may be what destroys this handle: the dialog goes once its
            // signal has returned.
            m_dialog->disconnect();
            // Takes the box off the screen at once, as deleteLater() waits for the event loop.
            m_dialog->hide();
            m_dialog->deleteLater();
        }
    }
    void set_progress(qint64 done, qint64 total) override
    {
        if (!m_dialog) {
            return;
        }
        if (total <= 0) {
            m_dialog->setRange(0, 0);
            return;
        }
        // The bar counts in int, so the 64-bit amounts are scaled to thousandths: 350 of 1400
        // gives 250. A done above total stays at 1000, a negative one at 0.
        m_dialog->setRange(0, 1000);
        m_dialog->setValue(int(qBound(qint64(0), done * 1000 / total, qint64(1000))));
    }
    void set_text(const QString& text) override
    {
        if (m_dialog) {
            m_dialog->setLabelText(text);
        }
    }

private:
    QPointer<QProgressDialog> m_dialog;
    bool m_cancelled = false;
};

} // namespace

std::unique_ptr<ProgressBox> WidgetDialogService::progress(QWidget* parent, const QString& title,
                                                           const QString& text,
                                                           std::function<void()> on_cancel)
{
    // The constructor shows the dialog, so the box is already visible on return; a caller that
    // drops the handle closes it at once.
    return std::make_unique<WidgetProgressBox>(make_progress_dialog(parent, title, text),
                                               std::move(on_cancel));
}

} // namespace orvela
