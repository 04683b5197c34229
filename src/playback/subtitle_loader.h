// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "playback/subtitle_cues.h"
#include "playback/subtitle_tracks.h"

namespace orvela {

// Where subtitles turned into WebVTT are kept: "video_subtitles" in the application folder.
// Nothing is ever written beside the user's videos.
QString SUBTITLE_CACHE_DIR();

// The cached WebVTT of an ASS/SSA file or a stream inside a video: named from the source's
// path, size and modification time (and the stream), so an edited or replaced source is
// converted again. Empty for SRT and WebVTT files, which are read as they are, for image
// tracks, and when the source is gone.
QString subtitle_cache_file(const SubtitleTrack& track, const QString& cache_dir);

struct LoadedSubtitles {
    QList<SubtitleCue> cues;
    // False when the track could not be read at all (gone, not text, ffmpeg failed): the
    // chooser marks it unreadable.
    bool readable = false;
    // The file is longer than what is read of it (SUBTITLE_READ_LIMIT): its end is missing.
    bool cut = false;
};

// The cues of a track. SRT and WebVTT files are parsed here; ASS/SSA files and text streams
// inside the video are turned into WebVTT by ffmpeg once (bounded in time), kept in
// cache_dir, and read from there afterwards. Blocks on the disk and on ffmpeg: call it off the
// UI thread. Once *stop is set (the player closed or chose again), parsing ends soon and
// ffmpeg is stopped; what comes back is then of no use. Never throws.
LoadedSubtitles load_subtitle_track(const SubtitleTrack& track, const QString& cache_dir,
                                    const std::atomic<bool>* stop = nullptr);

} // namespace orvela
