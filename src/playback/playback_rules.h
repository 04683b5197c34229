// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

#include "library/video_rules.h"
#include "media/media_probe.h"

namespace orvela {

// Where a saved position is resumed: positions of 5 s or less are not worth resuming.
constexpr qint64 RESUME_THRESHOLD_MS = 5000;
// A progress save marks the video watched from this ratio on (90 % exactly counts).
constexpr double WATCHED_RATIO = 0.9;
// A resume point this close to the end is not resumed either: the video would end at once.
constexpr qint64 RESUME_END_MARGIN_MS = 10000;

// "07:05" below one hour, "01:02:03" from one hour on (hours not limited to two digits).
// Milliseconds are truncated to whole seconds; a negative time reads as 0.
QString format_ms(qint64 ms);

// The stored progress_position (seconds, maybe null) as the position in milliseconds to
// resume at, or no value when the video starts from the beginning (a damaged position too). With the video's
// duration (milliseconds; 0 or less when unknown), a point the video would end from at once starts it from
// the beginning too, see resumes_before_the_end.
std::optional<qint64> resume_target_ms(const QVariant& stored_seconds, qint64 duration_ms = 0);

// False when a resume at target_ms would land at or past the watched threshold, or within the
// last RESUME_END_MARGIN_MS of the video (a video marked watched keeps its end as its point):
// such a video plays again from 0:00. True when the duration is unknown (0 or less).
bool resumes_before_the_end(qint64 target_ms, qint64 duration_ms);

// A stored duration (seconds, maybe null or text) in milliseconds; 0 when it is unknown or
// damaged (read_video_number: negative, beyond a week, not a number).
qint64 stored_duration_ms(const QVariant& stored_seconds);

// What one progress save writes.
struct ProgressSample {
    double ratio = 0.0;            // position / duration, within 0.0 .. 1.0
    double position_seconds = 0.0; // as the player reported it, in seconds
    double duration_seconds = 0.0;
    int watched = 0; // 1 from WATCHED_RATIO on; a save never lowers the stored flag

    bool operator==(const ProgressSample&) const = default;
};

// The sample for the player's position and duration in milliseconds; no value when the
// duration is not known (0 or less): there is nothing to save then.
std::optional<ProgressSample> progress_sample(qint64 position_ms, qint64 duration_ms);

// A film cut in several files as one timeline: where each part starts and how long it runs, in
// milliseconds. A part of unknown length (0) takes no room until its length is known.
class FilmTimeline {
public:
    FilmTimeline() = default;
    explicit FilmTimeline(const QList<qint64>& part_lengths_ms) : m_lengths(part_lengths_ms) {}

    int part_count() const { return int(m_lengths.size()); }
    qint64 length_ms(int part) const;
    // Lengths below 0 read as unknown.
    void set_length_ms(int part, qint64 ms);
    qint64 start_ms(int part) const;
    qint64 total_ms() const;

    struct Point {
        int part = 0;
        qint64 ms = 0; // within the part
        bool operator==(const Point&) const = default;
    };
    // The part playing at film_ms and the point inside it. A point at a part's end is the
    // next part's start; before the film, its start; past its end, the last part's end.
    // An empty timeline answers {0, film_ms}.
    Point locate(qint64 film_ms) const;

private:
    QList<qint64> m_lengths;
};

// The playlist entry one step (+1 or -1) from index, wrapping at both ends; -1 for an
// empty playlist.
int step_playlist_index(int index, int step, int count);

// Index of the first occurrence of the id, else 0.
int initial_playlist_index(const QList<qint64>& playlist, std::optional<qint64> video_id);

// The chooser's label of audio track `index` (from 0): "Piste 2", or "Piste 2 • fre / Title"
// with the values that are not empty, in the order given.
QString audio_track_label(int index, const QStringList& values);

// The formats of a file, for a message: "vidéo AV1, audio Opus, conteneur Matroska" (the
// film's picture, its first audio stream, the container); the empty text when the probe read
// nothing.
QString media_format_summary(const MediaProbe& probe);

// The text of the "Lecture impossible" box when the media back-end reports an error: what it
// cannot read, then the formats when the probe knows them ("Format : vidéo AV1, …").
QString unplayable_file_message(const QString& path, const QString& detail, const MediaProbe& probe);

// True when the file holds a picture (the probe names a video stream that is not a cover)
// that the back-end, having loaded the file, does not show: it has no decoder for it, and the
// window would stay black.
bool picture_not_decoded(const MediaProbe& probe, bool backend_has_video);

// The box's text for that case, naming the picture's codec.
QString undecoded_picture_message(const QString& path, const MediaProbe& probe);

// The playback speeds offered, slowest first; 1 among them.
inline constexpr double PLAYBACK_SPEEDS[] = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};

// The speed one step (+1 faster, -1 slower) from current, kept within the offered speeds; a
// speed between two steps moves to the nearer one in that direction.
double step_playback_speed(double current, int step);

// "×1,5", "×0,75", "×2": a speed as the player shows it, in French.
QString playback_speed_label(double speed);

// Within this much of a chapter's start, "previous chapter" goes to the one before it rather
// than back to the start of the one playing, as players do.
inline constexpr qint64 CHAPTER_RESTART_MARGIN_MS = 3000;

// Where a chapter jump from position_ms lands, given the chapters' starts in milliseconds (in
// order): the next chapter's start for step +1, none after the last; for step -1 the start of
// the chapter playing, or of the one before when within CHAPTER_RESTART_MARGIN_MS of it.
std::optional<qint64> chapter_jump_target(const QList<qint64>& starts_ms, qint64 position_ms, int step);

// The chapter playing at position_ms (an index into starts_ms), -1 before the first.
int chapter_at(const QList<qint64>& starts_ms, qint64 position_ms);

} // namespace orvela
