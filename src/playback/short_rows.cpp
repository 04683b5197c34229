#include "playback/short_rows.h"

#include <QStringList>
#include <QVariantList>

#include <sqlite3.h>

#include "library/database.h"
#include "library/search_fold.h"

namespace orvela {

namespace {

// SQLite refuses a LIKE pattern longer than its limit with an error; such a text, pasted by
// mistake into the search field, cannot be searched for and finds nothing instead.
bool pattern_fits(Database& db, const QString& pattern)
{
    if (!db.handle()) {
        return true; // the query itself reports the closed connection
    }
    const int limit = sqlite3_limit(db.handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
    return limit <= 0 || pattern.toUtf8().size() <= limit;
}

} // namespace

QList<VideoRow> fetch_short_rows(Database& db, const QString& search_text)
{
    QStringList conditions{QString::fromLatin1(short_sql::NOT_PROTECTED),
                           QString::fromLatin1(short_sql::LONGER_THAN_ZERO),
                           QString::fromLatin1(short_sql::SHORTER_THAN_A_MINUTE)};
    QVariantList params;
    const QString search = search_text.trimmed();
    if (!search.isEmpty()) {
        const QString pattern = QLatin1Char('%') + search_fold(search) + QLatin1Char('%');
        if (!pattern_fits(db, pattern)) {
            return {};
        }
        conditions << QString::fromLatin1(short_sql::SEARCH);
        for (int i = 0; i < short_sql::SEARCH_BINDINGS; ++i) {
            params << pattern;
        }
    }
    const QString sql = QString::fromLatin1(short_sql::SELECT) + conditions.join(QStringLiteral(" AND ")) +
                        QString::fromLatin1(short_sql::ORDER);
    return db.query_rows(sql, params);
}

} // namespace orvela
