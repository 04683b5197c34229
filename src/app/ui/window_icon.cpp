// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/window_icon.h"

#include "app/app_paths.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>

namespace orvela {

void apply_orvela_window_icon(QWidget* widget)
{
    const QString file = find_app_icon_file();
    // An installed program has no icon file beside it: its icon is in the desktop's theme.
    QIcon icon;
    if (!file.isEmpty()) {
        icon = QIcon(file);
    } else if (QIcon::hasThemeIcon(DESKTOP_FILE_ID)) {
        icon = QIcon::fromTheme(DESKTOP_FILE_ID);
    }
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
