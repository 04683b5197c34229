// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/playback_rules.h"

#include <algorithm>
#include <cmath>

#include "library/browse_state.h"
#include "library/video_row.h"

namespace orvela {

// Holds the playback arithmetic and wording that need no player or database: times, resume points,
// progress samples, playlist steps, speeds, chapters and messages about formats. Apart from
// FilmTimeline, which keeps the part lengths of a film, these are free functions that work only
// from their arguments. Stored seconds become milliseconds here, and progress_sample turns them
// back into seconds for saving. WATCHED_RATIO serves both the watched flag and the resume test, so
// changing it moves the two together.
QString format_ms(qint64 ms)
{
    const qint64 total_seconds = std::max<qint64>(0, ms / 1000);
    const qint64 hours = total_seconds / 3600;
    const qint64 minutes = (total_seconds % 3600) / 60;
    const qint64 seconds = total_seconds % 60;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (hours != 0) {
        return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
    }
    return two(minutes) + QLatin1Char(':') + two(seconds);
}

std::optional<qint64> resume_target_ms(const QVariant& stored_seconds, qint64 duration_ms)
{
    // A damaged position (negative, beyond a week, not a number) resumes nothing, like none.
    const double seconds = read_video_number(stored_seconds, u"progress_position").value_or(0.0);
    const auto ms = static_cast<qint64>(seconds * 1000.0);
    if (ms <= RESUME_THRESHOLD_MS || !resumes_before_the_end(ms, duration_ms)) {
        return std::nullopt;
    }
    return ms;
}

bool resumes_before_the_end(qint64 target_ms, qint64 duration_ms)
{
    if (duration_ms <= 0) {
        return true;
    }
    // Both limits must hold, and the stricter one depends on the length. For a 60 s video the
    // margin wins (50000 against 54000 ms); from 100 s on the ratio does. A video of 10 s or less
    // has no positive resume point at all.
    return double(target_ms) < WATCHED_RATIO * double(duration_ms) &&
           target_ms < duration_ms - RESUME_END_MARGIN_MS;
}

qint64 stored_duration_ms(const QVariant& stored_seconds)
{
    // Beyond a week is no video's length: damaged, and unknown like a negative one.
    return static_cast<qint64>(read_video_number(stored_seconds, u"duration").value_or(0.0) * 1000.0);
}

qint64 FilmTimeline::length_ms(int part) const
{
    return part >= 0 && part < m_lengths.size() ? m_lengths.at(part) : 0;
}

void FilmTimeline::set_length_ms(int part, qint64 ms)
{
    if (part >= 0 && part < m_lengths.size()) {
        m_lengths[part] = std::max<qint64>(0, ms);
    }
}

// The sum stops at the last part, so a part number at or past the count gives the whole length,
// which total_ms relies on. Negative lengths given to the constructor are stored as they are and
// count as 0 here.
qint64 FilmTimeline::start_ms(int part) const
{
    qint64 start = 0;
    for (int i = 0; i < std::min<int>(part, int(m_lengths.size())); ++i) {
        start += std::max<qint64>(0, m_lengths.at(i));
    }
    return start;
}

qint64 FilmTimeline::total_ms() const
{
    return start_ms(int(m_lengths.size()));
}

FilmTimeline::Point FilmTimeline::locate(qint64 film_ms) const
{
    if (m_lengths.isEmpty()) {
        return {0, film_ms};
    }
    // With lengths {60000, 0, 30000}, film point 60000 leaves a rest of 0 after part 0, passes
    // over the empty part 1 because 0 < 0 is false, and lands on {2, 0}.
    qint64 rest = std::max<qint64>(0, film_ms);
    const int last = int(m_lengths.size()) - 1;
    for (int part = 0; part < last; ++part) {
        const qint64 length = std::max<qint64>(0, m_lengths.at(part));
        if (rest < length) {
            return {part, rest};
        }
        rest -= length;
    }
    const qint64 last_length = std::max<qint64>(0, m_lengths.at(last));
    // A last part of unknown length cannot limit the point, so the rest is handed back whole
    // instead of being cut to 0.
    return {last, last_length > 0 ? std::min(rest, last_length) : rest};
}

std::optional<ProgressSample> progress_sample(qint64 position_ms, qint64 duration_ms)
{
    if (duration_ms <= 0) {
        return std::nullopt;
    }
    ProgressSample sample;
    // Only the ratio is clamped: a position reported past the end still goes into position_seconds
    // unchanged.
    sample.ratio = std::clamp(double(position_ms) / double(duration_ms), 0.0, 1.0);
    sample.position_seconds = double(position_ms) / 1000.0;
    sample.duration_seconds = double(duration_ms) / 1000.0;
    sample.watched = sample.ratio >= WATCHED_RATIO ? 1 : 0;
    return sample;
}

int step_playlist_index(int index, int step, int count)
{
    if (count <= 0) {
        return -1;
    }
    // The remainder of a negative number is negative in C++: bring it back into range.
    return ((index + step) % count + count) % count;
}

// An id that is not in the playlist gives 0, the same as a match on the first entry, so the result
// alone does not tell whether the id was found.
int initial_playlist_index(const QList<qint64>& playlist, std::optional<qint64> video_id)
{
    if (!video_id) {
        return 0;
    }
    const auto found = playlist.indexOf(*video_id);
    return found < 0 ? 0 : int(found);
}

QString audio_track_label(int index, const QStringList& values)
{
    QString label = QStringLiteral("Piste %1").arg(index + 1);
    // Blank values are dropped before joining, so no stray separator appears; with none left the
    // label is just the track number.
    QStringList kept;
    for (const QString& value : values) {
        if (!value.trimmed().isEmpty()) {
            kept << value.trimmed();
        }
    }
    if (!kept.isEmpty()) {
        label += QStringLiteral(" • ") + kept.join(QStringLiteral(" / "));
    }
    return label;
}

QString media_format_summary(const MediaProbe& probe)
{
    QStringList parts;
    if (const ProbedStream* video = probe.main_video(); video && !video->codec.isEmpty()) {
        parts << QStringLiteral("vidéo ") + media_format_display_name(video->codec);
    }
    const QList<ProbedStream> audio = probe.of_kind(QStringLiteral("audio"));
    // Only the first audio stream is looked at: when its codec is empty the audio part is left
    // out, even if a later stream names one.
    if (!audio.isEmpty() && !audio.first().codec.isEmpty()) {
        parts << QStringLiteral("audio ") + media_format_display_name(audio.first().codec);
    }
    if (!probe.container.isEmpty()) {
        parts << QStringLiteral("conteneur ") + media_format_display_name(probe.container);
    }
    return parts.join(QStringLiteral(", "));
}

QString unplayable_file_message(const QString& path, const QString& detail, const MediaProbe& probe)
{
    // The two-argument arg() replaces both markers in one pass, so a path that itself contains
    // "%2" is not filled in with the detail.
    QString text = QStringLiteral("Qt n'arrive pas à lire ce fichier avec les codecs disponibles.\n\n"
                                  "Fichier : %1\n\nDétail : %2\n\n"
                                  "Certains formats comme MKV/H.265 peuvent dépendre des codecs "
                                  "installés sur Windows.")
                       .arg(path, detail);
    const QString formats = media_format_summary(probe);
    if (!formats.isEmpty()) {
        text += QStringLiteral("\n\nFormat : %1.").arg(formats);
    }
    return text;
}

// Call this once the back-end has loaded the file: before that, a missing picture says nothing
// about its decoders.
bool picture_not_decoded(const MediaProbe& probe, bool backend_has_video)
{
    return !backend_has_video && probe.main_video() != nullptr;
}

QString undecoded_picture_message(const QString& path, const MediaProbe& probe)
{
    const ProbedStream* video = probe.main_video();
    const QString codec = video ? media_format_display_name(video->codec) : QString();
    return QStringLiteral("Ce lecteur n'a pas de décodeur pour l'image de ce fichier (vidéo %1) : "
                          "l'image resterait noire.\n\nFichier : %2\n\nFormat : %3.\n\n"
                          "Installe les modules GStreamer (paquets gstreamer1.0-plugins-bad et "
                          "gstreamer1.0-libav), puis rouvre la vidéo.")
        .arg(codec, path, media_format_summary(probe));
}

// The search runs from the slow end for a faster step and from the fast end for a slower one, so
// the first match is the nearest speed. From 1.1, +1 gives 1.25 and -1 gives 1.0.
double step_playback_speed(double current, int step)
{
    // Without this tolerance, a current speed a rounding error below 1.25 would step "up" to 1.25
    // and seem not to move.
    constexpr double kNear = 1e-6;
    const double* first = std::begin(PLAYBACK_SPEEDS);
    const double* last = std::end(PLAYBACK_SPEEDS) - 1;
    if (!std::isfinite(current)) {
        return 1.0;
    }
    if (step > 0) {
        for (const double* speed = first; speed <= last; ++speed) {
            if (*speed > current + kNear) {
                return *speed;
            }
        }
        return *last;
    }
    if (step < 0) {
        for (const double* speed = last; speed >= first; --speed) {
            if (*speed < current - kNear) {
                return *speed;
            }
        }
        return *first;
    }
    // A step of 0 only brings the speed into the offered range and keeps a value between two
    // steps.
    return std::clamp(current, *first, *last);
}

QString playback_speed_label(double speed)
{
    // Two fixed decimals guarantee a point in the text, so stripping zeros stops there: "2.00"
    // becomes "2." and then "2", and "10.00" would keep its 10.
    QString figure = QString::number(speed, 'f', 2);
    while (figure.endsWith(QLatin1Char('0'))) {
        figure.chop(1);
    }
    if (figure.endsWith(QLatin1Char('.'))) {
        figure.chop(1);
    }
    return QStringLiteral("×") + figure.replace(QLatin1Char('.'), QLatin1Char(','));
}

int chapter_at(const QList<qint64>& starts_ms, qint64 position_ms)
{
    // The last start at or before the position wins, so the list must be in ascending order; of
    // two equal starts, the later index is returned.
    int index = -1;
    for (int i = 0; i < starts_ms.size(); ++i) {
        if (starts_ms.at(i) <= position_ms) {
            index = i;
        }
    }
    return index;
}

std::optional<qint64> chapter_jump_target(const QList<qint64>& starts_ms, qint64 position_ms, int step)
{
    if (starts_ms.isEmpty() || step == 0) {
        return std::nullopt;
    }
    const int playing = chapter_at(starts_ms, position_ms);
    if (step > 0) {
        // Before the first chapter playing is -1, so a forward jump goes to chapter 0.
        if (playing + 1 >= starts_ms.size()) {
            return std::nullopt;
        }
        return starts_ms.at(playing + 1);
    }
    if (playing < 0) {
        return qint64(0);
    }
    // With starts {0, 60000}, going back from 64000 returns 60000 (4000 past the start), and from
    // 62000 returns 0. The first chapter has none before it, so it restarts even within the
    // margin.
    if (position_ms - starts_ms.at(playing) > CHAPTER_RESTART_MARGIN_MS || playing == 0) {
        return starts_ms.at(playing);
    }
    return starts_ms.at(playing - 1);
}

} // namespace orvela
