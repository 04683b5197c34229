// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions/ui/library_diagnosis_box.h"

#include <QString>

#include "actions/library_diagnosis.h"
#include "app/ui/dialog_service.h"
#include "library/database.h"
#include "app/logging.h"

namespace orvela {

// Runs the counting pass and hands its text to the dialog service as an information box. A
// DatabaseError is logged and returns before the dialog, so partly counted figures are never shown
// as a result.
void show_library_diagnosis(QWidget* parent, Database& db)
{
    LibraryDiagnosis diagnosis;
    try {
        diagnosis = diagnose_library(db);
    } catch (const DatabaseError& e) {
        qCWarning(lc_actions).noquote() << QStringLiteral("Diagnostic impossible :") << e.message();
        return;
    }
    DialogService::instance().information(parent, QStringLiteral("Diagnostic bibliothèque"),
                                          diagnosis_text(diagnosis));
}

} // namespace orvela
