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
constexpr qint64 kPlayPointsCap = 22;
constexpr int kFavoritePoints = 18;
constexpr int kInProgressPoints = 12;
constexpr int kWatchedPoints = 6;
constexpr int kOpenedPoints = 6;
constexpr int kUnreadable = 50;

// A column's number; null (or a column the record lacks) reads as 0, and anything else that
// is not a finite number gives nothing.
std::optional<double> read_number(const VideoRow& row, const QString& name)
{
    const QVariant value = row.value(name);
    if (!value.isValid() || value.isNull()) {
        return 0.0;
    }
    bool ok = false;
    const double number =
        value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

} // namespace

int orvela_score_for_row(const VideoRow& row)
{
    if (row.isNull()) {
        return kUnreadable;
    }
    const std::optional<double> play_count = read_number(row, QStringLiteral("play_count"));
    const std::optional<double> favorite = read_number(row, QStringLiteral("favorite"));
    const std::optional<double> progress = read_number(row, QStringLiteral("progress"));
    const std::optional<double> watched = read_number(row, QStringLiteral("watched"));
    if (!play_count || !favorite || !progress || !watched) {
        return kUnreadable;
    }

    // The play count is a whole number of plays; the clamp also keeps a huge one from overflowing.
    const qint64 plays = static_cast<qint64>(std::clamp(*play_count, -1.0e9, 1.0e9));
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
    const QVariant last_opened = row.value(QStringLiteral("last_opened"));
    if (!last_opened.isNull() && !last_opened.toString().isEmpty()) {
        score += kOpenedPoints;
    }
    return int(std::clamp<qint64>(score, 1, 99));
}

QString orvela_score_label_for_row(const VideoRow& row)
{
    if (row.isNull()) {
        return {};
    }
    return QStringLiteral("💜 %1%").arg(orvela_score_for_row(row));
}

} // namespace orvela
