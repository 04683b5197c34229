// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>

#include "dashboard/dashboard_sections.h"
#include "dashboard/library_stats.h"
#include "library/browse_state.h"
#include "library/video_row.h"

namespace orvela {

class Database;
class RecommendationMemo;

// True when the state shows the home view: the home section, nothing searched.
bool shows_home(const BrowseState& state);

// The rows of the state's section, search and letter, as the page shows them (at most the
// page size + 1). The similar, next-episode and saga sections are the recommendation lists,
// remembered by memo when one is given; every other section is the browser's query.
// Database errors reach the caller.
QList<VideoRow> read_section_rows(Database& db, const BrowseState& state,
                                  std::optional<qint64> selected_video_id,
                                  RecommendationMemo* memo = nullptr);

// What a read of the home view fetches: all of it at once, or its first rows (what the
// indexes answer, with the featured video) and then the rest (the lists that group the whole
// library, with the counters), so that the view is painted before the slow lists are done.
enum class HomePart { Whole, FirstRows, LaterRows };

// Everything a click reads for the central view, in one go on the library reader's worker.
struct ViewAnswer {
    BrowseState state;
    // The selection the similar lists were built around.
    std::optional<qint64> selected_video_id;
    bool home = false;
    // A page: its rows. The home view: its rows of cards and its featured video.
    QList<VideoRow> rows;
    QList<DashboardSection> sections;
    std::optional<VideoRow> hero;
    // The pinned featured video as it stands after the read (dropped when it is gone).
    std::optional<qint64> hero_override_id;
    // Read for every view but the home view's first rows.
    std::optional<LibraryStats> stats;
};

// Reads the view of state: the home view (the part of it asked) when home, else the page. memo is the
// reader's and keeps the whole-table lists and the counters between clicks. Database errors of the lists that
// report theirs reach the caller.
ViewAnswer read_view(Database& db, RecommendationMemo& memo, const BrowseState& state, bool home,
                     std::optional<qint64> selected_video_id, std::optional<qint64> hero_override_id,
                     HomePart part = HomePart::Whole);

} // namespace orvela
