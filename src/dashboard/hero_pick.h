#pragma once

#include "library/video_row.h"

#include <optional>

namespace orvela {

class Database;

// Another hero for the home view: a random unprotected video other than the current one,
// preferring favourites and videos already played or opened; only a video whose file
// exists counts. A failing query counts as finding nothing.
std::optional<VideoRow> pick_other_hero_row(Database& db, std::optional<qint64> current_id);

} // namespace orvela
