// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions/library_diagnosis.h"

#include <QFileInfo>
#include <QStringList>

#include <optional>

#include "library/database.h"
#include "library/extras_and_parts.h"
#include "library/video_row.h"
#include "library/video_rules.h"
#include "media/video_poster.h"
#include "app/logging.h"

namespace orvela {

namespace {

// The videos the lists show; the extras and later parts of films are counted apart.
const QString kSelectAll = QStringLiteral("SELECT * FROM videos WHERE " ORVELA_LISTED_VIDEO_SQL);
const QString kCountAttached =
    QStringLiteral("SELECT COUNT(*) FROM video_files f JOIN videos v ON v.id = f.id WHERE f.hidden = 1");
const QString kSelectStoredPosters = QStringLiteral(
    "SELECT id, path, poster_path FROM videos WHERE poster_path IS NOT NULL AND poster_path != ''");
const QString kClearPoster = QStringLiteral(
    "UPDATE videos SET poster_path='', updated_at=CURRENT_TIMESTAMP WHERE id=? AND poster_path=?");

bool file_exists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace

LibraryDiagnosis diagnose_library(Database& db)
{
    LibraryDiagnosis d;
    // A row at a time: a large library is counted without being held in memory.
    Statement all(db, kSelectAll);
    while (all.step()) {
        const VideoRow row = all.row();
        ++d.total;
        // Each test on its own: an unreadable value counts as a problem where something
        // is missing, and as nothing where something is present.
        if (!file_exists(row.text(QStringLiteral("path")))) {
            ++d.missing;
        }
        const std::optional<double> duration = row.number(QStringLiteral("duration"));
        if (!duration || *duration == 0.0) {
            ++d.without_duration;
        }
        if (!file_exists(row.text(QStringLiteral("poster_path")))) {
            ++d.without_poster;
        }
        // Counted as the lists hide them.
        if (is_protected_video(row)) {
            ++d.protected_videos;
        }
        if (duration && *duration > 0.0 && *duration < 60.0) {
            ++d.shorts;
        }
        if (is_in_progress(row.number(QStringLiteral("progress")).value_or(0.0))) {
            ++d.in_progress;
        }
    }
    d.attached = int(db.query_value(kCountAttached).toLongLong());
    return d;
}

QString diagnosis_text(const LibraryDiagnosis& d)
{
    const QStringList lines{
        QStringLiteral("Total : %1").arg(d.total),
        QStringLiteral("Introuvables : %1").arg(d.missing),
        QStringLiteral("Sans durée : %1").arg(d.without_duration),
        QStringLiteral("Sans aperçu/poster : %1").arg(d.without_poster),
        QStringLiteral("Protégées : %1").arg(d.protected_videos),
        QStringLiteral("Shorts : %1").arg(d.shorts),
        QStringLiteral("Continuer à regarder : %1").arg(d.in_progress),
    };
    if (d.attached > 0) {
        return lines.join(QLatin1Char('\n')) +
               QStringLiteral("\nBonus et parties rangés sous leur film : %1").arg(d.attached);
    }
    return lines.join(QLatin1Char('\n'));
}

QList<StoredPoster> find_generic_posters(Database& db, const std::atomic_bool* stop)
{
    // The rows are read a row at a time and only the posters to clear are kept: a large
    // library is not held in memory.
    QList<StoredPoster> generic;
    Statement stored(db, kSelectStoredPosters);
    while (stored.step()) {
        if (stop && stop->load()) {
            break;
        }
        const qint64 id = stored.value(0).toLongLong();
        const QString video_path = stored.value(1).toString();
        const QString poster_path = stored.value(2).toString();
        if (is_generic_or_bad_poster(poster_path, video_path)) {
            generic.append({id, poster_path});
        }
    }
    return generic;
}

int clear_generic_posters(Database& db, const QList<StoredPoster>& found)
{
    if (found.isEmpty()) {
        return 0;
    }
    try {
        Transaction transaction(db);
        int cleared = 0;
        for (const StoredPoster& poster : found) {
            try {
                cleared += db.execute(kClearPoster, {poster.id, poster.poster_path}) > 0 ? 1 : 0;
            } catch (const DatabaseError& e) {
                // This row keeps its poster; the others go on.
                qCWarning(lc_actions).noquote()
                    << QStringLiteral("Vidéo %1 : affiche gardée :").arg(poster.id) << e.message();
            }
        }
        transaction.commit();
        return cleared;
    } catch (const DatabaseError& e) {
        qCWarning(lc_actions).noquote() << QStringLiteral("Affiches non réparées :") << e.message();
        return 0;
    }
}

int repair_generic_posters(Database& db)
{
    QList<StoredPoster> found;
    try {
        found = find_generic_posters(db);
    } catch (const DatabaseError& e) {
        qCWarning(lc_actions).noquote() << QStringLiteral("Affiches non réparées :") << e.message();
        return 0;
    }
    return clear_generic_posters(db, found);
}

} // namespace orvela
