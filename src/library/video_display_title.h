// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela {

class VideoRow;

// The name a video is shown and matched under: its title, or, when that is null or empty, the
// file name of its path without the last extension.
QString video_display_title(const QString& title, const QString& path);
QString video_display_title(const VideoRow& row);

} // namespace orvela
