// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/video_row.h"

#include <QString>

#include <optional>

namespace orvela {

class Database;

// Another hero for the home view: a random unprotected video other than the current one,
// preferring favourites and videos already played or opened; only a video whose file
// exists counts. A failing query counts as finding nothing.
std::optional<VideoRow> pick_other_hero_row(Database& db, std::optional<qint64> current_id);

} // namespace orvela

namespace orvela {

// The banner's information line: type, year, duration, score and play count, those that are
// not empty, joined with " • ".
QString hero_info_line(const VideoRow& row, const QString& duration_label, const QString& score_label);

} // namespace orvela
