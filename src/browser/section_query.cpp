// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/section_query.h"

#include <algorithm>
#include <limits>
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

// The rows of video_page_search that hold the pieces, in the default page order, step by
// step: read from the first, a page is found without reading what comes after it.
const char* const kPageRangeClause =
    "id IN (SELECT rowid & 4294967295 FROM video_page_search WHERE video_page_search MATCH ? AND "
    "rowid > ? AND rowid <= ?)";
const char* const kPageRangeEnd = "SELECT max(rowid) FROM (SELECT rowid FROM video_page_search WHERE "
                                  "video_page_search MATCH ? AND rowid > ? ORDER BY rowid LIMIT ?)";
// Runs of two letters are found through the index's list of pieces: every one that begins
// with them (each text ends with two separators, so that every letter begins a piece). A run
// of one letter is not: the pieces that begin with a common letter are many and large, and
// reading them costs more than the walk through the page's order, which meets that letter at
// once.
const char* const kPageTermsFrom = "SELECT term FROM video_page_terms WHERE term >= ? AND term < ? LIMIT ?";
// Two letters that begin more pieces than this narrow too little to be worth the query.
constexpr int kMaxShortRunPieces = 300;
// Rows of video_page_search read at a time while counting the page's rows, doubling each time.
constexpr int kFirstPageStep = 1024;
// Ids above this are not in video_page_search.
constexpr qint64 kLargestPageId = 0xFFFFFFFFLL;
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

