// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/orvela_score.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "library/video_row.h"
#include "library/video_rules.h"

namespace orvela {

namespace {

constexpr int kBase = 48;
constexpr qint64 kPointsPerPlay = 4;
// Reached at the sixth play: five give 20 points, six would give 24 and are held to 22.
constexpr qint64 kPlayPointsCap = 22;
constexpr int kFavoritePoints = 18;
constexpr int kInProgressPoints = 12;
constexpr int kWatchedPoints = 6;
constexpr int kOpenedPoints = 6;
// Two points above the base, so an unreadable row outranks a readable one that earned no bonus.
constexpr int kUnreadable = 50;

} // namespace

int orvela_score_for_row(const VideoRow& row)
{
    if (row.is_null()) {
        return kUnreadable;
    }
    const std::optional<double> play_count = row.number(QStringLiteral("play_count"));
    const std::optional<double> favorite = row.number(QStringLiteral("favorite"));
    const std::optional<double> progress = row.number(QStringLiteral("progress"));
    const std::optional<double> watched = row.number(QStringLiteral("watched"));
    // One missing value discards the whole score, even when the other three were read.
    if (!play_count || !favorite || !progress || !watched) {
        return kUnreadable;
    }

    // A whole number of plays, 0 up to 10^9: the product cannot overflow.
    const qint64 plays = static_cast<qint64>(*play_count);
    qint64 score = kBase + std::min(plays * kPointsPerPlay, kPlayPointsCap);
    if (*favorite != 0.0) {
        score += kFavoritePoints;
    }
    if (is_in_progress(*progress)) {
        score += kInProgressPoints;
    }
    if (*watched != 0.0) {
        score += kWatchedPoints;
    }
    // Tested only for being non-empty: the text is not parsed, so an odd value still earns the
    // points.
    const QVariant last_opened = row.value(QStringLiteral("last_opened"));
    if (!last_opened.isNull() && !last_opened.toString().isEmpty()) {
        score += kOpenedPoints;
    }
    // All the bonuses together give 48 + 22 + 18 + 12 + 6 + 6 = 112, which is cut to 99.
    return int(std::clamp<qint64>(score, 1, 99));
}

QString orvela_score_label_for_row(const VideoRow& row)
{
    // Without this test the badge would show the fallback 50 as if it were a computed score.
    if (row.is_null()) {
        return {};
    }
    return QStringLiteral("💜 %1%").arg(orvela_score_for_row(row));
}

} // namespace orvela
