#pragma once

#include <QString>

class QWidget;

namespace orvela {

// Every question the program asks its user goes through here, so tests can answer
// without a modal dialog ever blocking them.
class DialogService {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~DialogService() = default;

    // Folder chooser; the empty text when the user cancels.
    virtual QString choose_folder(QWidget* parent, const QString& title, const QString& start = QString()) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual Answer question(QWidget* parent, const QString& title, const QString& text) = 0;
    // Password entry (echo hidden). ok is false when the user cancels.
    virtual QString password(QWidget* parent, const QString& title, const QString& label, bool* ok) = 0;

    // The instance the program uses; tests install their own with set_instance().
    static DialogService& instance();
    static void set_instance(DialogService* service);
};

// The real dialogs: QFileDialog, QMessageBox and QInputDialog.
class WidgetDialogService : public DialogService {
public:
    QString choose_folder(QWidget* parent, const QString& title, const QString& start) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    Answer question(QWidget* parent, const QString& title, const QString& text) override;
    QString password(QWidget* parent, const QString& title, const QString& label, bool* ok) override;
};

} // namespace orvela
