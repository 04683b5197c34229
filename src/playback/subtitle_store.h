// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace orvela {

class Database;

// What the viewer chose for a video's subtitles: a track's key (SubtitleTrack::key()), or
// the empty text for none, and how far the text is moved in time.
struct SubtitleChoice {
    QString track;
    qint64 offset_ms = 0;

    bool operator==(const SubtitleChoice&) const = default;
};

// The choices live in a table of their own, "subtitle_choices", made at the first choice:
// a library nobody chose subtitles in is the same file as before. Both functions throw
// DatabaseError like the connection does.

// The video's remembered choice; no value when none was ever made.
std::optional<SubtitleChoice> fetch_subtitle_choice(Database& db, qint64 video_id);

// Remembers the choice, replacing the one before. The offset is kept within ±10 minutes.
void store_subtitle_choice(Database& db, qint64 video_id, const SubtitleChoice& choice);

// The farthest the text can be moved either way.
inline constexpr qint64 SUBTITLE_OFFSET_LIMIT_MS = 10 * 60 * 1000;

} // namespace orvela
