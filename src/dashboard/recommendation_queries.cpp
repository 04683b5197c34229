// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/recommendation_queries.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <utility>
#include <vector>

#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QSet>

#include "dashboard/recommendation_scan.h"
#include "dashboard/title_key_memo.h"
#include "library/search_fold.h"
#include "library/extras_and_parts.h"
#include "library/video_display_title.h"
#include "library/database.h"
#include "library/video_rules.h"
#include "app/logging.h"

namespace orvela {

using namespace recommendation;

namespace {

// Plain lists: SQLite filters, orders and limits. Those that a partial index of the library
// serves (library_schema.cpp) name it: read in its order, they stop at the limit whatever the
// library's size, where SQLite left to itself would sort every row in progress.
const QString kContinueSql = "SELECT * FROM videos INDEXED BY idx_videos_continue WHERE " +
                             unprotected_in_progress_sql() +
                             " AND " ORVELA_LISTED_VIDEO_SQL
                             " ORDER BY updated_at DESC, last_opened DESC, title COLLATE NOCASE ASC LIMIT ?";

const QString kRecentSql =
    QStringLiteral("SELECT * FROM videos WHERE COALESCE(protected,0)=0 AND " ORVELA_LISTED_VIDEO_SQL
                   " ORDER BY created_at DESC, id DESC LIMIT ?");

const QString kTrendingSql =
    QStringLiteral("SELECT * FROM videos WHERE COALESCE(protected,0)=0 AND " ORVELA_LISTED_VIDEO_SQL " "
                   "ORDER BY COALESCE(play_count,0) DESC, COALESCE(favorite,0) "
                   "DESC, last_opened DESC, created_at DESC LIMIT ?");

// Read in the order of its expression index.
const QString kRecommendedSql =
    "SELECT * FROM videos WHERE COALESCE(protected,0)=0 AND " ORVELA_LISTED_VIDEO_SQL " ORDER BY " +
    recommendation_score_sql() + " DESC, updated_at DESC, created_at DESC LIMIT ?";

const QString kSeriesInProgressSql =
    "SELECT * FROM videos INDEXED BY idx_videos_series_in_progress WHERE " +
    unprotected_series_in_progress_sql() +
    " AND " ORVELA_LISTED_VIDEO_SQL
    " ORDER BY last_opened DESC, folder COLLATE NOCASE ASC, season ASC, episode ASC LIMIT ?";

// Reference of the similar list.
const QString kLastContextSql =
    QStringLiteral("SELECT * FROM videos WHERE COALESCE(protected,0)=0 AND " ORVELA_LISTED_VIDEO_SQL " "
                   "ORDER BY last_opened IS NULL ASC, last_opened DESC, play_count DESC, id DESC LIMIT 1");

// The similar list reads only the columns its scoring needs, the row's stored saga key among
// them; the few rows kept are then read whole by id. Filters and orders are those of the list
// itself.
const QString kSimilarColumns = QStringLiteral(
    "SELECT id, title, path, folder, favorite, play_count, watched, (SELECT title_key FROM video_keys "
    "WHERE video_keys.id = videos.id) FROM videos ");
const QString kSimilarScanSql =
    kSimilarColumns +
    QStringLiteral("WHERE COALESCE(protected,0)=0 AND " ORVELA_LISTED_VIDEO_SQL " AND id<>? ORDER BY id ASC");
// The rows that may share the reference's saga key (stored with each row), folder or title
// words (their folded texts hold the folder's and the words' folded letters): only those can
// score from what they share with it.
const QString kSimilarSharingSql =
    kSimilarColumns +
    QStringLiteral("WHERE COALESCE(protected,0)=0 AND " ORVELA_LISTED_VIDEO_SQL
                   " AND id<>? AND (id IN (SELECT id FROM video_keys WHERE "
                   "title_key = ?) OR id IN (SELECT rowid FROM video_search WHERE video_search MATCH ?))");
const QString kSimilarSameKeySql =
    kSimilarColumns + QStringLiteral("WHERE COALESCE(protected,0)=0 AND " ORVELA_LISTED_VIDEO_SQL
                                     " AND id<>? AND id IN (SELECT id FROM video_keys WHERE title_key = ?)");
// The rows that may score from being a favourite or played, whatever they share.
const QString kSimilarLikedSql =
    kSimilarColumns +
    QStringLiteral("WHERE COALESCE(protected,0)=0 AND " ORVELA_LISTED_VIDEO_SQL
                   " AND id<>? AND (COALESCE(favorite,0) != 0 OR COALESCE(play_count,0) != 0)");

// Featured video.
const QString kHeroOverrideSql = QStringLiteral(
    "SELECT * FROM videos WHERE id=? AND COALESCE(protected,0)=0 AND " ORVELA_LISTED_VIDEO_SQL "");
const QString kHeroInProgressSql =
    "SELECT * FROM videos INDEXED BY idx_videos_hero_in_progress WHERE " + unprotected_in_progress_sql() +
    " AND " ORVELA_LISTED_VIDEO_SQL " ORDER BY last_opened DESC, updated_at DESC LIMIT 1";
const QString kHeroOpenedSql =
    QStringLiteral("SELECT * FROM videos WHERE COALESCE(protected,0)=0 AND " ORVELA_LISTED_VIDEO_SQL " AND "
                   "last_opened IS NOT NULL ORDER BY last_opened DESC LIMIT 1");
const QString kHeroAnySql = QStringLiteral(
    "SELECT * FROM videos WHERE COALESCE(protected,0)=0 AND " ORVELA_LISTED_VIDEO_SQL " "
    "ORDER BY COALESCE(favorite,0) DESC, COALESCE(play_count,0) DESC, created_at DESC LIMIT 1");

// The weights form tiers. A favourite mark and capped plays give at most 8 + 10 = 18, so a watched
// video sharing one title word (25 - 5 = 20) still ranks above an unrelated favourite. Four shared
// words equal a key match (100), and a shared folder alone beats either.
constexpr int kSimilarFolderPoints = 120;
constexpr int kSimilarKeyPoints = 100;
constexpr int kSimilarWordPoints = 25;
constexpr int kSimilarFavoritePoints = 8;
// Has the type of the play count it is compared with, because std::min needs both arguments of one
// type.
constexpr qint64 kSimilarPlayCountCap = 10;
constexpr int kSimilarWatchedPenalty = 5;

// The trigram index's query for the rows whose folded texts hold the folder or one of the
// words, each as one piece (its three-letter pieces all required, at most twelve of them):
// an empty text when there is neither, no value when the folder has fewer than three letters
// (or a NUL, where the folded texts stop), and then the index cannot say which rows hold it.
std::optional<QString> similar_sharing_match(const QString& folder, const QSet<QString>& words)
{
    constexpr qsizetype kMaxPieces = 12;
    QStringList groups;
    for (const QString& text : QStringList(words.cbegin(), words.cend()) + QStringList{folder}) {
        if (text.isEmpty()) {
            continue;
        }
        const QList<uint> code_points = search_fold(text).toUcs4();
        if (code_points.size() < 3 || text.contains(QChar(0))) {
            return std::nullopt;
        }
        QStringList pieces;
        for (qsizetype i = 0; i + 3 <= code_points.size() && pieces.size() < kMaxPieces; ++i) {
            QString piece =
                QString::fromUcs4(reinterpret_cast<const char32_t*>(code_points.constData() + i), 3);
            piece =
                QLatin1Char('"') + piece.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            if (!pieces.contains(piece)) {
                pieces << piece;
            }
        }
        groups << QLatin1Char('(') + pieces.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    return groups.join(QStringLiteral(" OR "));
}

// Expects sql to have a single placeholder, its LIMIT. The clamp matters because SQLite takes a
// negative LIMIT as no limit at all.
QList<VideoRow> query_limited(Database& db, const QString& sql, int limit)
{
    return db.query_rows(sql, {clamp_limit(limit)});
}

QList<VideoRow> query_limited_or_empty(Database& db, const QString& sql, int limit)
{
    try {
        return query_limited(db, sql, limit);
    } catch (const std::exception& e) {
        qCWarning(lc_dashboard).noquote() << QStringLiteral("Accueil : liste illisible :") << e.what();
        return {};
    }
}

// Steps the statement once, so further rows are not read. No row gives nullopt, while an error
// passes through: the callers hold the try blocks and choose what a failure means.
std::optional<VideoRow> first_row(Database& db, const QString& sql, const QVariantList& params = {})
{
    Statement statement(db, sql);
    statement.bind_all(params);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.row();
}

} // namespace

std::optional<VideoRow> last_context_row(Database& db, std::optional<qint64> selected_video_id)
{
    // One try covers both reads, so an error while reading the selection ends in nullopt without
    // trying the last opened video.
    try {
        if (selected_video_id) {
            const std::optional<VideoRow> selected = fetch_video_by_id(db, *selected_video_id);
            // This path does not use the protected filter of the SQL above, so protection is
            // tested on the row itself. A missing or protected selection falls through to the last
            // opened video.
            if (selected && !is_protected_video(*selected)) {
                return selected;
            }
        }
        return first_row(db, kLastContextSql);
    } catch (const std::exception& e) {
        qCWarning(lc_dashboard).noquote()
            << QStringLiteral("Accueil : dernière vidéo illisible :") << e.what();
        return std::nullopt;
    }
}

QList<VideoRow> fetch_similar_rows(Database& db, const BrowseState& state,
                                   std::optional<qint64> selected_video_id, TitleKeyMemo* memo)
{
    const std::optional<VideoRow> reference = last_context_row(db, selected_video_id);
    if (!reference) {
        return {};
    }
    TitleKeyMemo own_memo;
    TitleKeyMemo& keys = memo ? *memo : own_memo;

    const QString reference_title = video_display_title(*reference);
    const QString reference_key = keys.key(reference_title);
    const QSet<QString> reference_words = keys.common_words(reference_title);
    const QString reference_folder = reference->text(QStringLiteral("folder")).toLower().trimmed();
    const QString search = state.search_text.trimmed().toLower();

    // Every word of the common words is a piece of the lower-cased title, so a title that does
    // not contain the word cannot match it: most rows are then scored without computing their
    // words. The saga keys are stored with the rows.

    struct Scored {
        qint64 id;
        int score;
        QString lower_title;
    };
    // Ids break the ties last, so the order does not depend on the order rows are read in.
    const auto before = [](const Scored& a, const Scored& b) {
        if (a.score != b.score) {
            return a.score > b.score;
        }
        if (const int by_title = compare_code_points(a.lower_title, b.lower_title); by_title != 0) {
            return by_title < 0;
        }
        return a.id < b.id;
    };
    // The best rows so far, in order: only the first SIMILAR_ROWS_LIMIT are ever kept.
    std::vector<Scored> kept;
    QSet<qint64> scored_ids;
    // Rows that scored from what they share with the reference: 20 points at the least, more
    // than being a favourite and played can ever give (18).
    int sharing = 0;

    // Scores the rows of a statement over kSimilarColumns, each row once.
    const auto score_rows = [&](Statement& scan, bool remember) {
        while (scan.step()) {
            const qint64 id = scan.value(0).toLongLong();
            if (remember) {
                if (scored_ids.contains(id)) {
                    continue;
                }
                scored_ids.insert(id);
            }
            const QString display =
                video_display_title(text_or_empty(scan.value(1)), text_or_empty(scan.value(2)));
            const QString lower_title = display.toLower();
            const QString folder = text_or_empty(scan.value(3)).toLower().trimmed();
            if (!search.isEmpty() && !lower_title.contains(search) && !folder.contains(search)) {
                continue;
            }

            int shared = 0;
            if (!reference_folder.isEmpty() && reference_folder == folder) {
                shared += kSimilarFolderPoints;
            }
            if (!reference_key.isEmpty() && text_or_empty(scan.value(7)) == reference_key) {
                shared += kSimilarKeyPoints;
            }
            if (!reference_words.isEmpty()) {
                const bool may_share =
                    std::any_of(reference_words.cbegin(), reference_words.cend(),
                                [&](const QString& word) { return lower_title.contains(word); });
                if (may_share) {
                    const QSet<QString> words = keys.common_words(display);
                    for (const QString& word : reference_words) {
                        if (words.contains(word)) {
                            shared += kSimilarWordPoints;
                        }
                    }
                }
            }
            int score = shared;
            if (integer_or_zero(scan.value(4), u"favorite") != 0) {
                score += kSimilarFavoritePoints;
            }
            const qint64 play_count = integer_or_zero(scan.value(5), u"play_count");
            if (play_count != 0) {
                score += int(std::min(play_count, kSimilarPlayCountCap));
            }
            if (integer_or_zero(scan.value(6), u"watched") != 0) {
                score -= kSimilarWatchedPenalty;
            }
            if (score > 0) {
                if (shared > 0) {
                    ++sharing;
                }
                Scored row{id, score, lower_title};
                if (kept.size() == std::size_t(SIMILAR_ROWS_LIMIT) && !before(row, kept.back())) {
                    continue;
                }
                kept.insert(std::upper_bound(kept.begin(), kept.end(), row, before), std::move(row));
                if (kept.size() > std::size_t(SIMILAR_ROWS_LIMIT)) {
                    kept.pop_back();
                }
            }
        }
    };

    const std::optional<QString> sharing_match = similar_sharing_match(reference_folder, reference_words);
    if (!sharing_match) {
        // A folder too short for the trigram index to look up: every row is scored.
        Statement scan(db, kSimilarScanSql);
        scan.bind(1, reference->id());
        score_rows(scan, false);
    } else {
        // Only the rows that share something with the reference, then, when they are fewer
        // than the list holds, the favourites and played ones: every other row scores 0 or less.
        // An empty key or match asks for nothing (null matches no row).
        const QVariant key = reference_key.isEmpty() ? QVariant() : QVariant(reference_key);
        const auto score_sharing = [&](const QString& match) {
            Statement shared_rows(db, match.isEmpty() ? kSimilarSameKeySql : kSimilarSharingSql);
            shared_rows.bind_all(match.isEmpty() ? QVariantList{reference->id(), key}
                                                 : QVariantList{reference->id(), key, match});
            score_rows(shared_rows, true);
        };
        // First the few rows that may share the folder or the saga key. A row that shares
        // neither scores at most every title word and the most a favourite played often gets:
        // when the list is full of rows above that, no other row can enter it, and the rows
        // that only share a common title word (often most of the library) are never read.
        const std::optional<QString> folder_match = similar_sharing_match(reference_folder, {});
        const int without_folder_or_key = kSimilarWordPoints * int(reference_words.size()) +
                                          kSimilarFavoritePoints + int(kSimilarPlayCountCap);
        bool full = false;
        if (folder_match && *folder_match != *sharing_match) {
            score_sharing(*folder_match);
            full =
                kept.size() == std::size_t(SIMILAR_ROWS_LIMIT) && kept.back().score > without_folder_or_key;
        }
        if (!full) {
            score_sharing(*sharing_match);
        }
        if (sharing < SIMILAR_ROWS_LIMIT) {
            Statement liked(db, kSimilarLikedSql);
            liked.bind(1, reference->id());
            score_rows(liked, true);
        }
    }

    QList<qint64> ids;
    const std::size_t count = std::min<std::size_t>(kept.size(), SIMILAR_ROWS_LIMIT);
    ids.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i) {
        ids.append(kept[i].id);
    }
    return rows_by_ids(db, ids);
}

QList<VideoRow> fetch_continue_rows(Database& db, int limit)
{
    return query_limited(db, kContinueSql, limit);
}

QList<VideoRow> fetch_recent_rows(Database& db, int limit)
{
    return query_limited(db, kRecentSql, limit);
}

QList<VideoRow> fetch_trending_rows(Database& db, int limit)
{
    return query_limited_or_empty(db, kTrendingSql, limit);
}

QList<VideoRow> fetch_recommended_rows(Database& db, int limit)
{
    return query_limited_or_empty(db, kRecommendedSql, limit);
}

QList<VideoRow> fetch_series_in_progress_rows(Database& db, int limit)
{
    return query_limited_or_empty(db, kSeriesInProgressSql, limit);
}

// hero_override_id is both input and output: the caller sees it emptied when the pin could not be
// used.
std::optional<VideoRow> fetch_hero_candidate_row(Database& db, std::optional<qint64>& hero_override_id)
{
    if (hero_override_id) {
        try {
            const std::optional<VideoRow> pinned = first_row(db, kHeroOverrideSql, {*hero_override_id});
            if (pinned && !pinned->path().isEmpty() && QFileInfo::exists(pinned->path())) {
                return pinned;
            }
        } catch (const std::exception& e) {
            // Falls through: a pin that cannot be read is dropped like a missing one.
            qCWarning(lc_dashboard).noquote()
                << QStringLiteral("Accueil : vidéo choisie illisible :") << e.what();
        }
        // Reached whenever the pin was not returned: no such row, protected, no path, file not
        // found or a read error. A file on a drive that is merely unplugged drops the pin too.
        hero_override_id.reset();
    }
    // Tried in order of preference, each in its own try, so one failing query does not stop the
    // next. Unlike the pin, these rows are not checked against the disk.
    for (const QString& sql : {kHeroInProgressSql, kHeroOpenedSql, kHeroAnySql}) {
        try {
            if (std::optional<VideoRow> row = first_row(db, sql)) {
                return row;
            }
        } catch (const std::exception& e) {
            // The next step may still find a video.
            qCWarning(lc_dashboard).noquote()
                << QStringLiteral("Accueil : vidéo mise en avant illisible :") << e.what();
        }
    }
    // Either no unprotected video was found or the steps that might have found one failed.
    return std::nullopt;
}

} // namespace orvela
