// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orvela {

// Gives the application Qt's French catalogue from Qt's own translations folder. The translator is
// a child of app, so it lives as long as the texts are needed; if loading fails it is deleted at
// once.
bool install_qt_french_translations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace orvela
