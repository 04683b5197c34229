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
    // An ASS/SSA track's script, in UTF-8, for a renderer that keeps the styles, fonts,
    // positions and effects it gives; cues then hold its text alone. Empty for other tracks.
    QByteArray styled_script;
    // What part of the track this is: [covered_from_ms, covered_to_ms), or all of it when
    // covered_to_ms is negative.
    qint64 covered_from_ms = 0;
    qint64 covered_to_ms = -1;
    bool whole() const { return covered_to_ms < 0; }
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

// Whether the track keeps its own styles (an .ass or .ssa file, an "ass" or "ssa" stream).
bool subtitle_track_is_styled(const SubtitleTrack& track);

// Whether reading the whole track means a pass over the whole video: a stream inside it not
// yet taken out into cache_dir. Reads the disk.
bool subtitle_track_needs_pass(const SubtitleTrack& track, const QString& cache_dir);

// The cues of a stream inside the video from from_ms for SUBTITLE_STRETCH_MS only: ffmpeg
// seeks there and reads that stretch of the file, so the track shows in a moment however long
// the film, while the whole track is read on the side. Bounded in time, stopped once *stop is
// set; nothing is kept. A stretch that holds no cue is still readable.
inline constexpr qint64 SUBTITLE_STRETCH_MS = 120 * 1000;
LoadedSubtitles load_subtitle_stretch(const SubtitleTrack& track, qint64 from_ms, const QString& cache_dir,
                                      const std::atomic<bool>* stop = nullptr);

} // namespace orvela
