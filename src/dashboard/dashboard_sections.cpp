// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/dashboard_sections.h"

#include <functional>

#include "dashboard/recommendation_memo.h"
#include "dashboard/recommendation_queries.h"
#include "dashboard/title_key_memo.h"

namespace orvela {

namespace {

// Builds the home dashboard's sections as plain data, in the order of the append_section calls. A
// list is asked of the memo, if there is one, under a key of its own, and is otherwise read from
// the database by a fetch function; append_section then drops it if it is empty or cuts it if it
// is too long. These two limits are above the 18 rows a section keeps, so the cut is what sets the
// visible length.
constexpr int kShortListLimit = 30;
constexpr int kSagaListLimit = 40;

void append_section(QList<DashboardSection>& sections, const QString& title, QList<VideoRow> rows,
                    const QString& subtitle)
{
    if (rows.isEmpty()) {
        return;
    }
    // Thirty recent rows become 18, twelve stay twelve. The list is taken by value, so the cut
    // leaves one held by the memo whole.
    if (rows.size() > DASHBOARD_ROW_LIMIT) {
        rows.resize(DASHBOARD_ROW_LIMIT);
    }
    sections.append({title, std::move(rows), subtitle});
}

// A home list, kept by memo (when given) under its own key.
QList<VideoRow> remembered_list(RecommendationMemo* memo, const QString& key,
                                const std::function<QList<VideoRow>()>& compute)
{
    // The prefix keeps the short names of the home lists in a group of their own: "continue" is
    // looked up as "home", a newline, then "continue". Without a memo, compute runs on every call.
    return memo ? memo->remembered(QStringLiteral("home\n") + key, compute) : compute();
}

} // namespace

QList<DashboardSection> fetch_smart_dashboard_sections(Database& db, const BrowseState& state,
                                                       std::optional<qint64> selected_video_id,
                                                       RecommendationMemo* memo)
{
    // C++ does not fix which of the two calls runs first, so neither may rely on the other; the
    // first sections still come first in the result.
    return fetch_first_dashboard_sections(db, memo) +
           fetch_later_dashboard_sections(db, state, selected_video_id, memo);
}

QList<DashboardSection> fetch_first_dashboard_sections(Database& db, RecommendationMemo* memo)
{
    QList<DashboardSection> sections;
    append_section(sections, QStringLiteral("▶ Continuer à regarder"),
                   remembered_list(memo, QStringLiteral("continue"),
                                   [&] { return fetch_continue_rows(db, kShortListLimit); }),
                   QStringLiteral("Reprends les vidéos commencées, sans chercher dans les dossiers."));
    append_section(sections, QStringLiteral("🔥 Tendance Orvela"),
                   remembered_list(memo, QStringLiteral("trending"),
                                   [&] { return fetch_trending_rows(db, kShortListLimit); }),
                   QStringLiteral("Les vidéos qui ressortent naturellement selon tes lectures et favoris."));
    append_section(sections, QStringLiteral("✨ Ajouts récents"),
                   remembered_list(memo, QStringLiteral("recent"),
                                   [&] { return fetch_recent_rows(db, kShortListLimit); }),
                   QStringLiteral("Ce qui vient d'arriver dans ta vidéothèque locale."));
    append_section(sections, QStringLiteral("💜 Recommandé pour vous"),
                   remembered_list(memo, QStringLiteral("recommended"),
                                   [&] { return fetch_recommended_rows(db, kShortListLimit); }),
                   QStringLiteral("Score Orvela local : favoris, progression, lectures et fraîcheur."));
    append_section(sections, QStringLiteral("📺 Séries en cours"),
                   remembered_list(memo, QStringLiteral("series"),
                                   [&] { return fetch_series_in_progress_rows(db, kShortListLimit); }),
                   QStringLiteral("Les épisodes et séries déjà entamés."));
    return sections;
}

// The key memo lives for one call and the lambdas hold it by reference, so a compute function must
// run before this returns and must not be stored for later.
QList<DashboardSection> fetch_later_dashboard_sections(Database& db, const BrowseState& state,
                                                       std::optional<qint64> selected_video_id,
                                                       RecommendationMemo* memo)
{
    // The similar, next-episode and saga lists share the saga keys of the titles they meet.
    TitleKeyMemo keys;
    QList<DashboardSection> sections;
    append_section(sections, QStringLiteral("📺 Épisodes suivants"),
                   remembered_list(memo, QStringLiteral("next_episode"),
                                   [&] { return fetch_next_episode_rows(db, kShortListLimit, &keys); }),
                   QStringLiteral("Orvela tente de retrouver la suite logique des séries."));
    // The same list as the similar section's: one computation serves both.
    const auto similar = [&] { return fetch_similar_rows(db, state, selected_video_id, &keys); };
    // This list depends on the state and the selection, so both go into its key, where the other
    // sections use a fixed word. It bypasses remembered_list because the home prefix would give it
    // another key than the one shared with the similar section. No limit is passed to the fetch,
    // so the cut in append_section is what bounds the row.
    append_section(sections, QStringLiteral("🧲 Dans le même univers"),
                   memo ? memo->remembered(RecommendationMemo::similar_key(state, selected_video_id), similar)
                        : similar(),
                   QStringLiteral("Titres proches, sagas et dossiers similaires."));
    append_section(sections, QStringLiteral("📦 Sagas et collections"),
                   remembered_list(memo, QStringLiteral("sagas"),
                                   [&] { return fetch_saga_rows(db, kSagaListLimit, &keys); }),
                   QStringLiteral("Regroupements locaux détectés sans cloud."));
    return sections;
}

} // namespace orvela
