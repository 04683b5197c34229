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
class RecommendationMemo;

// A row of the home dashboard: its title, its videos (at most DASHBOARD_ROW_LIMIT) and the
// line under the title.
struct DashboardSection {
    QString title;
    QList<VideoRow> rows;
    QString subtitle;
};

inline constexpr int DASHBOARD_ROW_LIMIT = 18;

// The rows of the home dashboard in display order, each list cut to DASHBOARD_ROW_LIMIT and
// the empty ones left out. Everything is read before anything is returned, so a DatabaseError
// from a list that reports its errors reaches the caller while the previous view is intact.
// memo, when given, answers the lists it knows for the library as it is and keeps the others.
// The same rows as the first ones followed by the later ones.
QList<DashboardSection> fetch_smart_dashboard_sections(Database& db, const BrowseState& state,
                                                       std::optional<qint64> selected_video_id,
                                                       RecommendationMemo* memo = nullptr);

// The first rows: the lists that the library's indexes answer (in progress, trending,
// recent, recommended, series in progress), read in a moment whatever the library's size.
QList<DashboardSection> fetch_first_dashboard_sections(Database& db, RecommendationMemo* memo = nullptr);

// The later rows: the lists that group the whole library (next episodes, the similar list
// around the selection, sagas), which take seconds in a very large one.
QList<DashboardSection> fetch_later_dashboard_sections(Database& db, const BrowseState& state,
                                                       std::optional<qint64> selected_video_id,
                                                       RecommendationMemo* memo = nullptr);

} // namespace orvela
