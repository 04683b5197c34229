#include "app/ui/window_icon.h"

#include "app/app_paths.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>

namespace orvela {

void apply_orvela_window_icon(QWidget* widget)
{
    const QString file = find_app_icon_file();
    if (file.isEmpty()) {
        return;
    }
    const QIcon icon(file);
    if (icon.isNull()) {
        return;
    }
    if (qApp) {
        QApplication::setWindowIcon(icon);
    }
    if (widget) {
        widget->setWindowIcon(icon);
    }
}

} // namespace orvela
