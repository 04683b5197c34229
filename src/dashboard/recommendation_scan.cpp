// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/recommendation_scan.h"

#include <algorithm>
#include <cmath>

#include <QHash>

#include "library/extras_and_parts.h"
#include "library/database.h"

namespace orvela::recommendation {

namespace {

// Whole rows of the kept ids; the protection test is repeated so that no path can hand out a
// protected row.
const QString kRowsByIdPrefix = QStringLiteral(
    "SELECT * FROM videos WHERE COALESCE(protected,0)=0 AND " ORVELA_LISTED_VIDEO_SQL " AND id IN (");
constexpr int kIdsPerStatement = 500;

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

} // namespace

double number_or_zero(const QVariant& value, QStringView column)
{
    return read_video_number(value, column).value_or(0.0);
}

qint64 integer_or_zero(const QVariant& value, QStringView column)
{
    // Bounded by the reader, so the conversion is defined.
    return static_cast<qint64>(std::trunc(number_or_zero(value, column)));
}

QString text_or_empty(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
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

} // namespace orvela::recommendation
