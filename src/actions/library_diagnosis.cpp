#include "actions/library_diagnosis.h"

#include <QFileInfo>
#include <QStringList>

#include <optional>

#include "library/database.h"
#include "library/video_row.h"
#include "library/video_rules.h"
#include "media/video_poster.h"
#include "app/logging.h"

namespace orvela {

namespace {

const QString kSelectAll = QStringLiteral("SELECT * FROM videos");
const QString kSelectStoredPosters = QStringLiteral(
    "SELECT id, path, poster_path FROM videos WHERE poster_path IS NOT NULL AND poster_path != ''");
const QString kClearPoster =
    QStringLiteral("UPDATE videos SET poster_path='', updated_at=CURRENT_TIMESTAMP WHERE id=?");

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
    return lines.join(QLatin1Char('\n'));
}

int repair_generic_posters(Database& db)
{
    try {
        Transaction transaction(db);
        // The rows are read a row at a time and only the ids to clear are kept: a large
        // library is not held in memory at start-up.
        QList<qint64> generic;
        {
            Statement stored(db, kSelectStoredPosters);
            while (stored.step()) {
                const VideoRow row = stored.row();
                if (is_generic_or_bad_poster(row.text(QStringLiteral("poster_path")), row.path())) {
                    generic.append(row.id());
                }
            }
        }
        int cleared = 0;
        for (const qint64 id : generic) {
            try {
                db.execute(kClearPoster, {id});
                ++cleared;
            } catch (const DatabaseError& e) {
                // This row keeps its poster; the others go on.
                qCWarning(lc_actions).noquote()
                    << QStringLiteral("Vidéo %1 : affiche gardée :").arg(id) << e.message();
            }
        }
        transaction.commit();
        return cleared;
    } catch (const DatabaseError& e) {
        qCWarning(lc_actions).noquote() << QStringLiteral("Affiches non réparées :") << e.message();
        return 0;
    }
}

} // namespace orvela
