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

#include "dashboard/title_key_memo.h"
#include "library/video_display_title.h"
#include "library/database.h"
#include "library/video_rules.h"
#include "app/logging.h"

namespace orvela {

namespace {

// Plain lists: SQLite filters, orders and limits.
const QString kContinueSql = "SELECT * FROM videos WHERE COALESCE(protected,0)=0 AND " +
                             in_progress_sql(u"COALESCE(progress,0)") +
                             " ORDER BY updated_at DESC, last_opened DESC, title COLLATE NOCASE ASC LIMIT ?";

const QString kRecentSql = QStringLiteral(
    "SELECT * FROM videos WHERE COALESCE(protected,0)=0 ORDER BY created_at DESC, id DESC LIMIT ?");

const QString kTrendingSql = QStringLiteral("SELECT * FROM videos WHERE COALESCE(protected,0)=0 "
                                            "ORDER BY COALESCE(play_count,0) DESC, COALESCE(favorite,0) "
                                            "DESC, last_opened DESC, created_at DESC LIMIT ?");

const QString kRecommendedSql =
    "SELECT * FROM videos WHERE COALESCE(protected,0)=0 "
    "ORDER BY ((COALESCE(favorite,0) * 30) + (COALESCE(play_count,0) * 4) + (CASE WHEN " +
    in_progress_sql(u"COALESCE(progress,0)") +
    " THEN 18 ELSE 0 END) + "
    "(CASE WHEN COALESCE(watched,0)=0 THEN 8 ELSE 0 END)) DESC, updated_at DESC, created_at DESC LIMIT ?";

const QString kSeriesInProgressSql =
    QStringLiteral("SELECT * FROM videos WHERE COALESCE(protected,0)=0 AND media_type='Série' "
                   "AND (") +
    progress_started_sql(u"COALESCE(progress,0)") +
    " OR COALESCE(play_count,0) > 0 OR last_opened IS NOT NULL) "
    "ORDER BY last_opened DESC, folder COLLATE NOCASE ASC, season ASC, episode ASC LIMIT ?";

// Reference of the similar list.
const QString kLastContextSql =
    QStringLiteral("SELECT * FROM videos WHERE COALESCE(protected,0)=0 "
                   "ORDER BY last_opened IS NULL ASC, last_opened DESC, play_count DESC, id DESC LIMIT 1");

// The three lists computed in the program read every candidate row, but only the columns
// their grouping or scoring needs; the few rows kept are then read whole by id. Filters and
// orders are those of the lists themselves.
const QString kSimilarScanSql =
    QStringLiteral("SELECT id, title, path, folder, favorite, play_count, watched FROM videos "
                   "WHERE COALESCE(protected,0)=0 AND id<>? ORDER BY id ASC");

const QString kNextEpisodeScanSql = QStringLiteral(
    "SELECT id, title, path, folder, season, episode, watched, play_count, progress FROM videos "
    "WHERE COALESCE(protected,0)=0 AND media_type='Série' AND season IS NOT NULL AND episode IS NOT NULL "
    "ORDER BY folder COLLATE NOCASE ASC, title COLLATE NOCASE ASC, season ASC, episode ASC");

const QString kSagaScanSql =
    QStringLiteral("SELECT id, title, path, folder, media_type, season, episode FROM videos "
                   "WHERE COALESCE(protected,0)=0 ORDER BY title COLLATE NOCASE ASC");

// Whole rows of the kept ids; the protection test is repeated so that no path can hand out a
// protected row.
const QString kRowsByIdPrefix =
    QStringLiteral("SELECT * FROM videos WHERE COALESCE(protected,0)=0 AND id IN (");
constexpr int kIdsPerStatement = 500;

// Featured video.
const QString kHeroOverrideSql =
    QStringLiteral("SELECT * FROM videos WHERE id=? AND COALESCE(protected,0)=0");
const QString kHeroInProgressSql = "SELECT * FROM videos WHERE COALESCE(protected,0)=0 AND " +
                                   in_progress_sql(u"COALESCE(progress,0)") +
                                   " ORDER BY last_opened DESC, updated_at DESC LIMIT 1";
const QString kHeroOpenedSql = QStringLiteral("SELECT * FROM videos WHERE COALESCE(protected,0)=0 AND "
                                              "last_opened IS NOT NULL ORDER BY last_opened DESC LIMIT 1");
const QString kHeroAnySql = QStringLiteral(
    "SELECT * FROM videos WHERE COALESCE(protected,0)=0 "
    "ORDER BY COALESCE(favorite,0) DESC, COALESCE(play_count,0) DESC, created_at DESC LIMIT 1");

constexpr int kSimilarFolderPoints = 120;
constexpr int kSimilarKeyPoints = 100;
constexpr int kSimilarWordPoints = 25;
constexpr int kSimilarFavoritePoints = 8;
constexpr qint64 kSimilarPlayCountCap = 10;
constexpr int kSimilarWatchedPenalty = 5;
constexpr double kSeenProgress = 0.1;
constexpr int kSagaMinimumSize = 2;
constexpr int kSagaRowsPerGroup = 6;

// Null, and text that is no number, read as 0.
double number_or_zero(const QVariant& value)
{
    if (value.isNull()) {
        return 0.0;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : 0.0;
}

qint64 integer_or_zero(const QVariant& value)
{
    // Bounded first: converting a huge or non-finite double to an integer is undefined.
    const double number = number_or_zero(value);
    return std::isfinite(number) ? static_cast<qint64>(std::clamp(number, -1.0e15, 1.0e15)) : 0;
}

QString text_or_empty(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// QString compares UTF-16 units, which puts characters beyond U+FFFF (stored as surrogates)
// before U+E000..U+FFFF; titles are ordered by code point instead.
char16_t code_point_rank(char16_t unit)
{
    if (unit >= 0xE000) {
        return static_cast<char16_t>(unit - 0x800);
    }
    if (unit >= 0xD800) {
        return static_cast<char16_t>(unit + 0x2000);
    }
    return unit;
}

int compare_code_points(const QString& a, const QString& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y) {
            return code_point_rank(x) < code_point_rank(y) ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

int clamp_limit(int limit)
{
    return std::max(0, limit);
}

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

std::optional<VideoRow> first_row(Database& db, const QString& sql, const QVariantList& params = {})
{
    Statement statement(db, sql);
    statement.bind_all(params);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.row();
}

// Whole rows for ids chosen by a scan, in the order of ids.
QList<VideoRow> rows_by_ids(Database& db, const QList<qint64>& ids)
{
    QHash<qint64, VideoRow> found;
    found.reserve(ids.size());
    for (qsizetype start = 0; start < ids.size(); start += kIdsPerStatement) {
        const qsizetype count = std::min<qsizetype>(kIdsPerStatement, ids.size() - start);
        QString sql = kRowsByIdPrefix;
        sql.reserve(sql.size() + count * 2 + 1);
        for (qsizetype i = 0; i < count; ++i) {
            sql += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
        }
        sql += QLatin1Char(')');
        Statement statement(db, sql);
        for (qsizetype i = 0; i < count; ++i) {
            statement.bind(int(i + 1), ids.at(start + i));
        }
        while (statement.step()) {
            const VideoRow row = statement.row();
            found.insert(row.id(), row);
        }
    }
    QList<VideoRow> rows;
    rows.reserve(ids.size());
    for (const qint64 id : ids) {
        const auto it = found.constFind(id);
        if (it != found.constEnd()) {
            rows.append(it.value());
        }
    }
    return rows;
}

bool is_generic_folder(const QString& normalized_folder)
{
    return normalized_folder == QLatin1String("films") || normalized_folder == QLatin1String("movies") ||
           normalized_folder == QLatin1String("videos") || normalized_folder == QLatin1String("video");
}

} // namespace

std::optional<VideoRow> last_context_row(Database& db, std::optional<qint64> selected_video_id)
{
    try {
        if (selected_video_id) {
            const std::optional<VideoRow> selected = fetch_video_by_id(db, *selected_video_id);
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

    // Every word of a key or of the common words is a piece of the lower-cased title (the
    // keys only blank characters out), so a title that does not contain the word cannot
    // match it: most rows of a large library are then scored without computing their keys.
    const QString key_probe = reference_key.section(QLatin1Char(' '), 0, 0);

    struct Scored {
        qint64 id;
        int score;
        QString lower_title;
    };
    std::vector<Scored> kept;

    Statement scan(db, kSimilarScanSql);
    scan.bind(1, reference->id());
    while (scan.step()) {
        const QString display =
            video_display_title(text_or_empty(scan.value(1)), text_or_empty(scan.value(2)));
        const QString lower_title = display.toLower();
        const QString folder = text_or_empty(scan.value(3)).toLower().trimmed();
        if (!search.isEmpty() && !lower_title.contains(search) && !folder.contains(search)) {
            continue;
        }

        int score = 0;
        if (!reference_folder.isEmpty() && reference_folder == folder) {
            score += kSimilarFolderPoints;
        }
        if (!reference_key.isEmpty() && lower_title.contains(key_probe) &&
            keys.key(display) == reference_key) {
            score += kSimilarKeyPoints;
        }
        if (!reference_words.isEmpty()) {
            const bool may_share =
                std::any_of(reference_words.cbegin(), reference_words.cend(),
                            [&](const QString& word) { return lower_title.contains(word); });
            if (may_share) {
                const QSet<QString> words = keys.common_words(display);
                for (const QString& word : reference_words) {
                    if (words.contains(word)) {
                        score += kSimilarWordPoints;
                    }
                }
            }
        }
        if (number_or_zero(scan.value(4)) != 0.0) {
            score += kSimilarFavoritePoints;
        }
        const qint64 play_count = integer_or_zero(scan.value(5));
        if (play_count != 0) {
            score += int(std::clamp(play_count, qint64(-1000000), kSimilarPlayCountCap));
        }
        if (number_or_zero(scan.value(6)) != 0.0) {
            score -= kSimilarWatchedPenalty;
        }
        if (score > 0) {
            kept.push_back({scan.value(0).toLongLong(), score, lower_title});
        }
    }

    // Rows were read by ascending id, so a stable sort leaves ties in id order.
    std::stable_sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) {
            return a.score > b.score;
        }
        return compare_code_points(a.lower_title, b.lower_title) < 0;
    });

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

QList<VideoRow> fetch_next_episode_rows(Database& db, int limit, TitleKeyMemo* memo)
{
    TitleKeyMemo own_memo;
    TitleKeyMemo& keys = memo ? *memo : own_memo;

    struct Episode {
        qint64 id;
        QString folder; // as stored, null as empty
        double season;
        double episode;
        bool seen;
    };
    // One series per folder (lower-cased, not trimmed) and saga key, in order of first appearance.
    QHash<QPair<QString, QString>, qsizetype> group_index;
    std::vector<std::vector<Episode>> groups;

    Statement scan(db, kNextEpisodeScanSql);
    while (scan.step()) {
        const QString display =
            video_display_title(text_or_empty(scan.value(1)), text_or_empty(scan.value(2)));
        Episode episode{scan.value(0).toLongLong(), text_or_empty(scan.value(3)),
                        number_or_zero(scan.value(4)), number_or_zero(scan.value(5)),
                        number_or_zero(scan.value(6)) != 0.0 || number_or_zero(scan.value(7)) != 0.0 ||
                            number_or_zero(scan.value(8)) > kSeenProgress};
        const QPair<QString, QString> series(episode.folder.toLower(), keys.key(display));
        auto it = group_index.constFind(series);
        if (it == group_index.constEnd()) {
            it = group_index.insert(series, qsizetype(groups.size()));
            groups.emplace_back();
        }
        groups[std::size_t(it.value())].push_back(std::move(episode));
    }

    std::vector<Episode> candidates;
    for (std::vector<Episode>& episodes : groups) {
        std::stable_sort(episodes.begin(), episodes.end(), [](const Episode& a, const Episode& b) {
            if (a.season != b.season) {
                return a.season < b.season;
            }
            if (a.episode != b.episode) {
                return a.episode < b.episode;
            }
            return a.id < b.id;
        });
        std::ptrdiff_t last_seen = -1;
        for (std::size_t i = 0; i < episodes.size(); ++i) {
            if (episodes[i].seen) {
                last_seen = std::ptrdiff_t(i);
            }
        }
        const std::size_t next = std::size_t(last_seen + 1);
        if (next < episodes.size()) {
            candidates.push_back(episodes[next]);
        }
    }

    std::stable_sort(candidates.begin(), candidates.end(), [](const Episode& a, const Episode& b) {
        const int by_folder = compare_code_points(a.folder, b.folder);
        if (by_folder != 0) {
            return by_folder < 0;
        }
        if (a.season != b.season) {
            return a.season < b.season;
        }
        return a.episode < b.episode;
    });

    QList<qint64> ids;
    const std::size_t count = std::min<std::size_t>(candidates.size(), std::size_t(clamp_limit(limit)));
    for (std::size_t i = 0; i < count; ++i) {
        ids.append(candidates[i].id);
    }
    return rows_by_ids(db, ids);
}

QList<VideoRow> fetch_saga_rows(Database& db, int limit, TitleKeyMemo* memo)
{
    TitleKeyMemo own_memo;
    TitleKeyMemo& keys = memo ? *memo : own_memo;

    struct Member {
        qint64 id;
        QString media_type; // null as empty
        QString title;      // as stored, null as empty
        double season;
        double episode;
    };
    struct Group {
        QString first_title; // lower-cased title of the first row met
        std::vector<Member> members;
    };
    // Folder groups and title groups live apart: a folder named like a saga key stays its own group.
    QHash<QString, qsizetype> folder_groups;
    QHash<QString, qsizetype> title_groups;
    std::vector<Group> groups;

    Statement scan(db, kSagaScanSql);
    while (scan.step()) {
        const QString title = text_or_empty(scan.value(1));
        const QString folder = text_or_empty(scan.value(3)).trimmed().toLower();
        QHash<QString, qsizetype>* table = nullptr;
        QString name;
        if (!folder.isEmpty() && !is_generic_folder(folder)) {
            table = &folder_groups;
            name = folder;
        } else {
            // Only rows outside a named folder need their saga key.
            name = keys.key(video_display_title(title, text_or_empty(scan.value(2))));
            if (name.isEmpty() && folder.isEmpty()) {
                continue;
            }
            table = &title_groups;
        }
        auto it = table->constFind(name);
        if (it == table->constEnd()) {
            it = table->insert(name, qsizetype(groups.size()));
            groups.push_back({title.toLower(), {}});
        }
        groups[std::size_t(it.value())].members.push_back(
            {scan.value(0).toLongLong(), text_or_empty(scan.value(4)), title, number_or_zero(scan.value(5)),
             number_or_zero(scan.value(6))});
    }

    std::vector<std::size_t> order(groups.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&groups](std::size_t a, std::size_t b) {
        const std::size_t size_a = groups[a].members.size();
        const std::size_t size_b = groups[b].members.size();
        if (size_a != size_b) {
            return size_a > size_b;
        }
        return compare_code_points(groups[a].first_title, groups[b].first_title) < 0;
    });

    const qsizetype wanted = clamp_limit(limit);
    QList<qint64> ids;
    QSet<qint64> taken;
    for (const std::size_t index : order) {
        if (ids.size() >= wanted) {
            break;
        }
        std::vector<Member>& members = groups[index].members;
        if (members.size() < std::size_t(kSagaMinimumSize)) {
            // Groups are ordered by size, so every later one is a single row too.
            break;
        }
        std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
            if (const int by_type = compare_code_points(a.media_type, b.media_type); by_type != 0) {
                return by_type < 0;
            }
            if (const int by_title = compare_code_points(a.title, b.title); by_title != 0) {
                return by_title < 0;
            }
            if (a.season != b.season) {
                return a.season < b.season;
            }
            return a.episode < b.episode;
        });
        const std::size_t shown = std::min<std::size_t>(members.size(), kSagaRowsPerGroup);
        for (std::size_t i = 0; i < shown && ids.size() < wanted; ++i) {
            if (!taken.contains(members[i].id)) {
                taken.insert(members[i].id);
                ids.append(members[i].id);
            }
        }
    }
    return rows_by_ids(db, ids);
}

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
        hero_override_id.reset();
    }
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
    return std::nullopt;
}

} // namespace orvela
