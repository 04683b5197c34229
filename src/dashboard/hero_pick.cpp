// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/hero_pick.h"

#include "library/extras_and_parts.h"
#include "library/video_presentation.h"

#include "library/database.h"
#include "library/video_rules.h"
#include "app/logging.h"

#include <QFileInfo>

namespace orvela {

namespace {

// Draws a random video other than the current one, and joins the details of a video into one line.
// pick_other_hero_row first tries favourites and videos already opened or played, then any listed
// one; both queries leave out protected videos, and pick_with returns the first drawn row whose
// file exists.
const char* const kPreferredPick =
    "SELECT * FROM videos WHERE COALESCE(protected, 0) = 0 AND " ORVELA_LISTED_VIDEO_SQL
    " AND (? IS NULL OR id<>?) AND "
    "(COALESCE(favorite,0)=1 OR COALESCE(play_count,0)>0 OR last_opened IS NOT NULL) ORDER BY RANDOM() LIMIT "
    "20";
const char* const kAnyPick =
    "SELECT * FROM videos WHERE COALESCE(protected, 0) = 0 AND " ORVELA_LISTED_VIDEO_SQL
    " AND (? IS NULL OR id<>?) "
    "ORDER BY RANDOM() LIMIT 20";

std::optional<VideoRow> pick_with(Database& db, const char* sql, const QVariant& current)
{
    try {
        // A few drawn at once: one whose file is gone does not make the pick fail while
        // others are there.
        const auto rows = db.query_rows(QString::fromLatin1(sql), {current, current});
        for (const VideoRow& row : rows) {
            if (QFileInfo::exists(row.path())) {
                return row;
            }
        }
    } catch (const DatabaseError& e) {
        // A failed query counts as no pick, so after an error in the first query the second one is
        // still tried.
        qCWarning(lc_dashboard).noquote()
            << QStringLiteral("Accueil : autre vidéo introuvable :") << e.message();
    }
    return std::nullopt;
}

} // namespace

std::optional<VideoRow> pick_other_hero_row(Database& db, std::optional<qint64> current_id)
{
    // An empty QVariant stands for SQL NULL: it makes the "? IS NULL" half true, while id<>NULL
    // alone would match no row.
    const QVariant current = current_id ? QVariant(*current_id) : QVariant();
    if (auto pick = pick_with(db, kPreferredPick, current)) {
        return pick;
    }
    return pick_with(db, kAnyPick, current);
}

} // namespace orvela

namespace orvela {

QString hero_info_line(const VideoRow& row, const QString& duration_label, const QString& score_label)
{
    QStringList info;
    // With an empty year and score, the three other parts are joined by two separators.
    for (const QString& part : {video_kind_label(row), row.text(QStringLiteral("year")), duration_label,
                                score_label, play_count_text(row)}) {
        if (!part.isEmpty()) {
            info << part;
        }
    }
    return info.join(QStringLiteral(" • "));
}

} // namespace orvela
