// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QtGlobal>

#include "library/browse_state.h"
#include "library/video_row.h"

namespace orvela {

class Database;
class TitleKeyMemo;

// The lists behind the home dashboard, its featured video and the `similar`, `next_episode`
// and `sagas` sections. Each reads the library afresh, returns whole rows and never returns a
// protected video, whatever the state of the protected space. A negative limit counts as 0.
//
// The lists that the dashboard can do without (trending, recommended, series in progress,
// the reference and the hero steps) answer an error with nothing; the others throw the
// DatabaseError to their caller, who then keeps the view it has.

inline constexpr int SIMILAR_ROWS_LIMIT = 80;

// The video the similar list is built around: the selection when it exists and is not
// protected, otherwise the unprotected video opened last (or, when none was ever opened, the
// one played most, then the newest). Nothing on any error.
std::optional<VideoRow> last_context_row(Database& db, std::optional<qint64> selected_video_id);

// Up to 80 videos related to the reference by folder, saga key and title words, then
// favourites and often-played ones; narrowed by state.search_text when it is not blank.
// memo, when given, shares title keys with the other lists of one gathering.
QList<VideoRow> fetch_similar_rows(Database& db, const BrowseState& state,
                                   std::optional<qint64> selected_video_id, TitleKeyMemo* memo = nullptr);

// Videos in progress, last updated first.
QList<VideoRow> fetch_continue_rows(Database& db, int limit = 80);
// Newest rows first.
QList<VideoRow> fetch_recent_rows(Database& db, int limit = 80);
// Most played, then favourites, then last opened, then newest. Empty on error.
QList<VideoRow> fetch_trending_rows(Database& db, int limit = 30);
// By the local recommendation sum (favourite 30, each play 4, in progress 18, unwatched 8).
// Empty on error.
QList<VideoRow> fetch_recommended_rows(Database& db, int limit = 30);
// Series episodes started, played or opened, last opened first. Empty on error.
QList<VideoRow> fetch_series_in_progress_rows(Database& db, int limit = 30);
// For each series (folder and saga key), the episode after the last one seen, or its first
// episode when none was seen.
QList<VideoRow> fetch_next_episode_rows(Database& db, int limit = 60, TitleKeyMemo* memo = nullptr);
// Groups of at least two videos sharing a folder (a generic one excepted) or a saga key,
// largest first, at most six rows of each.
QList<VideoRow> fetch_saga_rows(Database& db, int limit = 100, TitleKeyMemo* memo = nullptr);

// The featured video: the pinned one while it is unprotected and its file exists (otherwise
// hero_override_id is cleared for good), else a video in progress, else the one opened last,
// else the best unprotected one. A step that fails is skipped: never throws.
std::optional<VideoRow> fetch_hero_candidate_row(Database& db, std::optional<qint64>& hero_override_id);

} // namespace orvela
