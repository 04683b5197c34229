// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include "library/browse_state.h"
#include "library/video_row.h"

namespace orvela {

class Database;

// How a section's rows are ordered. The last kind belongs to the three sections whose rows
// come from the recommendation lists, which order them themselves.
enum class SectionOrder { Default, ByFolder, NewestFirst, Featured, Recommendations };

// One side-bar section: its filter key, button label, header title, the condition it adds
// to the row query (empty when none) and its order.
struct SectionDefinition {
    SectionKey key = SectionKey::Smart;
    QString nav_label;
    QString title;
    QString condition;
    SectionOrder order = SectionOrder::Default;
};

// Every section, in side-bar order.
const QList<SectionDefinition>& section_definitions();
// The section of a filter key, or nullptr for a key outside the table.
const SectionDefinition* find_section(SectionKey key);
// True for `similar`, `next_episode` and `sagas`, whose rows are not a query of the browser.
bool is_recommendation_section(SectionKey key);

// " ORDER BY ..." as appended to the row query; empty for SectionOrder::Recommendations.
QString section_order_sql(SectionOrder order);

// The header above the grid: the section title, " · " and the letter when one is active,
// or "Recherche globale · " and the search text while searching, followed by " · lettre "
// and the letter when one is active.
QString section_title_for(const BrowseState& state);

// The page size actually asked for: display_limit, at least 60.
int effective_display_limit(int display_limit);

struct SectionQuery {
    QString sql;
    QVariantList params;
};

// The trigram index's query for the state's search: every three-letter piece of the literal
// runs (between "%" and "_") of each folded word, all required; a row that matches the search
// holds them all. A word naming an episode ("s01e02", "1x02") gives none, since a row may
// match it by its season and episode. Empty when no run is three letters long, or the text
// holds a NUL (where LIKE stops reading it).
QString search_candidates_match(const BrowseState& state);

// The statement and its parameters for the grid of the browse state: when searching, the
// trigram index's query when candidates names one (its rows read by id when
// few_candidates, else tested on the way), then for each word of the search (split at
// blanks, each once, in the order typed) nine search patterns, and a season and an episode
// when the word names one ("s01e02", "S1E2", "1x02"); then the letter (when one is
// active), then the limit + 1. Every word must match, in any order, one of the columns; a
// text of more than 24 different words is one piece. For the three recommendation sections
// the statement is never run; it is built as for a key with no condition.
SectionQuery build_section_query(const BrowseState& state, const QString& candidates = QString(),
                                 bool few_candidates = true);

// The rows of the browse state's section, search and letter: at most the page size + 1, the
// extra row telling the grid that more exist. Nothing for the three recommendation sections,
// whose rows are the dashboard's lists (the window reads those). Database errors reach the
// caller.
QList<VideoRow> fetch_rows(Database& db, const BrowseState& state);

} // namespace orvela
