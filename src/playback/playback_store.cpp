#include "playback/playback_store.h"

#include "library/database.h"

namespace orvela {

VideoRow fetch_player_row(Database& db, qint64 videoId)
{
    const QList<VideoRow> rows = db.queryRows(QString::fromLatin1(playback_sql::SELECT_ROW), {videoId});
    return rows.isEmpty() ? VideoRow() : rows.first();
}

QVariant fetch_saved_position(Database& db, qint64 videoId)
{
    Statement statement(db, QString::fromLatin1(playback_sql::SELECT_POSITION));
    statement.bind(1, videoId);
    if (!statement.step()) {
        return QVariant();
    }
    return statement.value(0);
}

void store_progress(Database& db, qint64 videoId, const ProgressSample& sample)
{
    db.execute(QString::fromLatin1(playback_sql::UPDATE_PROGRESS),
               {sample.ratio, sample.position_seconds, sample.duration_seconds, sample.watched, videoId});
}

void store_finished(Database& db, qint64 videoId, double durationSeconds)
{
    db.execute(QString::fromLatin1(playback_sql::UPDATE_FINISHED), {durationSeconds, videoId});
}

void count_play(Database& db, qint64 videoId)
{
    db.execute(QString::fromLatin1(playback_sql::COUNT_PLAY), {videoId});
}

} // namespace orvela
