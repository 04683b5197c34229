// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/playback_store.h"

#include "library/database.h"

namespace orvela {

// Each function runs one statement on the videos row with the given id. The two single-column
// reads share fetch_one(), which steps a prepared statement at most once; the three writes go
// through execute() with their values bound. A write for an id that has no row matches nothing and
// changes nothing.
VideoRow fetch_player_row(Database& db, qint64 video_id)
{
    return fetch_video_by_id(db, video_id).value_or(VideoRow());
}

namespace {

QVariant fetch_one(Database& db, const char* sql, qint64 video_id)
{
    Statement statement(db, QString::fromLatin1(sql));
    statement.bind(1, video_id);
    if (!statement.step()) {
        return QVariant();
    }
    return statement.value(0);
}

} // namespace

QVariant fetch_saved_position(Database& db, qint64 video_id)
{
    return fetch_one(db, playback_sql::SELECT_POSITION, video_id);
}

QVariant fetch_saved_duration(Database& db, qint64 video_id)
{
    return fetch_one(db, playback_sql::SELECT_DURATION, video_id);
}

void store_progress(Database& db, qint64 video_id, const ProgressSample& sample)
{
    // The values must follow the order of UPDATE_PROGRESS's question marks: sample.watched feeds
    // the CASE and video_id the WHERE.
    db.execute(QString::fromLatin1(playback_sql::UPDATE_PROGRESS),
               {sample.ratio, sample.position_seconds, sample.duration_seconds, sample.watched, video_id});
}

void store_finished(Database& db, qint64 video_id, double duration_seconds)
{
    db.execute(QString::fromLatin1(playback_sql::UPDATE_FINISHED), {duration_seconds, video_id});
}

void count_play(Database& db, qint64 video_id)
{
    db.execute(QString::fromLatin1(playback_sql::COUNT_PLAY), {video_id});
}

} // namespace orvela
