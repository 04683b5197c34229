// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions/ui/protected_space.h"

#include <QApplication>
#include <QString>

#include <exception>

#include "actions/protected_password.h"
#include "app/ui/dialog_service.h"
#include "library/database.h"
#include "app/logging.h"

namespace orvela {

namespace {

// The key derivation takes a moment, with every dialog closed: the pointer says so.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore; the
    // destructor gives it even when the work throws.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take off one set elsewhere.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

namespace {

// What the password is for, said above each of its prompts.
const QString kPurpose = QStringLiteral(
    "Les vidéos de la section protégée n’apparaissent nulle part ailleurs, et cette section ne "
    "s’ouvre qu’avec son mot de passe.");

QString with_purpose(const QString& label)
{
    return kPurpose + QStringLiteral("\n\n") + label;
}

} // namespace

bool ensure_protected_password(QWidget* parent, Database& db, bool* created)
{
    // Cleared before anything can return, so every early exit reports that no password was
    // created.
    if (created) {
        *created = false;
    }
    try {
        if (protected_password_set(db)) {
            return true;
        }
    } catch (const DatabaseError& e) {
        qCWarning(lc_actions).noquote()
            << QStringLiteral("Section protégée : mot de passe illisible :") << e.message();
        // Stops here rather than going on to the creation prompts: a failed read does not mean
        // there is no password, and creating one could replace the existing record.
        return false;
    }
    DialogService& dialogs = DialogService::instance();
    bool ok = false;
    const QString password = dialogs.password(
        parent, QStringLiteral("Créer le mot de passe"),
        with_purpose(QStringLiteral("Choisis un mot de passe pour la section protégée :")), &ok);
    if (!ok || password.isEmpty()) {
        return false;
    }
    // Judged before the confirmation, so a password that is too short is not typed twice.
    if (const QString refusal = new_password_refusal(password); !refusal.isEmpty()) {
        dialogs.warning(parent, QStringLiteral("Mot de passe"), refusal);
        return false;
    }
    const QString confirmation = dialogs.password(parent, QStringLiteral("Confirmer le mot de passe"),
                                                  QStringLiteral("Confirme le mot de passe :"), &ok);
    if (!ok || confirmation != password) {
        dialogs.warning(parent, QStringLiteral("Mot de passe"), QStringLiteral("Confirmation incorrecte."));
        return false;
    }
    try {
        // Lives only inside the try block, so the normal pointer is back before the handler opens
        // its warning.
        const BusyCursor busy;
        store_protected_password(db, password);
    } catch (const std::exception& e) {
        // The error's text, never the password.
        qCWarning(lc_actions).noquote()
            << QStringLiteral("Section protégée : mot de passe non enregistré :") << e.what();
        dialogs.warning(parent, QStringLiteral("Mot de passe"),
                        QStringLiteral("Le mot de passe n'a pas pu être enregistré."));
        return false;
    }
    // Set only once the record is stored, since ensure_protected_unlocked skips its own prompt on
    // the strength of it.
    if (created) {
        *created = true;
    }
    return true;
}

// Makes sure a password exists first, then asks for it. Nothing is remembered between calls: the
// caller keeps the unlocked state, as toggle_protected_by_id receives it in space_unlocked.
bool ensure_protected_unlocked(QWidget* parent, Database& db)
{
    bool created = false;
    if (!ensure_protected_password(parent, db, &created)) {
        return false;
    }
    // A password given twice a moment ago is not asked a third time.
    if (created) {
        return true;
    }
    DialogService& dialogs = DialogService::instance();
    bool ok = false;
    const QString password = dialogs.password(parent, QStringLiteral("Section protégée"),
                                              with_purpose(QStringLiteral("Mot de passe :")), &ok);
    if (!ok) {
        return false;
    }
    bool unlocked = false;
    try {
        const BusyCursor busy;
        // Only a failure to read the record throws here; a failed check comes back as false, and a
        // failed rewrite of an old record still gives true.
        unlocked = unlock_protected_password(db, password);
    } catch (const DatabaseError& e) {
        qCWarning(lc_actions).noquote()
            << QStringLiteral("Section protégée : déverrouillage impossible :") << e.message();
        return false;
    }
    if (!unlocked) {
        dialogs.warning(parent, QStringLiteral("Section protégée"),
                        QStringLiteral("Mot de passe incorrect."));
    }
    return unlocked;
}

// Works in three steps: read the value to write, get past the password if needed, then write. Any
// step that fails returns a default ActionOutcome.
ActionOutcome toggle_protected_by_id(QWidget* parent, Database& db, SectionKey active_filter, qint64 id,
                                     bool space_unlocked)
{
    std::optional<int> value;
    try {
        value = next_protected_value(db, id);
    } catch (const DatabaseError& e) {
        qCWarning(lc_actions).noquote()
            << QStringLiteral("Vidéo %1 : protection illisible :").arg(id) << e.message();
        return {};
    }
    // The order of the tests matters: without a value there is nothing to change, so no password
    // is asked, and an open space skips the prompt.
    if (!value || (!space_unlocked && !ensure_protected_unlocked(parent, db))) {
        return {};
    }
    try {
        // Writes the value computed before the prompt instead of toggling again, so the outcome
        // below describes exactly what was stored.
        set_protected_flag(db, id, *value);
    } catch (const DatabaseError& e) {
        qCWarning(lc_actions).noquote()
            << QStringLiteral("Vidéo %1 : protection non changée :").arg(id) << e.message();
        return {};
    }
    return protected_flag_outcome(*value, active_filter);
}

} // namespace orvela
