// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/audio_choice_store.h"

#include <QVariant>

#include "library/database.h"
#include "library/video_row.h"

namespace orvela {

// Remembers which audio track a viewer picked and finds it again at the next playback. A store
// writes the track and language under the video's id and, when it can, the language under the
// series key; the two fetches read those rows back. Their results then go to
// remembered_audio_track, which touches no database and matches them against the languages of the
// file being opened.
std::optional<AudioChoice> fetch_audio_choice(Database& db, qint64 video_id)
{
    if (!db.has_table(QStringLiteral("audio_choices"))) {
        return std::nullopt;
    }
    const QList<VideoRow> rows = db.query_rows(
        QStringLiteral("SELECT track, language FROM audio_choices WHERE video_id = ?"), {video_id});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<double> track = rows.first().number(QStringLiteral("track"));
    // Checked before the cast below, because converting a double that does not fit an int is
    // undefined behaviour.
    if (!track || *track < 0 || *track > 1000) {
        return std::nullopt; // a damaged row chooses nothing
    }
    return AudioChoice{int(*track), rows.first().text(QStringLiteral("language"))};
}

QString fetch_series_audio_language(Database& db, const QString& series_key)
{
    if (series_key.isEmpty() || !db.has_table(QStringLiteral("series_audio"))) {
        return QString();
    }
    return db
        .query_value(QStringLiteral("SELECT language FROM series_audio WHERE series_key = ?"), {series_key})
        .toString();
}

void store_audio_choice(Database& db, qint64 video_id, const QString& series_key, const AudioChoice& choice)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS audio_choices (video_id INTEGER PRIMARY KEY, "
                           "track INTEGER NOT NULL, language TEXT NOT NULL DEFAULT '')"));
    db.execute(
        QStringLiteral("INSERT OR REPLACE INTO audio_choices (video_id, track, language) VALUES (?, ?, ?)"),
        {video_id, choice.track, choice.language});
    // A track without a language still counts for its own video, but leaves the series' earlier
    // language in place.
    if (series_key.isEmpty() || choice.language.isEmpty()) {
        return;
    }
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS series_audio (series_key TEXT PRIMARY KEY, "
                           "language TEXT NOT NULL)"));
    db.execute(QStringLiteral("INSERT OR REPLACE INTO series_audio (series_key, language) VALUES (?, ?)"),
               {series_key, choice.language});
}

std::optional<int> remembered_audio_track(const QList<QString>& track_languages,
                                          const std::optional<AudioChoice>& video_choice,
                                          const QString& series_language)
{
    // The bounds come first so that at() stays in range. An empty language on either side cannot
    // contradict the choice, so the position alone decides. With tracks "fr", "en" and a stored
    // choice of 1 in "fr", track 1 is "en": the choice is dropped and a series language of "fr"
    // gives 0.
    if (video_choice && video_choice->track >= 0 && video_choice->track < track_languages.size() &&
        (video_choice->language.isEmpty() || track_languages.at(video_choice->track).isEmpty() ||
         track_languages.at(video_choice->track) == video_choice->language)) {
        return video_choice->track;
    }
    // Without this test an empty series language would match the first track whose language is
    // unknown.
    if (!series_language.isEmpty()) {
        for (int i = 0; i < track_languages.size(); ++i) {
            if (track_languages.at(i) == series_language) {
                return i;
            }
        }
    }
    return std::nullopt;
}

} // namespace orvela
