// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace orvela {

// Names of a poster kept for a whole folder, in the order they are tried: poster, folder,
// cover, then front, each as .jpg, .jpeg, .png and .webp, in lower case then capitalised.
const QStringList& LOCAL_POSTER_NAMES();

// Texts that mark a picture as an icon, a splash or a placeholder rather than a poster.
const QStringList& GENERIC_POSTER_TOKENS();

// A poster the user keeps in the video's folder, the first non-empty one of: the video's own
// ("<name>-poster.jpg", then "<name>.jpg"; also .jpeg, .png, .webp), for an episode (season
// 0 or more) its season's ("season01-poster.jpg", "season-specials-poster.jpg" for season 0,
// beside it or one folder up), LOCAL_POSTER_NAMES, else the folder's only picture (.jpg,
// .jpeg, .png, .webp) that is not another video's own; the empty text when there is none.
QString find_local_poster(const QString& video_path, int season = -1);

// Where the video's thumbnail lives in THUMBS_DIR(), whether or not it exists: the 40 hex
// digits of the path's SHA-1, then ".jpg"; the title shows nowhere on disk.
QString build_thumb_path(const QString& video_path);
// The name earlier versions gave it: "<safe stem>_<12 hex digits of the path's SHA-1>.jpg".
QString legacy_thumb_name(const QString& video_path);

// The video's thumbnail, grabbed by ffmpeg when not yet on disk (at 10, 3, 1 then 0
// seconds, each grab bounded to 12 s). Its path, or the empty text.
QString generate_video_preview(const QString& video_path);

// Where the scan's one frame grab seeks in a video of that length: the first of 10, 3, 1 and
// 0 seconds that lies at least half a second before its end ("00:00:03" for 5 s); the start
// when the length is unknown (0 or less).
QString poster_seek_for_duration(double duration_seconds);

// The scan's thumbnail: like generate_video_preview, but the length is known already, so one
// grab at poster_seek_for_duration does, instead of trying seek points one after another.
QString generate_video_preview_at_length(const QString& video_path, double duration_seconds);

// True when the picture must not be shown as a poster: no path, no such non-empty
// file, a generic token in its name or path, or a picture from an "assets" folder that
// is not the video's own folder.
bool is_generic_or_bad_poster(const QString& poster_path, const QString& video_path = {});

// The poster to show for the video: the current one when still good, else a local
// poster, else the generated thumbnail; the empty text when none is acceptable.
QString resolve_video_visual(const QString& video_path, const QString& current_poster = {});

// The poster the scan stores for a video of that length: a local poster, else the thumbnail
// made by generate_video_preview_at_length (at most one ffmpeg run); the empty text when none
// is acceptable.
// season: as find_local_poster takes it (-1 for a film).
QString resolve_scanned_video_visual(const QString& video_path, double duration_seconds, int season = -1);

} // namespace orvela
