// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/startup_error.h"

#include "app/app_paths.h"
#include "app/app_translations.h"
#include "app/ui/app_style.h"
#include "app/ui/dialog_service.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>

namespace orvela {

int report_startup_error(int& argc, char** argv, const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // A desktop session always has a screen there, and a GUI-subsystem program has no
    // console to print to: the box is the only message the user sees.
    const bool has_display = true;
#else
    const bool has_display =
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
    const bool offscreen = qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen");
    if (has_display && !offscreen) {
        QApplication app(argc, argv);
        install_qt_french_translations(app);
        apply_app_look(app);
        DialogService::instance().critical(nullptr, APP_TITLE, message);
    }
    return 1;
}

} // namespace orvela
