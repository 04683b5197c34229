#pragma once

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

#include "media/language_names.h"
#include "playback/subtitle_tracks.h"

namespace orvela {

// One audio stream as ffmpeg describes it in its report on a file.
struct AudioStreamInfo {
    int index = -1;   // stream number in the file ("Stream #0:2" -> 2)
    QString language; // the tag as written ("fre", "eng"); empty when absent or undetermined
    QString title;    // the stream's "title" tag; empty when absent

    bool operator==(const AudioStreamInfo&) const = default;
};

// The audio streams of the first input of an "ffmpeg -i" report (its standard error), in
// file order. input_name is the file given to ffmpeg: its echo in the report is ignored, so
// a file name cannot pose as a stream line.
QList<AudioStreamInfo> parse_audio_stream_report(const QByteArray& report,
                                                 const QString& input_name = QString());

// The subtitle streams of the same report, as tracks of the video input_name: language as
// an ISO 639-1 code, the forced and hearing-impaired dispositions, picture codecs (PGS,
// VobSub, DVB) marked as images.
QList<SubtitleTrack> parse_subtitle_stream_report(const QByteArray& report, const QString& input_name);

// Runs "ffmpeg -hide_banner -i <path>" under a time limit and parses its report. The empty
// list when ffmpeg is missing, times out or reports nothing usable. Blocks: call it off the
// UI thread.
QList<AudioStreamInfo> read_audio_stream_report(const QString& path);

// The audio and the subtitle streams of the file, from one ffmpeg run as above.
struct MediaStreamReport {
    QList<AudioStreamInfo> audio;
    QList<SubtitleTrack> subtitles;
};
MediaStreamReport read_media_stream_report(const QString& path);

// A readable name for a language tag, in French: the ISO 639 code "fre" gives "Français",
// "eng" gives "Anglais". Codes that name no language ("und", "mis", "zxx", the empty text)
// give the empty text; an unknown code is kept as it is.
QString audio_language_name(const QString& code);

} // namespace orvela
