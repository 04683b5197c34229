// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/library_stats.h"

#include "app/stored_number.h"
#include "library/database.h"
#include "library/extras_and_parts.h"
#include "library/video_rules.h"
#include "app/logging.h"

namespace orvela {

namespace {

// One aggregate statement over the videos the lists can show (extras and a film's later parts
// are counted with their film); the sums are null on an empty table.
const QString kLibraryStatsSql =
    "SELECT COUNT(*) AS total, SUM(CASE WHEN " + in_progress_sql(u"COALESCE(progress,0)") +
    " AND COALESCE(protected,0)=0 THEN 1 ELSE 0 END) AS cont, "
    "SUM(CASE WHEN COALESCE(favorite,0)=1 AND COALESCE(protected,0)=0 THEN 1 ELSE 0 END) AS fav, "
    "SUM(CASE WHEN media_type='Série' AND COALESCE(protected,0)=0 THEN 1 ELSE 0 END) AS series, "
    "SUM(CASE WHEN COALESCE(duration,0) > 0 AND COALESCE(duration,0) < 60 AND COALESCE(protected,0)=0 "
    "THEN 1 ELSE 0 END) AS shorts "
    "FROM videos WHERE " ORVELA_LISTED_VIDEO_SQL;

// A count or a sum; null (the sums of an empty table) reads 0.
qint64 count_value(const QVariant& value)
{
    return static_cast<qint64>(read_stored_number(value, 0, STORED_NUMBER_LIMIT).value_or(0.0));
}

} // namespace

QString library_stats_sql()
{
    return kLibraryStatsSql;
}

LibraryStats fetch_library_stats(Database& db)
{
    LibraryStats stats;
    try {
        Statement statement(db, library_stats_sql());
        if (!statement.step()) {
            return stats;
        }
        stats.total = count_value(statement.value(0));
        stats.cont = count_value(statement.value(1));
        stats.fav = count_value(statement.value(2));
        stats.series = count_value(statement.value(3));
        stats.shorts = count_value(statement.value(4));
    } catch (const DatabaseError& e) {
        // The counters are a summary only: a failing count shows zeros and nothing else.
        qCWarning(lc_dashboard).noquote()
            << QStringLiteral("Accueil : compteurs illisibles :") << e.message();
        return LibraryStats();
    }
    return stats;
}

} // namespace orvela
