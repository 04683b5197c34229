// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela {

// How a video's path is handed to ffmpeg: absolute, in the platform's form, so that a
// name beginning with "-" is never read as an option nor one holding ":" as a protocol.
QString ffmpeg_input_argument(const QString& video_path);

// One JPEG frame of the video at the seek point (ffmpeg's time syntax), scaled to 640
// pixels wide, with ffmpeg's JPEG quality setting, into target. ffmpeg writes a hidden
// temporary file beside target ("." + name + ".part-<random>.jpg"), which replaces
// target only when it holds a complete JPEG; a failed, killed or timed-out grab leaves
// nothing behind. True when target now holds the new frame.
bool grab_video_frame(const QString& exe, const QString& video_path, const QString& seek, int quality,
                      double timeout_seconds, const QString& target);

// Removes what killed runs of an earlier process left behind: hidden partial frames
// (".*.part-<pid>-*.jpg") in THUMBS_DIR() and in the frame folders of
// HOVER_PREVIEWS_DIR(), and private probe folders ("orvela-probe-<pid>-*") in the system's
// temporary folder: those whose writing process has ended, and any older than
// min_age_seconds. Returns how many entries were removed.
int remove_stale_media_temporaries(int min_age_seconds = 300);

} // namespace orvela
