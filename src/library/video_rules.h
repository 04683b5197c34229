// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

#include "library/browse_state.h"
#include "library/video_row.h"

namespace orvela {

class Database;

// A video is under way between these two shares of its length: below, it was only glanced
// at; from the upper one on, it counts as seen.
inline constexpr double IN_PROGRESS_FROM = 0.02;
inline constexpr double IN_PROGRESS_UNTIL = 0.90;

bool is_in_progress(double progress);

// The same bounds in SQL over a progress expression: "<expr> > 0.02 AND <expr> < 0.90",
// and the lower bound alone, "<expr> > 0.02" (a video started).
QString in_progress_sql(QStringView progress);
QString progress_started_sql(QStringView progress);

// The home lists whose filter and order a partial or expression index of the library serves
// (library_schema.cpp makes them; the lists in dashboard/ name them): the condition of
// videos in progress, and of series episodes started, played or opened; the local
// recommendation sum (favourite 30, each play 4, in progress 18, unwatched 8).
QString unprotected_in_progress_sql();
QString unprotected_series_in_progress_sql();
QString recommendation_score_sql();

// "3 lecture(s)"; a damaged count reads "lectures : inconnu", never a huge or negative number.
QString play_count_text(const VideoRow& row);

// The record of one video, or no value when the id is unknown. Throws DatabaseError.
std::optional<VideoRow> fetch_video_by_id(Database& db, qint64 id);

// The protected rule: a protected video is shown and played only inside the unlocked
// protected section.
bool protected_space_open(const BrowseState& state);
bool may_play_protected(bool is_protected, const BrowseState& state);
bool is_protected_video(const VideoRow& row);
bool may_show_video(const VideoRow& row, const BrowseState& state);

} // namespace orvela
