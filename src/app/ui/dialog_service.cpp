#include "app/ui/dialog_service.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace orvela {

namespace {

DialogService* g_service = nullptr;

} // namespace

DialogService& DialogService::instance()
{
    static WidgetDialogService real;
    return g_service ? *g_service : real;
}

void DialogService::set_instance(DialogService* service)
{
    g_service = service;
}

QString WidgetDialogService::choose_folder(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, title, start);
}

void WidgetDialogService::information(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::information(parent, title, text);
}

void WidgetDialogService::warning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::warning(parent, title, text);
}

void WidgetDialogService::critical(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::critical(parent, title, text);
}

DialogService::Answer WidgetDialogService::question(QWidget* parent, const QString& title,
                                                    const QString& text)
{
    const auto button = QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No);
    return button == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QString WidgetDialogService::password(QWidget* parent, const QString& title, const QString& label, bool* ok)
{
    return QInputDialog::getText(parent, title, label, QLineEdit::Password, QString(), ok);
}

} // namespace orvela
