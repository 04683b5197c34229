// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/recommendation_memo.h"

#include "dashboard/recommendation_queries.h"

namespace orvela {

namespace {

// Similar lists for other selections pile up as the user moves around the library; past
// this many, they are forgotten and computed again when asked.
constexpr qsizetype kMaxLists = 48;

} // namespace

void RecommendationMemo::follow_changes()
{
    const ChangeStamp now = m_db.change_stamp();
    if (!(now == m_stamp)) {
        clear();
        m_stamp = now;
    }
}

LibraryStats RecommendationMemo::library_stats()
{
    follow_changes();
    if (!m_stats) {
        const quint64 interrupts = m_db.interrupt_count();
        const LibraryStats stats = fetch_library_stats(m_db);
        // A failed count answers zeros, like an empty library, which costs nothing to count:
        // neither is kept, nor counts cut short by an interrupted read.
        if (stats.total > 0 && m_db.change_stamp() == m_stamp && m_db.interrupt_count() == interrupts) {
            m_stats = stats;
        }
        return stats;
    }
    return *m_stats;
}

QList<VideoRow> RecommendationMemo::remembered(const QString& key,
                                               const std::function<QList<VideoRow>()>& compute)
{
    follow_changes();
    const auto found = m_lists.constFind(key);
    if (found != m_lists.constEnd()) {
        return found.value();
    }
    const quint64 interrupts = m_db.interrupt_count();
    QList<VideoRow> rows = compute();
    // A list that wrote nothing leaves the stamp as it was; one that did is not kept, nor one
    // whose read was interrupted (some lists answer short instead of failing).
    if (m_db.change_stamp() == m_stamp && m_db.interrupt_count() == interrupts) {
        if (m_lists.size() >= kMaxLists) {
            m_lists.clear();
        }
        m_lists.insert(key, rows);
    }
    return rows;
}

QString RecommendationMemo::similar_key(const BrowseState& state, std::optional<qint64> selected_video_id)
{
    return QStringLiteral("similar\n%1\n%2")
        .arg(selected_video_id ? QString::number(*selected_video_id) : QStringLiteral("-"),
             state.search_text.trimmed());
}

QList<VideoRow> RecommendationMemo::similar_rows(const BrowseState& state,
                                                 std::optional<qint64> selected_video_id)
{
    return remembered(similar_key(state, selected_video_id),
                      [&] { return fetch_similar_rows(m_db, state, selected_video_id); });
}

QList<VideoRow> RecommendationMemo::next_episode_rows()
{
    return remembered(QStringLiteral("next_episode"), [&] { return fetch_next_episode_rows(m_db); });
}

QList<VideoRow> RecommendationMemo::saga_rows()
{
    return remembered(QStringLiteral("sagas"), [&] { return fetch_saga_rows(m_db); });
}

} // namespace orvela
