// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/browse_state.h"
#include "library/video_row.h"
#include "library/video_rules.h"

#include <QString>

#include <optional>

namespace orvela {

// 0 < duration < 60 seconds; a value that is not a number is no short.
bool is_short_video(const VideoRow& row);

// The word that says what the video is, the same on its card, the hero panel and the home
// banner: "Short" for a short, else its stored type ("Film", "Série"), else "Vidéo".
QString video_kind_label(const VideoRow& row);

// Share of the video seen: 1.0 when watched, else the stored progress, else 0.18 for a
// video played without a recorded position, else 0.
double progress_ratio_for_row(const VideoRow& row);

// Year, the episode and folder, those that are set. The episode is "S01E05" with both season
// and episode, "E12" for a series numbered without seasons, the air date of a show named by
// its date, followed by " · " and the episode's title when the file name gives one.
QStringList video_detail_parts(const VideoRow& row);

// "Film • 1999 • S01E05 • Films": the type word, then the detail parts.
QStringList video_summary_parts(const VideoRow& row);

// The hero panel's two lines for a selected video.
QString hero_details_text(const VideoRow& row, const QString& duration_label);

// The length of a film told with the number of files it is cut in: "1:43 en 2 parties"; the
// label as it is for a film of one file, and empty while the length is unknown.
QString film_parts_duration_label(const QString& duration_label, int parts);

// Where the muted hero preview jumps 900 ms after it starts, in ms: 18 % of a duration
// above 45 s, kept between 18 and 90 s. No value for shorter videos.
std::optional<qint64> hero_seek_ms(double duration_seconds);

// A duration as it is said: "1 h 57", "42 min", "45 s"; empty for 0 or less.
QString spoken_duration(double seconds);

// What a screen reader says for a card: the title, the year, the kind ("film", "série",
// "short", "vidéo"), the duration as it is said, then "favori", "vu" and "protégé" for the
// flags that are set, joined by ", ": "Alien, 1979, film, 1 h 57, favori".
QString card_accessible_text(const VideoRow& row);

// Grid texts and layout.
QString grid_count_text(int rows, bool more);
QString grid_status_text(int rows, bool more);
int grid_column_count(int viewport_width);

} // namespace orvela
