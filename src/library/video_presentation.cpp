// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/video_presentation.h"

#include "library/video_rules.h"
#include "library/metadata_guess.h"
#include "library/video_display_title.h"
#include "media/video_duration.h"

#include <QDate>

#include <cmath>

namespace orvela {

namespace {

// Pads to at least two digits and leaves wider numbers whole: 3 gives "03", 112 gives "112".
QString two_digits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// "S01E03 · And the Bags in the River": the episode, then its title as the file name gives it
// (read again from the path, so it needs no column of its own).
QString episode_label(const VideoRow& row)
{
    // A damaged number counts as no number: better no label than S-9223372036854775808E00.
    const bool season =
        !row.is_null_value(QStringLiteral("season")) && !row.is_damaged_number(QStringLiteral("season"));
    const bool episode =
        !row.is_null_value(QStringLiteral("episode")) && !row.is_damaged_number(QStringLiteral("episode"));
    // A "Série" row goes on even without both numbers, so it can still be labelled by its episode
    // alone or by an air date. Other rows stop here, before their path is parsed.
    const bool series = row.text(QStringLiteral("media_type")) == QStringLiteral("Série");
    if (!(season && episode) && !series) {
        return {};
    }
    const GuessedMetadata guessed = guess_metadata(row.path());
    QString label;
    if (season && episode) {
        label = QStringLiteral("S%1E%2").arg(two_digits(row.integer(QStringLiteral("season"))),
                                             two_digits(row.integer(QStringLiteral("episode"))));
    } else if (episode) {
        // Numbered from the start of the series, as anime releases are.
        label = QStringLiteral("E%1").arg(two_digits(row.integer(QStringLiteral("episode"))));
    } else if (!guessed.air_date.isEmpty()) {
        // The date is read as ISO, so "2014-03-09" becomes "09/03/2014". Text that does not parse
        // gives an invalid QDate, whose string is empty, and the label stays empty.
        label = QDate::fromString(guessed.air_date, Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
    }
    // The episode title only follows a number or a date and never stands alone; with neither, the
    // label returned is empty and video_detail_parts leaves it out.
    if (!label.isEmpty() && !guessed.episode_title.isEmpty()) {
        label += QStringLiteral(" \u00b7 ") + guessed.episode_title;
    }
    return label;
}

} // namespace

// Both bounds are strict: 59.9 s is a short, 60 s is not. A zero, negative or NaN duration fails
// the test too.
bool is_short_video(const VideoRow& row)
{
    const double d = row.real(QStringLiteral("duration"));
    return d > 0 && d < 60;
}

// The order decides: the watched flag gives a full bar whatever progress is stored, then a
// non-zero stored progress is handed on as it is.
double progress_ratio_for_row(const VideoRow& row)
{
    if (row.integer(QStringLiteral("watched")) != 0) {
        return 1.0;
    }
    const double progress = row.real(QStringLiteral("progress"));
    if (progress != 0.0) {
        return progress;
    }
    if (row.integer(QStringLiteral("play_count")) != 0) {
        // A video that was played but has no stored progress still gets a visible start of a bar:
        // play_count 3 with progress 0 gives 0.18.
        return 0.18;
    }
    return 0.0;
}

// Shortness wins over the stored type: a 45 s row typed "Série" is labelled "Short".
QString video_kind_label(const VideoRow& row)
{
    if (is_short_video(row)) {
        return QStringLiteral("Short");
    }
    const QString media_type = row.text(QStringLiteral("media_type"));
    return media_type.isEmpty() ? QStringLiteral("Vidéo") : media_type;
}

QStringList video_summary_parts(const VideoRow& row)
{
    return QStringList{video_kind_label(row)} + video_detail_parts(row);
}

// Parts come in display order, and empty ones are left out so that a caller joining them gets no
// doubled separator. The list can be empty.
QStringList video_detail_parts(const VideoRow& row)
{
    QStringList parts;
    if (!row.text(QStringLiteral("year")).isEmpty()) {
        parts << row.text(QStringLiteral("year"));
    }
    const QString episode = episode_label(row);
    if (!episode.isEmpty()) {
        parts << episode;
    }
    if (!row.text(QStringLiteral("folder")).isEmpty()) {
        parts << row.text(QStringLiteral("folder"));
    }
    return parts;
}

// Rounds down to whole units and drops the seconds from one minute up: 45.9 gives "45 s", 125
// gives "2 min", 3600 gives "1 h", 3661 gives "1 h 01".
QString spoken_duration(double seconds)
{
    // This must come before the cast below, since converting NaN or infinity to an integer is
    // undefined. Callers read the empty text as "no duration".
    if (!std::isfinite(seconds) || seconds < 1.0) {
        return {};
    }
    const qint64 whole = qint64(seconds);
    const qint64 hours = whole / 3600;
    const qint64 minutes = (whole % 3600) / 60;
    if (hours > 0) {
        return minutes > 0 ? QStringLiteral("%1 h %2").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'))
                           : QStringLiteral("%1 h").arg(hours);
    }
    if (minutes > 0) {
        return QStringLiteral("%1 min").arg(minutes);
    }
    return QStringLiteral("%1 s").arg(whole);
}

QString card_accessible_text(const VideoRow& row)
{
    QStringList parts{video_display_title(row)};
    // Read as a number here, so a year of zero or less is left out of the text.
    const qint64 year = row.integer(QStringLiteral("year"));
    if (year > 0) {
        parts << QString::number(year);
    }
    parts << video_kind_label(row).toLower();
    const QString duration = spoken_duration(row.real(QStringLiteral("duration")));
    if (!duration.isEmpty()) {
        parts << duration;
    }
    if (row.integer(QStringLiteral("favorite")) != 0) {
        parts << QStringLiteral("favori");
    }
    if (row.integer(QStringLiteral("watched")) != 0) {
        parts << QStringLiteral("vu");
    }
    if (row.integer(QStringLiteral("protected")) != 0) {
        parts << QStringLiteral("protégé");
    }
    return parts.join(QStringLiteral(", "));
}

// Builds two lines split by a newline: the first grows with what is known about the video, the
// second always has its three fields.
QString hero_details_text(const VideoRow& row, const QString& duration_label)
{
    QString first = video_summary_parts(row).join(QStringLiteral(" • "));
    if (!duration_label.isEmpty()) {
        first += QStringLiteral(" • ") + duration_label;
    }
    if (is_protected_video(row)) {
        first += QStringLiteral(" • protégé");
    }
    const double position = row.real(QStringLiteral("progress_position"));
    // The resume point needs both a stored position and a non-zero duration.
    if (position != 0.0 && row.real(QStringLiteral("duration")) != 0.0) {
        first += QStringLiteral(" • repris à ") + format_duration_seconds(position);
    }
    // The three texts go in through one arg call, so a "%" sequence inside one of them is not
    // taken for a placeholder.
    const QString second =
        QStringLiteral("%1 • %2 • %3")
            .arg(play_count_text(row),
                 row.integer(QStringLiteral("watched")) ? QStringLiteral("vu") : QStringLiteral("non vu"),
                 row.integer(QStringLiteral("favorite")) ? QStringLiteral("favori")
                                                         : QStringLiteral("normal"));
    return first + QLatin1Char('\n') + second;
}

// The label passes through unchanged for fewer than two parts, and an empty label stays empty
// instead of becoming " en 2 parties".
QString film_parts_duration_label(const QString& duration_label, int parts)
{
    if (parts < 2 || duration_label.isEmpty()) {
        return duration_label;
    }
    return QStringLiteral("%1 en %2 parties").arg(duration_label).arg(parts);
}

std::optional<qint64> hero_seek_ms(double duration_seconds)
{
    // Written as a negation so that NaN is turned away along with 45 s and less.
    if (!(duration_seconds > 45)) {
        return std::nullopt;
    }
    // Takes 18% of the length, held between 18 and 90 s: 60 s gives 10.8, raised to 18000 ms; 600
    // s gives 108, lowered to 90000 ms. The lower bound stays inside the video because anything up
    // to 45 s has already returned.
    const double point = std::clamp(duration_seconds * 0.18, 18.0, 90.0);
    return static_cast<qint64>(std::floor(point * 1000.0));
}

// The "+" follows the number when more rows exist: 40 rows give "40+ vidéos".
QString grid_count_text(int rows, bool more)
{
    return QStringLiteral("%1%2 vidéo%3")
        .arg(rows)
        .arg(more ? QStringLiteral("+") : QString())
        // French keeps zero singular: "0 vidéo", "1 vidéo", "2 vidéos".
        .arg(rows > 1 ? QStringLiteral("s") : QString());
}

// The ending is either the notice that more videos exist or a plain full stop, never both.
QString grid_status_text(int rows, bool more)
{
    return QStringLiteral("%1 vidéo(s) affichée(s)%2")
        .arg(rows)
        .arg(more ? QStringLiteral(" · d'autres vidéos sont disponibles") : QStringLiteral("."));
}

int grid_column_count(int viewport_width)
{
    // Widths under 900 count as 900 and give 3 columns. The division drops the remainder, so 1199
    // still gives 3, and from 1200 on the result stays at 4.
    return std::clamp(std::max(viewport_width, 900) / 300, 2, 4);
}

} // namespace orvela
