// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace orvela {

class Database;

// The audio track the viewer chose for a video: its place among the file's tracks and its
// language (ISO 639-1, "fr"; empty when the track names none).
struct AudioChoice {
    int track = -1;
    QString language;

    bool operator==(const AudioChoice&) const = default;
};

// The choices live in tables of their own, made at the first choice: "audio_choices" per
// video, "series_audio" per series (the language an episode was last watched in, so a series
// watched in "VF" keeps VF, one watched in the original keeps the original). Database errors
// are thrown.

std::optional<AudioChoice> fetch_audio_choice(Database& db, qint64 video_id);
// The series' language; the empty text when none was chosen or series_key is empty.
QString fetch_series_audio_language(Database& db, const QString& series_key);
// Remembers the choice for the video and, with a series key and a language, for its series.
void store_audio_choice(Database& db, qint64 video_id, const QString& series_key, const AudioChoice& choice);

// The track to play, given the languages of the file's tracks in order (ISO 639-1, empty when
// unknown): the video's own choice when that track is still there with its language; else the
// first track in the series' language; else none (the file's default plays).
std::optional<int> remembered_audio_track(const QList<QString>& track_languages,
                                          const std::optional<AudioChoice>& video_choice,
                                          const QString& series_language);

} // namespace orvela
