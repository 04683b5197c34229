#pragma once

#include <QtGlobal>

#include "actions/video_flags.h"

class QString;
class QWidget;

namespace orvela {

class Database;

// The protected space's password dialogs, masked, through the dialog interface.

// True when a password exists afterwards. On first use asks for a new password and its
// confirmation; an empty or cancelled first answer ends it silently, a differing or
// cancelled confirmation with "Confirmation incorrecte.".
bool ensure_protected_password(QWidget* parent, Database& db);

// True when the user gave the right password (creating it first when there is none).
// A wrong one, or a damaged stored record, shows "Mot de passe incorrect.". A library
// that cannot be read or written ends it without a message.
bool ensure_protected_unlocked(QWidget* parent, Database& db);

// Protects or releases the video, asking for the password every time. Nothing changes
// for an unknown id, a refused password or a failed write.
ActionOutcome toggle_protected_by_id(QWidget* parent, Database& db, const QString& active_filter, qint64 id);

} // namespace orvela
