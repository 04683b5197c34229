// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/subtitle_store.h"

#include <QVariant>

#include <algorithm>

#include "library/database.h"
#include "library/video_row.h"

namespace orvela {

namespace {

// Keeps one subtitle choice per video in a table of the library database, keyed by the video's id.
// Storing makes the table if needed, then replaces the video's row; fetching takes a missing table
// and a missing row alike as no choice. Both hold the offset to the same limit, but storing clamps
// it while fetching drops it to 0.
const char* const kCreateTable = "CREATE TABLE IF NOT EXISTS subtitle_choices ("
                                 "video_id INTEGER PRIMARY KEY, "
                                 "track TEXT NOT NULL DEFAULT '', "
                                 "offset_ms INTEGER NOT NULL DEFAULT 0)";

} // namespace

std::optional<SubtitleChoice> fetch_subtitle_choice(Database& db, qint64 video_id)
{
    // Selecting from a table that does not exist would be an SQL error, and only a store creates
    // it.
    if (!db.has_table(QStringLiteral("subtitle_choices"))) {
        return std::nullopt;
    }
    const QList<VideoRow> rows = db.query_rows(
        QStringLiteral("SELECT track, offset_ms FROM subtitle_choices WHERE video_id = ?"), {video_id});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    SubtitleChoice choice;
    choice.track = rows.first().text(QStringLiteral("track"));
    // A damaged offset reads as none rather than moving the text by hours.
    const std::optional<double> offset = rows.first().number(QStringLiteral("offset_ms"));
    // Checked before the cast, since converting a double too large for qint64 is undefined. 600000
    // is kept, 600001 leaves the offset at 0.
    if (offset && *offset >= double(-SUBTITLE_OFFSET_LIMIT_MS) &&
        *offset <= double(SUBTITLE_OFFSET_LIMIT_MS)) {
        choice.offset_ms = qint64(*offset);
    }
    return choice;
}

void store_subtitle_choice(Database& db, qint64 video_id, const SubtitleChoice& choice)
{
    db.exec(QString::fromLatin1(kCreateTable));
    db.execute(QStringLiteral(
                   "INSERT OR REPLACE INTO subtitle_choices (video_id, track, offset_ms) VALUES (?, ?, ?)"),
               {video_id, choice.track,
                std::clamp(choice.offset_ms, -SUBTITLE_OFFSET_LIMIT_MS, SUBTITLE_OFFSET_LIMIT_MS)});
}

} // namespace orvela
