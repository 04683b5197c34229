// SPDX-License-Identifier: GPL-3.0-or-later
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
// cancelled confirmation with "Confirmation incorrecte.". `created`, when given, says whether
// this call stored a new password. Each prompt says what the password is for.
bool ensure_protected_password(QWidget* parent, Database& db, bool* created = nullptr);

// True when the user gave the right password, or has just created it (asked for twice, it is
// not asked a third time).
// A wrong one, or a damaged stored record, shows "Mot de passe incorrect.". A library
// that cannot be read or written ends it without a message.
bool ensure_protected_unlocked(QWidget* parent, Database& db);

// Protects or releases the video, asking for the password while the space is locked (never
// inside the open space). Nothing changes for an unknown id, a refused password or a failed
// write.
ActionOutcome toggle_protected_by_id(QWidget* parent, Database& db, SectionKey active_filter, qint64 id,
                                     bool space_unlocked);

} // namespace orvela
