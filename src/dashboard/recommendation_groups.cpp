// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/recommendation_queries.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include <QHash>
#include <QPair>

#include "dashboard/recommendation_scan.h"
#include "dashboard/title_key_memo.h"
#include "library/extras_and_parts.h"
#include "library/database.h"
#include "library/video_display_title.h"

// The two lists that group videos: the next episode of each series, and the sagas.
namespace orvela {

using namespace recommendation;

namespace {

// Each list reads every candidate row, but only the columns its grouping needs; the few rows
// kept are then read whole by id.
const QString kNextEpisodeScanSql = QStringLiteral(
    "SELECT id, title, path, folder, season, episode, watched, play_count, progress FROM videos "
    "WHERE COALESCE(protected,0)=0 AND " ORVELA_LISTED_VIDEO_SQL
    " AND media_type='Série' AND season IS NOT NULL AND episode IS NOT NULL "
    "ORDER BY folder COLLATE NOCASE ASC, title COLLATE NOCASE ASC, season ASC, episode ASC");

const QString kSagaScanSql = QStringLiteral(
    "SELECT id, title, path, folder, media_type, season, episode FROM videos "
    "WHERE COALESCE(protected,0)=0 AND " ORVELA_LISTED_VIDEO_SQL " ORDER BY title COLLATE NOCASE ASC");

constexpr double kSeenProgress = 0.1;
constexpr int kSagaMinimumSize = 2;
constexpr int kSagaRowsPerGroup = 6;

bool is_generic_folder(const QString& normalized_folder)
{
    return normalized_folder == QLatin1String("films") || normalized_folder == QLatin1String("movies") ||
           normalized_folder == QLatin1String("videos") || normalized_folder == QLatin1String("video");
}

} // namespace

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
    // Rows come folder by folder: the episodes of one share their folder's text.
    QString last_folder;
    while (scan.step()) {
        const QString display =
            video_display_title(text_or_empty(scan.value(1)), text_or_empty(scan.value(2)));
        QString folder = text_or_empty(scan.value(3));
        if (folder == last_folder) {
            folder = last_folder;
        } else {
            last_folder = folder;
        }
        Episode episode{scan.value(0).toLongLong(), std::move(folder),
                        number_or_zero(scan.value(4), u"season"), number_or_zero(scan.value(5), u"episode"),
                        integer_or_zero(scan.value(6), u"watched") != 0 ||
                            integer_or_zero(scan.value(7), u"play_count") != 0 ||
                            number_or_zero(scan.value(8), u"progress") > kSeenProgress};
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
        qint64 met; // the scan's order, which breaks the ties
    };
    // By type, title (code points), season and episode, then as met.
    const auto before = [](const Member& a, const Member& b) {
        if (const int by_type = compare_code_points(a.media_type, b.media_type); by_type != 0) {
            return by_type < 0;
        }
        if (const int by_title = compare_code_points(a.title, b.title); by_title != 0) {
            return by_title < 0;
        }
        if (a.season != b.season) {
            return a.season < b.season;
        }
        if (a.episode != b.episode) {
            return a.episode < b.episode;
        }
        return a.met < b.met;
    };
    struct Group {
        QString first_title; // lower-cased title of the first row met
        std::size_t size = 0;
        // Only the first members in the group's order can be shown: the others are counted.
        std::vector<Member> first;
    };
    // Folder groups and title groups live apart: a folder named like a saga key stays its own group.
    QHash<QString, qsizetype> folder_groups;
    QHash<QString, qsizetype> title_groups;
    std::vector<Group> groups;

    Statement scan(db, kSagaScanSql);
    qint64 met = 0;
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
            groups.push_back({title.toLower(), 0, {}});
        }
        Group& group = groups[std::size_t(it.value())];
        ++group.size;
        Member member{scan.value(0).toLongLong(),
                      text_or_empty(scan.value(4)),
                      title,
                      number_or_zero(scan.value(5), u"season"),
                      number_or_zero(scan.value(6), u"episode"),
                      met++};
        if (group.first.size() == std::size_t(kSagaRowsPerGroup) && !before(member, group.first.back())) {
            continue;
        }
        group.first.insert(std::upper_bound(group.first.begin(), group.first.end(), member, before),
                           std::move(member));
        if (group.first.size() > std::size_t(kSagaRowsPerGroup)) {
            group.first.pop_back();
        }
    }

    std::vector<std::size_t> order(groups.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&groups](std::size_t a, std::size_t b) {
        const std::size_t size_a = groups[a].size;
        const std::size_t size_b = groups[b].size;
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
        if (groups[index].size < std::size_t(kSagaMinimumSize)) {
            // Groups are ordered by size, so every later one is a single row too.
            break;
        }
        for (const Member& member : groups[index].first) {
            if (ids.size() >= wanted) {
                break;
            }
            if (!taken.contains(member.id)) {
                taken.insert(member.id);
                ids.append(member.id);
            }
        }
    }
    return rows_by_ids(db, ids);
}

} // namespace orvela
