// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

namespace orvela {

// Loads Qt's own French texts ("qtbase": "Oui", "Non", "Annuler", "Choisir") into the
// application, whatever the system's language, since the whole interface is French.
// False when the catalogue is not installed; the standard buttons then stay in English.
bool install_qt_french_translations(QCoreApplication& app);

} // namespace orvela