namespace {

// The statement of build_section_query, its rows narrowed first by candidate_clause (when not
// empty) and its parameters.
SectionQuery section_query(const BrowseState& state, const QString& candidate_clause,
                           const QVariantList& candidate_params)
{
    const QString search = state.search_text.trimmed();
    const SectionDefinition* section = find_section(state.active_filter);
    QStringList clauses;
    QVariantList params;

    if (!search.isEmpty() && !candidate_clause.isEmpty()) {
        clauses.append(candidate_clause);
        params.append(candidate_params);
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

QString quoted_piece(QString piece)
{
    return QLatin1Char('"') + piece.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The query of video_page_search for the state's search: for each literal run (between "%"
// and "_") of each folded word, its three-letter pieces, or for a run of two letters any one
// piece that begins with them (unless too many do); all required. A word naming an episode
// gives none. Empty when nothing narrows the search (the text holds a NUL, or no run of two
// letters or more narrows it); no value when a run of two letters begins no piece: then no
// row holds it.
std::optional<QString> page_search_match(Database& db, const BrowseState& state)
{
    const QList<SearchWord> words = search_words(state);
    for (const SearchWord& word : words) {
        if (word.folded.contains(QChar(0))) {
            return QString();
        }
    }
    QStringList groups;
    int trigrams = 0;
    bool nothing = false;
    const auto take_run = [&](const QList<uint>& run) {
        if (run.size() < 2) {
            return;
        }
        if (run.size() == 2) {
            const QString letters =
                QString::fromUcs4(reinterpret_cast<const char32_t*>(run.constData()), run.size());
            const char32_t last = 0x10FFFF;
            const QString after = letters + QString::fromUcs4(&last, 1);
            const QList<VideoRow> terms =
                db.query_rows(latin1(kPageTermsFrom), {letters, after, kMaxShortRunPieces + 1});
            if (terms.isEmpty()) {
                nothing = true;
            } else if (terms.size() <= kMaxShortRunPieces) {
                QStringList pieces;
                for (const VideoRow& term : terms) {
                    pieces << quoted_piece(term.text(QStringLiteral("term")));
                }
                groups << QLatin1Char('(') + pieces.join(QStringLiteral(" OR ")) + QLatin1Char(')');
            }
            return;
        }
        for (qsizetype i = 0; i + 3 <= run.size() && trigrams < kMaxTrigrams; ++i) {
            const QString piece =
                quoted_piece(QString::fromUcs4(reinterpret_cast<const char32_t*>(run.constData() + i), 3));
            if (!groups.contains(piece)) {
                groups << piece;
                ++trigrams;
            }
        }
    };
    for (const SearchWord& word : words) {
        if (word.episode) {
            continue;
        }
        QList<uint> run;
        for (const uint code_point : word.folded.toUcs4()) {
            if (code_point == '%' || code_point == '_') {
                take_run(run);
                run.clear();
            } else {
                run << code_point;
            }
        }
        take_run(run);
        if (nothing) {
            return std::nullopt;
        }
    }
    return groups.join(QStringLiteral(" AND "));
}

// The statement and parameters of a search's rows among those counted: only the count, or the
// rows of the page's order up to limit.
SectionQuery counted_rows(SectionQuery query)
{
    const qsizetype order = query.sql.lastIndexOf(QStringLiteral(" ORDER BY "));
    query.sql = QStringLiteral("SELECT COUNT(*) FROM (") + query.sql.left(order) + QStringLiteral(")");
    query.params.removeLast();
    return query;
}

SectionQuery limited_to(SectionQuery query, qint64 limit)
{
    query.params.last() = limit;
    return query;
}

// Where the page's order meets the rows of a step of video_page_search whose type is "Film"
// or "Série": the type and the longest whole text of the title's first bytes. Nothing for the
// other steps.
std::optional<std::pair<QString, QString>> step_start(qint64 step)
{
    constexpr qint64 kTitleBits = 25;
    const qint64 type_class = step >> kTitleBits;
    const qint64 title_part = step & ((qint64(1) << kTitleBits) - 1);
    if ((type_class != 3 && type_class != 5) || title_part < 2 || title_part > (qint64(1) << 24) + 1) {
        return std::nullopt;
    }
    const qint64 bytes = title_part - 2;
    QByteArray prefix;
    for (const int shift : {16, 8, 0}) {
        const char byte = char((bytes >> shift) & 0xFF);
        if (byte == 0) {
            break;
        }
        prefix += byte;
    }
    // A letter cut by the three bytes is left out: the text before it still comes first.
    while (!prefix.isEmpty() && QString::fromUtf8(prefix).toUtf8() != prefix) {
        prefix.chop(1);
    }
    return std::make_pair(type_class == 3 ? QStringLiteral("Film") : QStringLiteral("S\u00e9rie"),
                          QString::fromUtf8(prefix));
}

// The page of a search in the default order, read through video_page_search: its rows are
// counted from the first step of the order on, until a step holds the page's last row. The
// page is the rows of the steps before that one, sorted, then the first ones of that step,
// read in the page's order from the step's first title on (or, for a step of no title or
// another type, sorted out of its rows).
QList<VideoRow> fetch_page_ordered(Database& db, const BrowseState& state, const QString& match)
{
    const qint64 wanted = effective_display_limit(state.display_limit) + 1;
    const auto range_query = [&](qint64 after, qint64 last) {
        return section_query(state, latin1(kPageRangeClause), {match, after, last});
    };
    constexpr qint64 kStep = qint64(1) << PAGE_ORDER_STEP_BITS;
    qint64 after = -1;
    qint64 counted = 0;
    for (qint64 chunk = kFirstPageStep;; chunk *= 2) {
        const QVariant end = db.query_value(latin1(kPageRangeEnd), {match, after, chunk});
        if (end.isNull()) {
            // Fewer rows than the page: all of them, sorted.
            const SectionQuery all = range_query(-1, std::numeric_limits<qint64>::max());
            return db.query_rows(all.sql, all.params);
        }
        const SectionQuery count = counted_rows(range_query(after, end.toLongLong()));
        counted += db.query_value(count.sql, count.params).toLongLong();
        after = end.toLongLong();
        if (counted >= wanted) {
            break;
        }
    }
    const qint64 step = after >> PAGE_ORDER_STEP_BITS;
    const SectionQuery before = range_query(-1, step * kStep - 1);
    QList<VideoRow> rows = db.query_rows(before.sql, before.params);
    if (rows.size() >= wanted) {
        return rows;
    }
    const qint64 rest = wanted - rows.size();
    const std::optional<std::pair<QString, QString>> start = step_start(step);
    SectionQuery last_step;
    if (start) {
        last_step = limited_to(
            section_query(
                state,
                QStringLiteral("media_type = ? AND title COLLATE NOCASE >= ? AND (SELECT page_key FROM "
                               "video_keys WHERE video_keys.id = videos.id) >= ?"),
                {start->first, start->second, step * kStep}),
            rest);
    } else {
        last_step = limited_to(range_query(step * kStep - 1, (step + 1) * kStep - 1), rest);
    }
    rows += db.query_rows(last_step.sql, last_step.params);
    return rows;
}

} // namespace

SectionQuery build_section_query(const BrowseState& state, const QString& candidates, bool few_candidates)
{
    if (candidates.isEmpty()) {
        return section_query(state, QString(), {});
    }
    return section_query(state, latin1(few_candidates ? kFewCandidatesClause : kManyCandidatesClause),
                         {candidates});
}

namespace {

// The rows of a section's statement: through video_page_search when the search is in the
// default order and narrowed by its pieces, else through the trigram index's candidates or
// the page's order.
QList<VideoRow> query_section_rows(Database& db, const BrowseState& state)
{
    const bool searching = !state.search_text.trimmed().isEmpty();
    const SectionDefinition* section = find_section(state.active_filter);
    const SectionOrder order = section ? section->order : SectionOrder::Default;
    if (searching && order == SectionOrder::Default &&
        db.query_value(QStringLiteral("SELECT COALESCE(max(id), 0) FROM videos")).toLongLong() <=
            kLargestPageId) {
        const std::optional<QString> match = page_search_match(db, state);
        if (!match) {
            return {};
        }
        if (!match->isEmpty()) {
            return fetch_page_ordered(db, state, *match);
        }
    }

    QString candidates;
    bool few = false;
    if (searching) {
        candidates = search_candidates_match(state);
        few = !candidates.isEmpty() &&
              db.query_value(latin1(kCandidateCount), {candidates, kFewCandidates + 1}).toLongLong() <=
                  kFewCandidates;
    }
    const SectionQuery query = build_section_query(state, candidates, few);
    return db.query_rows(query.sql, query.params);
}

} // namespace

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

    QList<VideoRow> rows = query_section_rows(db, state);

    // Only the page that the limited query returned is examined, so a large library is not
    // walked on disk at every reload.
    if (key == SectionKey::Missing) {
        rows.removeIf([](const VideoRow& row) { return QFileInfo::exists(row.path()); });
    }
    return rows;
}

} // namespace orvela
