// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions/video_flags.h"

#include <QVariant>

#include <functional>

#include "library/database.h"
#include "library/video_row.h"
#include "library/video_rules.h"
#include "app/logging.h"

namespace orvela {

namespace {

const QString kUpdateFavorite =
    QStringLiteral("UPDATE videos SET favorite=?, updated_at=CURRENT_TIMESTAMP WHERE id=?");
const QString kUpdateWatched =
    QStringLiteral("UPDATE videos SET watched=?, progress=?, progress_position=CASE WHEN ?=1 THEN "
                   "COALESCE(duration,0) ELSE 0 "
                   "END, updated_at=CURRENT_TIMESTAMP WHERE id=?");
// Marking a video watched keeps the point it was left at, so that taking the mark back
// returns it to "Continuer" where it was; the point is given back only while the row still
// holds what the mark wrote (a play since then has saved a newer one).
const QString kCreateResumePoints =
    QStringLiteral("CREATE TABLE IF NOT EXISTS watched_resume_points (video_id INTEGER PRIMARY KEY, "
                   "path TEXT NOT NULL, progress REAL NOT NULL, progress_position REAL NOT NULL)");
const QString kKeepResumePoint = QStringLiteral(
    "INSERT OR REPLACE INTO watched_resume_points (video_id, path, progress, progress_position) "
    "SELECT id, path, progress, progress_position FROM videos WHERE id=? AND progress > 0 AND progress < 1 "
    "AND progress_position > 0");
const QString kDropResumePoint = QStringLiteral("DELETE FROM watched_resume_points WHERE video_id=?");
const QString kSelectResumePoint =
    QStringLiteral("SELECT p.progress AS progress, p.progress_position AS progress_position "
                   "FROM watched_resume_points p JOIN videos v ON v.id = p.video_id "
                   "WHERE p.video_id=? AND v.path = p.path AND v.progress >= 1 "
                   "AND v.progress_position = COALESCE(v.duration,0)");
const QString kRestoreUnwatched = QStringLiteral(
    "UPDATE videos SET watched=0, progress=?, progress_position=?, updated_at=CURRENT_TIMESTAMP WHERE id=?");

const QString kUpdateProtected =
    QStringLiteral("UPDATE videos SET protected=?, updated_at=CURRENT_TIMESTAMP WHERE id=?");

// The other value of a 0/1 flag as the rule reads the stored one; no value when the row is
// missing.
std::optional<int> flipped_flag(Database& db, qint64 id, const std::function<bool(const VideoRow&)>& is_set)
{
    const std::optional<VideoRow> row = fetch_video_by_id(db, id);
    if (!row) {
        return std::nullopt;
    }
    return is_set(*row) ? 0 : 1;
}

// As a card shows its marks: set when the flag holds 1; null, 0.5 and a damaged value are unset.
bool card_flag(const VideoRow& row, const QString& column)
{
    return row.integer(column) != 0;
}

} // namespace

std::optional<int> toggle_favorite_flag(Database& db, qint64 id)
{
    // Read and written under one write lock: two toggles at once, from this program and
    // another one on the same library, end as one after the other, never as one lost.
    Transaction transaction(db, Transaction::Kind::Immediate);
    const std::optional<int> value =
        flipped_flag(db, id, [](const VideoRow& row) { return card_flag(row, QStringLiteral("favorite")); });
    if (value) {
        db.execute(kUpdateFavorite, {*value, id});
    }
    transaction.commit();
    return value;
}

std::optional<int> toggle_watched_flag(Database& db, qint64 id)
{
    Transaction transaction(db, Transaction::Kind::Immediate);
    const std::optional<int> value =
        flipped_flag(db, id, [](const VideoRow& row) { return card_flag(row, QStringLiteral("watched")); });
    if (value && *value == 1) {
        db.exec(kCreateResumePoints);
        db.execute(kDropResumePoint, {id});
        db.execute(kKeepResumePoint, {id});
        db.execute(kUpdateWatched, {1, 1.0, 1, id});
    } else if (value) {
        const bool points_kept = db.has_table(QStringLiteral("watched_resume_points"));
        const QList<VideoRow> kept =
            points_kept ? db.query_rows(kSelectResumePoint, {id}) : QList<VideoRow>{};
        if (kept.isEmpty()) {
            db.execute(kUpdateWatched, {0, 0.0, 0, id});
        } else {
            db.execute(kRestoreUnwatched, {kept.first().real(QStringLiteral("progress")),
                                           kept.first().real(QStringLiteral("progress_position")), id});
        }
        if (points_kept) {
            db.execute(kDropResumePoint, {id});
        }
    }
    transaction.commit();
    return value;
}

// Uses is_protected_video instead of card_flag, so the toggle starts from the same rule that hides
// a video from the lists: whatever that rule treats as protected gets 0 next.
std::optional<int> next_protected_value(Database& db, qint64 id)
{
    return flipped_flag(db, id, is_protected_video);
}

// Writes the value as given, without looking for the row: an UPDATE that matches no id changes
// nothing and raises no error. next_protected_value is what detects a missing row.
void set_protected_flag(Database& db, qint64 id, int value)
{
    db.execute(kUpdateProtected, {value, id});
}

namespace {

// The toggle comes in as a function so that it runs inside the try. The id is selected only when a
// value came back; a missing row and a database failure both give an outcome with nothing set.
ActionOutcome select_after(const std::function<std::optional<int>()>& toggle, qint64 id)
{
    ActionOutcome outcome;
    try {
        outcome.changed = toggle().has_value();
    } catch (const DatabaseError& e) {
        qCWarning(lc_actions).noquote()
            << QStringLiteral("Vidéo %1 : marque non changée :").arg(id) << e.message();
        outcome.changed = false;
    }
    if (outcome.changed) {
        outcome.select = id;
    }
    return outcome;
}

} // namespace

ActionOutcome toggle_favorite_by_id(Database& db, qint64 id)
{
    return select_after([&] { return toggle_favorite_flag(db, id); }, id);
}

ActionOutcome toggle_watched_by_id(Database& db, qint64 id)
{
    return select_after([&] { return toggle_watched_flag(db, id); }, id);
}

ActionOutcome protected_flag_outcome(int value, SectionKey active_filter)
{
    ActionOutcome outcome;
    outcome.changed = true;
    outcome.clear_selection = true;
    if (value == 1) {
        // Protecting from inside the open space keeps it open; from anywhere else the
        // space stays shut.
        outcome.lock_protected_space = active_filter != SectionKey::Protected;
        outcome.status = QStringLiteral("Vidéo placée en section protégée.");
    } else {
        outcome.status = QStringLiteral("Vidéo retirée de la section protégée.");
    }
    return outcome;
}

} // namespace orvela
