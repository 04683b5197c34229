// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "library/extras_and_parts.h"
#include "library/video_row.h"

namespace orvela {

class Database;

// The statement of the Shorts window, in its parts: the conditions are joined by " AND ".
namespace short_sql {
inline constexpr char SELECT[] = "SELECT * FROM videos WHERE ";
inline constexpr char NOT_PROTECTED[] = "COALESCE(protected, 0) = 0 AND " ORVELA_LISTED_VIDEO_SQL "";
inline constexpr char LONGER_THAN_ZERO[] = "COALESCE(duration, 0) > 0";
inline constexpr char SHORTER_THAN_A_MINUTE[] = "COALESCE(duration, 0) < 60";
// Four columns only, each matched against "%" + text + "%".
// folded_like: the library's search ignores accents, case and width (library/search_fold.h).
inline constexpr char SEARCH[] =
    "(folded_like(?, title) OR folded_like(?, folder) OR folded_like(?, year) OR "
    "folded_like(?, media_type))";
inline constexpr int SEARCH_BINDINGS = 4;
inline constexpr char ORDER[] = " ORDER BY title COLLATE NOCASE ASC, id ASC";
} // namespace short_sql

// The videos the Shorts window plays: measured, under one minute, never protected (not even
// while the protected space is open), matching the search text when its trimmed form is not
// empty, by title (SQLite's NOCASE) then id. Throws DatabaseError like the connection does;
// a search text too long for a LIKE pattern finds nothing.
QList<VideoRow> fetch_short_rows(Database& db, const QString& search_text);

} // namespace orvela
