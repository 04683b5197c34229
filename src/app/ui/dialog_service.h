// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QFileDialog;
class QProgressDialog;
class QInputDialog;
class QMessageBox;
class QWidget;

namespace orvela {

// A long task's box, shown beside the window without blocking it, with an "Annuler" button.
// It closes when the handle is destroyed (also from inside its own cancel callback).
class ProgressBox {
public:
    virtual ~ProgressBox() = default;
    // total <= 0: the bar moves on its own, the amount being unknown.
    virtual void set_progress(qint64 done, qint64 total) = 0;
    virtual void set_text(const QString& text) = 0;
};

// Every question the program asks its user goes through here, so tests can answer
// without a modal dialog ever blocking them.
class DialogService {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~DialogService() = default;

    // Folder chooser; the empty text when the user cancels.
    virtual QString choose_folder(QWidget* parent, const QString& title,
                                  const QString& start = QString()) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual Answer question(QWidget* parent, const QString& title, const QString& text) = 0;
    // Password entry (echo hidden). ok is false when the user cancels.
    virtual QString password(QWidget* parent, const QString& title, const QString& label, bool* ok) = 0;
    // Shows a progress box and returns at once; on_cancel runs when the user presses "Annuler"
    // or closes the box, at most once.
    virtual std::unique_ptr<ProgressBox> progress(QWidget* parent, const QString& title, const QString& text,
                                                  std::function<void()> on_cancel) = 0;

    // The instance the program uses; tests install their own with set_instance().
    static DialogService& instance();
    static void set_instance(DialogService* service);
};

// The real dialogs: QFileDialog, QMessageBox and QInputDialog. The builders make each dialog
// exactly as the service shows it, so tests can look at one without running it modally.
class WidgetDialogService : public DialogService {
public:
    enum class MessageKind { Information, Warning, Critical, Question };

    static std::unique_ptr<QMessageBox> make_message_box(QWidget* parent, MessageKind kind,
                                                         const QString& title, const QString& text);
    // The desktop's own chooser is used when the platform offers one; Qt's otherwise.
    static std::unique_ptr<QFileDialog> make_folder_dialog(QWidget* parent, const QString& title,
                                                           const QString& start);
    static std::unique_ptr<QInputDialog> make_password_dialog(QWidget* parent, const QString& title,
                                                              const QString& label);
    static std::unique_ptr<QProgressDialog> make_progress_dialog(QWidget* parent, const QString& title,
                                                                 const QString& text);

    QString choose_folder(QWidget* parent, const QString& title, const QString& start) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    Answer question(QWidget* parent, const QString& title, const QString& text) override;
    QString password(QWidget* parent, const QString& title, const QString& label, bool* ok) override;
    std::unique_ptr<ProgressBox> progress(QWidget* parent, const QString& title, const QString& text,
                                          std::function<void()> on_cancel) override;
};

} // namespace orvela
