// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/video_rules.h"

#include "library/database.h"

namespace orvela {

namespace {

// Some rules on videos exist here twice, as C++ tests on a row in memory and as SQL text for
// lists, and both forms must change together. The in-progress pair shares its two constants;
// is_protected_video mirrors the SQL test on the protected column by hand. may_show_video chains
// is_protected_video into may_play_protected, which asks protected_space_open about the browsing
// state.
const char* const kSelectById = "SELECT * FROM videos WHERE id = ?";

// Two decimals hold the present bounds exactly; a bound of 0.024 would be written 0.02, and the
// SQL would then disagree with is_in_progress.
QString ratio_text(double ratio)
{
    return QString::number(ratio, 'f', 2);
}

} // namespace

QString play_count_text(const VideoRow& row)
{
    const std::optional<double> plays = row.number(QStringLiteral("play_count"));
    if (!plays) {
        return QStringLiteral("lectures : inconnu");
    }
    // The column's upper bound of 1e9 keeps this conversion in range; NULL reads as 0 plays.
    return QStringLiteral("%1 lecture(s)").arg(static_cast<qint64>(*plays));
}

bool is_in_progress(double progress)
{
    return progress > IN_PROGRESS_FROM && progress < IN_PROGRESS_UNTIL;
}

QString in_progress_sql(QStringView progress)
{
    // The multi-argument arg() substitutes in one pass, so a percent sign inside the expression is
    // not taken for another placeholder.
    return QStringLiteral("%1 > %2 AND %1 < %3")
        .arg(progress, ratio_text(IN_PROGRESS_FROM), ratio_text(IN_PROGRESS_UNTIL));
}

QString progress_started_sql(QStringView progress)
{
    return QStringLiteral("%1 > %2").arg(progress, ratio_text(IN_PROGRESS_FROM));
}

QString unprotected_in_progress_sql()
{
    return QStringLiteral("COALESCE(protected,0)=0 AND ") + in_progress_sql(u"COALESCE(progress,0)");
}

QString unprotected_series_in_progress_sql()
{
    // The parentheses matter: AND binds tighter than OR, so without them a protected video that
    // was ever opened would match.
    return QStringLiteral("COALESCE(protected,0)=0 AND media_type='Série' AND (") +
           progress_started_sql(u"COALESCE(progress,0)") +
           QStringLiteral(" OR COALESCE(play_count,0) > 0 OR last_opened IS NOT NULL)");
}

QString recommendation_score_sql()
{
    // A favourite played 3 times, at progress 0.5 and unwatched, scores 30 + 12 + 18 + 8 = 68.
    return QStringLiteral("((COALESCE(favorite,0) * 30) + (COALESCE(play_count,0) * 4) + (CASE WHEN ") +
           in_progress_sql(u"COALESCE(progress,0)") +
           QStringLiteral(" THEN 18 ELSE 0 END) + (CASE WHEN COALESCE(watched,0)=0 THEN 8 ELSE 0 END))");
}

std::optional<VideoRow> fetch_video_by_id(Database& db, qint64 id)
{
    const auto rows = db.query_rows(QString::fromLatin1(kSelectById), {id});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first();
}

bool protected_space_open(const BrowseState& state)
{
    // The unlocked flag alone is not enough: under another filter, protected videos stay hidden
    // even while it is set.
    return state.active_filter == SectionKey::Protected && state.protected_unlocked;
}

bool may_play_protected(bool is_protected, const BrowseState& state)
{
    return !is_protected || protected_space_open(state);
}

bool is_protected_video(const VideoRow& row)
{
    // As the lists' "COALESCE(protected,0)=0" reads the column: null is open, any other value
    // than a zero is protected, a damaged one included.
    const std::optional<double> value = row.number(QStringLiteral("protected"));
    return !value || *value != 0.0;
}

bool may_show_video(const VideoRow& row, const BrowseState& state)
{
    return may_play_protected(is_protected_video(row), state);
}

} // namespace orvela
