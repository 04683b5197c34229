// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include "media/language_names.h"
#include "media/media_probe.h"
#include "playback/subtitle_tracks.h"

namespace orvela {

// One audio stream of a file, as ffprobe describes it.
struct AudioStreamInfo {
    int index = -1;   // stream number in the file
    QString language; // the tag as written ("fre", "eng"); empty when absent or undetermined
    QString title;    // the stream's "title" tag; empty when absent

    bool operator==(const AudioStreamInfo&) const = default;
};

// The audio streams of a probe, in file order.
QList<AudioStreamInfo> audio_streams_of(const MediaProbe& probe);

// The subtitle streams of a probe, as tracks of the video video_path: language as an ISO
// 639-1 code, the forced and hearing-impaired dispositions, picture codecs (PGS, VobSub, DVB)
// marked as images.
QList<SubtitleTrack> subtitle_tracks_of(const MediaProbe& probe, const QString& video_path);

// What a player needs to know of the file it shows: its audio and subtitle streams, and the
// whole probe (the picture's shape, colours, chapters).
struct MediaStreamReport {
    QList<AudioStreamInfo> audio;
    QList<SubtitleTrack> subtitles;
    MediaProbe probe;
};
MediaStreamReport media_stream_report_of(const MediaProbe& probe, const QString& video_path);

// ffprobe's answer on the file, read as above: empty when ffprobe is missing, times out or
// cannot read it. Blocks: call it off the UI thread.
MediaStreamReport read_media_stream_report(const QString& path);
QList<AudioStreamInfo> read_audio_stream_report(const QString& path);

// A readable name for a language tag, in French: the ISO 639 code "fre" gives "Français",
// "eng" gives "Anglais". Codes that name no language ("und", "mis", "zxx", the empty text)
// give the empty text; an unknown code is kept as it is.
QString audio_language_name(const QString& code);

} // namespace orvela
