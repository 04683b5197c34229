// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/ui/voice_tooltip.h"

#include <QStringList>

namespace orvela {

// Joins the lines with newlines on the first call, keeps the result in a static string and returns
// a copy of it on each call; the empty second entry becomes a blank line under the title.
QString voice_tooltip()
{
    static const QString text =
        QStringList{
            QStringLiteral("Mode vocal Orvela"),
            QString(),
            QStringLiteral("Dites « Orvela » puis une commande :"),
            QStringLiteral("• lecture / pause / stop"),
            QStringLiteral("• suivant / précédent"),
            QStringLiteral("• plein écran"),
            QStringLiteral("• cherche Alien"),
            QStringLiteral("• films / séries / shorts / favoris"),
        }
            .join(QLatin1Char('\n'));
    return text;
}

} // namespace orvela
