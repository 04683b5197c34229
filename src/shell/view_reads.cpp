// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/view_reads.h"

#include "browser/section_query.h"
#include "dashboard/recommendation_memo.h"
#include "dashboard/recommendation_queries.h"

namespace orvela {

// Turns a browse state into database reads and packs the results into one answer for the central
// view. The caller settles whether the home view is meant and passes it as home; read_view() then
// fills either the dashboard sections and the hero, or the plain rows through read_section_rows().
// The memo is handed down to the slower reads, so repeated clicks can reuse their lists.
bool shows_home(const BrowseState& state)
{
    return state.active_filter == SectionKey::Smart && state.search_text.trimmed().isEmpty();
}

QList<VideoRow> read_section_rows(Database& db, const BrowseState& state,
                                  std::optional<qint64> selected_video_id, RecommendationMemo* memo)
{
    // These three apply their own caps and ignore the letter and the page size.
    const SectionKey key = state.active_filter;
    if (key == SectionKey::Similar) {
        // Only the similar list takes the state and the selection; the other two are fetched
        // without either.
        return memo ? memo->similar_rows(state, selected_video_id)
                    : fetch_similar_rows(db, state, selected_video_id);
    }
    if (key == SectionKey::NextEpisode) {
        return memo ? memo->next_episode_rows() : fetch_next_episode_rows(db);
    }
    if (key == SectionKey::Sagas) {
        return memo ? memo->saga_rows() : fetch_saga_rows(db);
    }
    return fetch_rows(db, state);
}

ViewAnswer read_view(Database& db, RecommendationMemo& memo, const BrowseState& state, bool home,
                     std::optional<qint64> selected_video_id, std::optional<qint64> hero_override_id,
                     HomePart part)
{
    ViewAnswer answer;
    answer.state = state;
    answer.selected_video_id = selected_video_id;
    answer.home = home;
    // The hero stays unset here because it came with FirstRows, so an empty hero in this answer
    // does not mean that there is none.
    if (home && part == HomePart::LaterRows) {
        answer.sections = fetch_later_dashboard_sections(db, state, selected_video_id, &memo);
        answer.hero_override_id = hero_override_id;
    } else if (home) {
        answer.sections = part == HomePart::FirstRows
                              ? fetch_first_dashboard_sections(db, &memo)
                              : fetch_smart_dashboard_sections(db, state, selected_video_id, &memo);
        if (hero_override_id) {
            // This call can drop a pinned id whose video is gone, so the id is copied into the
            // answer only afterwards.
            answer.hero = fetch_hero_candidate_row(db, hero_override_id);
        } else {
            // Without a pinned video the pick depends on the library alone: kept with the lists.
            const QList<VideoRow> hero = memo.remembered(QStringLiteral("hero"), [&db] {
                std::optional<qint64> none;
                const std::optional<VideoRow> row = fetch_hero_candidate_row(db, none);
                // The memo is given lists of rows, so the optional row becomes a list of one or
                // none and is unwrapped below.
                return row ? QList<VideoRow>{*row} : QList<VideoRow>{};
            });
            if (!hero.isEmpty()) {
                answer.hero = hero.first();
            }
        }
        answer.hero_override_id = hero_override_id;
    } else {
        answer.rows = read_section_rows(db, state, selected_video_id, &memo);
        answer.hero_override_id = hero_override_id;
    }
    // A page ignores part and gets its counters in any case.
    if (!home || part != HomePart::FirstRows) {
        answer.stats = memo.library_stats();
    }
    return answer;
}

} // namespace orvela
