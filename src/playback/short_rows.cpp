// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/short_rows.h"

#include <QStringList>
#include <QVariantList>

#include "library/database.h"
#include "library/search_fold.h"

namespace orvela {

// Builds one SELECT from fixed SQL fragments, with the search text passed only as bound
// parameters, and returns the rows it yields. The three base conditions add no parameters; a
// non-blank search adds a fourth condition with its folded pattern.
QList<VideoRow> fetch_short_rows(Database& db, const QString& search_text)
{
    QStringList conditions{QString::fromLatin1(short_sql::NOT_PROTECTED),
                           QString::fromLatin1(short_sql::LONGER_THAN_ZERO),
                           QString::fromLatin1(short_sql::SHORTER_THAN_A_MINUTE)};
    QVariantList params;
    const QString search = search_text.trimmed();
    if (!search.isEmpty()) {
        const QString pattern = QLatin1Char('%') + search_fold(search) + QLatin1Char('%');
        if (!db.like_pattern_fits(pattern)) {
            return {};
        }
        conditions << QString::fromLatin1(short_sql::SEARCH);
        // The SEARCH fragment has one placeholder per column, so the same pattern is bound four
        // times.
        for (int i = 0; i < short_sql::SEARCH_BINDINGS; ++i) {
            params << pattern;
        }
    }
    const QString sql = QString::fromLatin1(short_sql::SELECT) + conditions.join(QStringLiteral(" AND ")) +
                        QString::fromLatin1(short_sql::ORDER);
    return db.query_rows(sql, params);
}

} // namespace orvela
