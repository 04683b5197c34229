// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela::test {

// Small clips made by the real ffmpeg once per build tree and reused by every test
// (test pattern and a tone). Returns the clip's path; fails the test when ffmpeg cannot
// make it.
enum class Clip {
    Mp4_5s,       // 5 s, 320x180, H.264 + AAC
    Mp4_70s,      // 70 s, 160x90, H.264 + AAC
    Mkv_TwoAudio, // 6 s, two audio tracks tagged fre ("Français") and eng ("English")
    Mp4_NoAudio,  // 4 s, video only
    // 5 s with text streams made from tests/data/subtitles/clip.fr.srt: a subrip stream
    // tagged fre, then an ASS one tagged eng (Matroska); a mov_text one tagged eng (MP4).
    Mkv_Subtitles,
    Mp4_MovText,
    Mp4_White, // 10 s, 640x360, a white picture and no sound
    Mp4_1080p, // 8 s, 1920x1080 at 25 fps, moving test pattern and a tone (benchmarks)
    // 3 s, 720x576 stored, pixels 64:45 wide: a 16:9 picture, as a PAL DVD holds it.
    Mkv_Anamorphic,
    // 6 s, 320x180, three chapters from tests/data/media/chapters.ffmeta.
    Mkv_Chapters,
    Mkv_Av1,  // 2 s, 320x180, AV1 + Opus in Matroska
    Ts_Mpeg2, // 2 s, 320x180, MPEG-2 video + MP2 audio in an MPEG transport stream
    // 3 s, 640x480 at 25 frames of two fields: a white 160x320 box crossing a black picture at
    // 600 pixels a second, so the fields of a frame hold it 12 pixels apart. Interlaced
    // MPEG-2, top field first (Matroska); the same woven frames flagged progressive (H.264).
    Mkv_Interlaced,
    Mkv_Woven,
};

QString clip_path(Clip clip);

// Copies a clip to a new path (e.g. into a folder the test scans).
bool copy_clip(Clip clip, const QString& target);

} // namespace orvela::test
