// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariant>

#include "library/video_row.h"
#include "playback/playback_rules.h"

namespace orvela {

class Database;

// The library reads and writes of the video player. Each write is committed by itself; every
// function throws DatabaseError like the connection does, and the player drops those.
namespace playback_sql {
inline constexpr char SELECT_POSITION[] = "SELECT progress_position FROM videos WHERE id=?";
inline constexpr char SELECT_DURATION[] = "SELECT duration FROM videos WHERE id=?";
inline constexpr char UPDATE_PROGRESS[] =
    "UPDATE videos SET progress=?, progress_position=?, duration=?, "
    "watched=CASE WHEN ?=1 THEN 1 ELSE watched END, updated_at=CURRENT_TIMESTAMP WHERE id=?";
inline constexpr char UPDATE_FINISHED[] =
    "UPDATE videos SET progress=1.0, progress_position=?, watched=1, updated_at=CURRENT_TIMESTAMP WHERE id=?";
inline constexpr char COUNT_PLAY[] =
    "UPDATE videos SET play_count=COALESCE(play_count,0)+1, last_opened=CURRENT_TIMESTAMP WHERE id=?";
} // namespace playback_sql

// The whole row of the video, or a null row when there is none.
VideoRow fetch_player_row(Database& db, qint64 video_id);

// The stored progress_position (seconds): an invalid QVariant when the row does not exist,
// a null one when the column is null.
QVariant fetch_saved_position(Database& db, qint64 video_id);

// The stored duration (seconds), read like fetch_saved_position.
QVariant fetch_saved_duration(Database& db, qint64 video_id);

// One progress save. The watched flag is raised at WATCHED_RATIO and never lowered.
void store_progress(Database& db, qint64 video_id, const ProgressSample& sample);

// The end of the video: progress 1.0, position = the duration, watched. The duration column
// itself is left as it is.
void store_finished(Database& db, qint64 video_id, double duration_seconds);

// One more play, opened now.
void count_play(Database& db, qint64 video_id);

} // namespace orvela
