// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QString>

#include "dashboard/library_stats.h"
#include "library/browse_state.h"
#include "library/database.h"
#include "library/video_row.h"

namespace orvela {

// The counters, the lists behind the home view and the similar, next-episode and saga sections, kept
// between views: asked again while the library has not changed, a list is answered from
// memory instead of reading the whole table again. Any change to the library (a flag, a
// position, a scan, a write by another connection) forgets them all. Used on the thread of
// its connection only (the library reader's worker, in the program).
class RecommendationMemo {
public:
    explicit RecommendationMemo(Database& db) : m_db(db) {}

    // The list under key, computed by compute when it is not known for the library as it is
    // now. An error of compute reaches the caller and nothing is kept.
    QList<VideoRow> remembered(const QString& key, const std::function<QList<VideoRow>()>& compute);

    // The counters over the whole table, read again only once the library changed.
    LibraryStats library_stats();

    // Forgets every list.
    void clear()
    {
        m_lists.clear();
        m_stats.reset();
    }
    // How many lists are kept now.
    qsizetype size() const { return m_lists.size(); }

    // The key of the similar list around the selection, shared by the section and the home row.
    static QString similar_key(const BrowseState& state, std::optional<qint64> selected_video_id);

    // The three recommendation sections of the browser.
    QList<VideoRow> similar_rows(const BrowseState& state, std::optional<qint64> selected_video_id);
    QList<VideoRow> next_episode_rows();
    QList<VideoRow> saga_rows();

private:
    // Forgets everything when the library changed since the stamp was taken.
    void follow_changes();

    Database& m_db;
    std::optional<LibraryStats> m_stats;
    ChangeStamp m_stamp;
    QHash<QString, QList<VideoRow>> m_lists;
};

} // namespace orvela
