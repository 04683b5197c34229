// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvela {

// The video's frame folder in HOVER_PREVIEWS_DIR(), whether or not it exists: the 40 hex
// digits of the path's SHA-1, so that nothing on disk tells which video it is (a protected
// one's title included).
QString build_hover_preview_dir(const QString& video_path);
// The name earlier versions gave it: "<safe stem>_<16 hex digits of the path's SHA-1>".
QString legacy_hover_preview_dir_name(const QString& video_path);

// The five moments, in seconds, at which hover frames are taken from a video of the
// given length: spread over long videos, clear of the ends of middle ones, fixed for
// short or unknown ones (0.5, 2, 4, 6, 8). Rounded to the microsecond, never below 0.
QList<double> hover_preview_time_points(double duration_seconds);

// A time point as ffmpeg is given it: the shortest decimal that reads back as the same
// number, always with a fractional part ("3.0", "0.5", "148.14"), never below 0.
QString format_hover_time_point(double seconds);

// Up to five frame files (frame_01.jpg .. frame_05.jpg) for the hover slideshow, in
// order. Three good frames on disk are used as they are; otherwise the missing ones are
// grabbed by ffmpeg (18 s each at most). duration_seconds is the stored length, 0 when
// unknown (then it is measured). Meant for worker threads; two builds of the same video
// never write the same file at once, and a frame file is never seen half-written.
QStringList build_hover_preview_frames(const QString& video_path, double duration_seconds = 0.0);

} // namespace orvela
