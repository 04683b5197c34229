// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/section_query.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "library/database.h"
#include "library/extras_and_parts.h"
#include "library/search_fold.h"
#include "library/video_rules.h"

namespace orvela {

namespace {

const QString kInProgressCondition = in_progress_sql(u"COALESCE(progress, 0)");

const QString kFeaturedCondition = "(COALESCE(play_count,0) > 0 OR COALESCE(favorite,0)=1 OR " +
                                   progress_started_sql(u"COALESCE(progress,0)") +
                                   " OR created_at >= datetime('now','-45 days'))";

const char* const kDefaultOrder =
    " ORDER BY media_type ASC, title COLLATE NOCASE ASC, season ASC, episode ASC";
const char* const kFolderOrder =
    " ORDER BY folder COLLATE NOCASE ASC, title COLLATE NOCASE ASC, season ASC, episode ASC";
const char* const kNewestOrder = " ORDER BY created_at DESC, id DESC";
// Favourites, then videos in progress, then the most played and most recently opened.
const QString kFeaturedOrder =
    " ORDER BY COALESCE(favorite,0) DESC, CASE WHEN " + in_progress_sql(u"COALESCE(progress,0)") +
    " THEN 1 ELSE 0 END DESC, COALESCE(play_count,0) DESC, last_opened DESC, created_at DESC, "
    "title COLLATE NOCASE ASC";

// Matched against "%" + word + "%", in this order, once per word of the search; the pattern is
// bound once per expression.
// folded_like is LIKE on folded text (library/search_fold.h), so "amelie" finds "Amélie".
// The row's stored search text holds the same folded columns end to end: any row whose
// column matches the pattern matches it too, so one plain LIKE on it sets aside nearly every
// other row before the eight calls decide, column by column, as before.
const char* const kSearchClause =
    "(SELECT search_text FROM video_keys WHERE video_keys.id = videos.id) LIKE ? AND "
    "(folded_like(?, title) OR folded_like(?, clean_title) OR folded_like(?, folder) OR "
    "folded_like(?, year) OR folded_like(?, media_type) OR folded_like(?, path) OR "
    "folded_like(?, COALESCE(genres, '')) OR folded_like(?, COALESCE(summary, '')))";
constexpr int kSearchExpressionCount = 9;
// The rows whose stored text holds every three-letter piece of the search, found in the
// trigram index. When they are few, they are read by id and sorted; otherwise the page's
// order is walked and each row met is tested against them without reading it ("+" keeps
// SQLite from turning the test into reads by id).
const char* const kFewCandidatesClause = "id IN (SELECT rowid FROM video_search WHERE video_search MATCH ?)";
const char* const kManyCandidatesClause =
    "+id IN (SELECT rowid FROM video_search WHERE video_search MATCH ?)";
const char* const kCandidateCount =
    "SELECT COUNT(*) FROM (SELECT rowid FROM video_search WHERE video_search MATCH ? LIMIT ?)";
// Past this many rows holding the pieces, walking the page's order and stopping at the page
// size is the cheaper way: that many matches are met early.
constexpr int kFewCandidates = 4000;
// More pieces narrow the index's answer less and less, at a cost each.
constexpr int kMaxTrigrams = 12;

const char* const kUnprotectedClause = "COALESCE(protected, 0) = 0";
const char* const kProtectedClause = "COALESCE(protected, 0) = 1";

// Both read the index on title_letter(title).
const char* const kNotALetterClause = "title_letter(title) = '#'";
const char* const kLetterClause = "title_letter(title) = ?";

constexpr int kMinimumDisplayLimit = 60;

QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

// Past this many different words, a text is more likely pasted from somewhere than typed:
// it is looked for as one piece, as it was written.
constexpr int kMaxSearchWords = 24;

// "s01e02", "S1E2", "1x02": a season and an episode.
const QRegularExpression& episode_word()
{
    static const QRegularExpression pattern(QStringLiteral("^(?:s(\\d{1,3})e|(\\d{1,3})x)(\\d{1,4})$"));
    return pattern;
}

// One word of a search, folded as the columns are; "%" and "_" fold to themselves and keep
// their LIKE meaning. A word that names an episode also matches a row of that season and
// episode.
struct SearchWord {
    QString folded;
    std::optional<std::pair<int, int>> episode;
};

// The words of the state's search, each once, in the order typed: every one must match.
QList<SearchWord> search_words(const BrowseState& state)
{
    const QString folded = search_fold(state.search_text.trimmed());
    // Split where trimmed() trims, so that a one-word text is its own single word.
    QStringList words;
    QString word;
    const auto take_word = [&] {
        if (!word.isEmpty() && !words.contains(word)) {
            words << word;
        }
        word.clear();
    };
    for (const QChar c : folded) {
        if (c.isSpace()) {
            take_word();
        } else {
            word += c;
        }
    }
    take_word();
    if (words.size() > kMaxSearchWords) {
        words = QStringList{folded};
    }
    QList<SearchWord> out;
    for (const QString& word : words) {
        SearchWord entry{word, std::nullopt};
        const QRegularExpressionMatch match = episode_word().match(word);
        if (match.hasMatch()) {
            const QString season = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
            entry.episode = std::make_pair(season.toInt(), match.captured(3).toInt());
        }
        out << entry;
    }
    return out;
}

QString search_pattern(const QString& folded_word)
{
    return QLatin1Char('%') + folded_word + QLatin1Char('%');
}

} // namespace

QString search_candidates_match(const BrowseState& state)
{
    const QList<SearchWord> words = search_words(state);
    QStringList trigrams;
    for (const SearchWord& word : words) {
        if (word.folded.contains(QChar(0))) {
            return QString();
        }
    }
    for (const SearchWord& word : words) {
        // A row may hold an episode's word in its season and episode numbers only.
        if (word.episode) {
            continue;
        }
        const QList<uint> code_points = word.folded.toUcs4();
        QList<uint> run;
        const auto take_run = [&] {
            for (qsizetype i = 0; i + 3 <= run.size() && trigrams.size() < kMaxTrigrams; ++i) {
                QString trigram =
                    QString::fromUcs4(reinterpret_cast<const char32_t*>(run.constData() + i), 3);
                trigram = QLatin1Char('"') + trigram.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                          QLatin1Char('"');
                if (!trigrams.contains(trigram)) {
                    trigrams << trigram;
                }
            }
            run.clear();
        };
        for (const uint code_point : code_points) {
            if (code_point == '%' || code_point == '_') {
                take_run();
            } else {
                run << code_point;
            }
        }
        take_run();
    }
    return trigrams.join(QStringLiteral(" AND "));
}

const QList<SectionDefinition>& section_definitions()
{
    static const QList<SectionDefinition> sections{
        {SectionKey::Smart, QStringLiteral("🏠  Accueil"), QStringLiteral("Accueil"), QString(),
         SectionOrder::Default},
        {SectionKey::All, QStringLiteral("🎞  Toutes les vidéos"), QStringLiteral("Toutes les vidéos"),
         QString(), SectionOrder::Default},
        {SectionKey::Continue, QStringLiteral("▶  Continuer"), QStringLiteral("Continuer à regarder"),
         kInProgressCondition, SectionOrder::Default},
        {SectionKey::Unwatched, QStringLiteral("🕒  Non vus"), QStringLiteral("Vidéos non vues"),
         QStringLiteral("watched = 0"), SectionOrder::Default},
        {SectionKey::Favorites, QStringLiteral("♥  Favoris"), QStringLiteral("Favoris"),
         QStringLiteral("favorite = 1"), SectionOrder::Default},
        {SectionKey::Shorts, QStringLiteral("⚡  Shorts"), QStringLiteral("Shorts"),
         QStringLiteral("COALESCE(duration, 0) > 0 AND COALESCE(duration, 0) < 60"), SectionOrder::Default},
        {SectionKey::Folders, QStringLiteral("📂  Par dossiers"), QStringLiteral("Par dossiers"), QString(),
         SectionOrder::ByFolder},
        {SectionKey::Recent, QStringLiteral("✨  Récents"), QStringLiteral("Ajouts récents"),
         QStringLiteral("1=1"), SectionOrder::NewestFirst},
        {SectionKey::NextEpisode, QStringLiteral("📺  Épisodes suivants"), QStringLiteral("Épisodes suivants"),
         QString(), SectionOrder::Recommendations},
        {SectionKey::Sagas, QStringLiteral("📦  Sagas"), QStringLiteral("Sagas"), QString(),
         SectionOrder::Recommendations},
        {SectionKey::Featured, QStringLiteral("⭐  À l'affiche"), QStringLiteral("À l'affiche"),
         kFeaturedCondition, SectionOrder::Featured},
        {SectionKey::Similar, QStringLiteral("🧲  Même titre"),
         QStringLiteral("Même titre / même univers"), QString(), SectionOrder::Recommendations},
        {SectionKey::Films, QStringLiteral("🎬  Films"), QStringLiteral("Films"),
         QStringLiteral("media_type = 'Film'"), SectionOrder::Default},
        {SectionKey::Series, QStringLiteral("📺  Séries"), QStringLiteral("Séries"),
         QStringLiteral("media_type = 'Série'"), SectionOrder::Default},
        // The existence test runs on the fetched rows, after the query.
        {SectionKey::Missing, QStringLiteral("⚠  Introuvables"), QStringLiteral("Fichiers introuvables"),
         QStringLiteral("1=1"), SectionOrder::Default},
        // No condition of its own: it swaps the protection clause instead.
        {SectionKey::Protected, QStringLiteral("🔒  Protégé"), QStringLiteral("Espace protégé"), QString(),
         SectionOrder::Default},
    };
    return sections;
}

const SectionDefinition* find_section(SectionKey key)
{
    const QList<SectionDefinition>& sections = section_definitions();
    const auto found = std::find_if(sections.cbegin(), sections.cend(),
                                    [&key](const SectionDefinition& section) { return section.key == key; });
    return found == sections.cend() ? nullptr : &*found;
}

bool is_recommendation_section(SectionKey key)
{
    const SectionDefinition* section = find_section(key);
    return section && section->order == SectionOrder::Recommendations;
}

QString section_order_sql(SectionOrder order)
{
    switch (order) {
    case SectionOrder::Default:
        return latin1(kDefaultOrder);
    case SectionOrder::ByFolder:
        return latin1(kFolderOrder);
    case SectionOrder::NewestFirst:
        return latin1(kNewestOrder);
    case SectionOrder::Featured:
        return kFeaturedOrder;
    case SectionOrder::Recommendations:
        break;
    }
    return QString();
}

QString section_title_for(const BrowseState& state)
{
    const QString search = state.search_text.trimmed();
    if (!search.isEmpty()) {
        // The letter still narrows a search: said, so an empty page has its reason on screen.
        return QStringLiteral("Recherche globale · ") + search +
               (state.active_letter.isEmpty() ? QString()
                                              : QStringLiteral(" · lettre ") + state.active_letter);
    }
    const SectionDefinition* section = find_section(state.active_filter);
    QString title = section ? section->title : QStringLiteral("Vidéothèque");
    if (!state.active_letter.isEmpty()) {
        title += QStringLiteral(" · ") + state.active_letter;
    }
    return title;
}

int effective_display_limit(int display_limit)
{
    return std::max(display_limit, kMinimumDisplayLimit);
}

SectionQuery build_section_query(const BrowseState& state, const QString& candidates, bool few_candidates)
{
    const QString search = state.search_text.trimmed();
    const SectionDefinition* section = find_section(state.active_filter);
    QStringList clauses;
    QVariantList params;

    if (!search.isEmpty() && !candidates.isEmpty()) {
        clauses.append(latin1(few_candidates ? kFewCandidatesClause : kManyCandidatesClause));
        params.append(candidates);
    }
    if (!search.isEmpty()) {
        // Every word, in any order, in any of the columns.
        for (const SearchWord& word : search_words(state)) {
            const QString pattern = search_pattern(word.folded);
            for (int i = 0; i < kSearchExpressionCount; ++i) {
                params.append(pattern);
            }
            if (word.episode) {
                clauses.append(QStringLiteral("((") + latin1(kSearchClause) +
                               QStringLiteral(") OR (season = ? AND episode = ?))"));
                params.append(word.episode->first);
                params.append(word.episode->second);
            } else {
                clauses.append(latin1(kSearchClause));
            }
        }
    }

    // A search is global: it drops the section's condition but never leaves the protection rule.
    if (protected_space_open(state)) {
        clauses.append(latin1(kProtectedClause));
    } else {
        clauses.append(latin1(kUnprotectedClause));
        if (search.isEmpty() && section && !section->condition.isEmpty()) {
            clauses.append(section->condition);
        }
    }

    if (state.active_letter == QLatin1String("#")) {
        clauses.append(latin1(kNotALetterClause));
    } else if (!state.active_letter.isEmpty()) {
        clauses.append(latin1(kLetterClause));
        params.append(state.active_letter);
    }

    // Extras and the later parts of a film are shown under their film, never in a list.
    clauses.append(latin1(LISTED_VIDEO_SQL));

    SectionOrder order = section ? section->order : SectionOrder::Default;
    if (order == SectionOrder::Recommendations) {
        order = SectionOrder::Default;
    }

    QString sql = QStringLiteral("SELECT * FROM videos WHERE ") + clauses.join(QStringLiteral(" AND "));
    sql += section_order_sql(order);
    sql += QStringLiteral(" LIMIT ?");
    params.append(effective_display_limit(state.display_limit) + 1);
    return {sql, params};
}

QList<VideoRow> fetch_rows(Database& db, const BrowseState& state)
{
    const SectionKey key = state.active_filter;
    if (is_recommendation_section(key)) {
        return {};
    }

    for (const SearchWord& word : search_words(state)) {
        if (!db.like_pattern_fits(search_pattern(word.folded))) {
            return {};
        }
    }

    QString candidates;
    bool few = false;
    if (!state.search_text.trimmed().isEmpty()) {
        candidates = search_candidates_match(state);
        few = !candidates.isEmpty() &&
              db.query_value(latin1(kCandidateCount), {candidates, kFewCandidates + 1}).toLongLong() <=
                  kFewCandidates;
    }
    const SectionQuery query = build_section_query(state, candidates, few);
    QList<VideoRow> rows = db.query_rows(query.sql, query.params);

    // Only the page that the limited query returned is examined, so a large library is not
    // walked on disk at every reload.
    if (key == SectionKey::Missing) {
        rows.removeIf([](const VideoRow& row) { return QFileInfo::exists(row.path()); });
    }
    return rows;
}

} // namespace orvela
