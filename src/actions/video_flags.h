// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

#include "library/browse_state.h"

namespace orvela {

class Database;

// The per-video flags the browser switches. Each reads the current flag, writes the other
// value and answers it, in one immediate transaction (toggles from two connections never
// lose one); no value when the id has no row. A database failure throws DatabaseError and
// leaves the row as it was.
std::optional<int> toggle_favorite_flag(Database& db, qint64 id);
// Watched also moves the resume point: to the end (the duration, 0 when unknown) with
// progress 1.0, or back to the start with progress 0.0.
std::optional<int> toggle_watched_flag(Database& db, qint64 id);

// The protected flag is read and written in two steps, since the password is asked in
// between: the value a toggle would write (no value when the id has no row), then the write.
std::optional<int> next_protected_value(Database& db, qint64 id);
void set_protected_flag(Database& db, qint64 id, int value);

// What the window does once an action on a video has run.
struct ActionOutcome {
    bool changed = false; // false: nothing was written and the view stays as it is
    bool clear_selection = false;
    std::optional<qint64> select;
    bool lock_protected_space = false;
    QString status; // for the status line, once the view is reloaded
};

// The favourite and watched toggles of a card, the hero panel or the banner: no password,
// no protection check. Nothing changes for an unknown id or when the library fails.
ActionOutcome toggle_favorite_by_id(Database& db, qint64 id);
ActionOutcome toggle_watched_by_id(Database& db, qint64 id);

// After the protected flag of a video became `value`, from the section `active_filter`.
ActionOutcome protected_flag_outcome(int value, SectionKey active_filter);

} // namespace orvela
