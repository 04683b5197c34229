#pragma once

#include <QString>
#include <QStringList>

namespace orvela {

// Names of a poster kept beside a video, in the order they are tried.
const QStringList& LOCAL_POSTER_NAMES();

// Texts that mark a picture as an icon, a splash or a placeholder rather than a poster.
const QStringList& GENERIC_POSTER_TOKENS();

// A poster the user keeps in the video's folder: the first non-empty one of
// LOCAL_POSTER_NAMES, else the folder's only picture (.jpg, .jpeg, .png, .webp);
// the empty text when there is none.
QString find_local_poster(const QString& video_path);

// Where the video's thumbnail lives in THUMBS_DIR(), whether or not it exists:
// "<safe stem>_<12 hex digits of the path's SHA-1>.jpg".
QString build_thumb_path(const QString& video_path);

// The video's thumbnail, grabbed by ffmpeg when not yet on disk (at 10, 3, 1 then 0
// seconds, each grab bounded to 20 s). Its path, or the empty text.
QString generate_video_preview(const QString& video_path);

// True when the picture must not be shown as a poster: no path, no such non-empty
// file, a generic token in its name or path, or a picture from an "assets" folder that
// is not the video's own folder.
bool is_generic_or_bad_poster(const QString& poster_path, const QString& video_path = {});

// The poster to show for the video: the current one when still good, else a local
// poster, else the generated thumbnail; the empty text when none is acceptable.
QString resolve_video_visual(const QString& video_path, const QString& current_poster = {});

} // namespace orvela
