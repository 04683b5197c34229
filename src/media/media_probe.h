// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace orvela {

// One stream of a file as ffprobe describes it ("-show_streams").
struct ProbedStream {
    int index = -1;   // the stream's number in the file
    QString kind;     // "video", "audio", "subtitle", "data", "attachment"
    QString codec;    // "h264", "av1", "subrip", "ass", "hdmv_pgs_subtitle"…
    QString language; // the tag as written ("fre", "eng"); empty when absent or undetermined
    QString title;    // the "title" tag; empty when absent
    bool is_default = false;
    bool forced = false;
    bool hearing_impaired = false;
    // A cover picture stored as a video stream (MP3, MKV attachments): not the film.
    bool attached_picture = false;

    // Video only.
    int width = 0;
    int height = 0;
    // The sample (pixel) aspect ratio; 1:1 when the file says none or something unusable.
    int sar_num = 1;
    int sar_den = 1;
    // The clockwise turn to apply when shown: 0, 90, 180 or 270.
    int rotation = 0;
    QString pixel_format;    // "yuv420p", "yuv420p10le"…
    QString color_transfer;  // "smpte2084" (PQ), "arib-std-b67" (HLG), "bt709"…
    QString color_primaries; // "bt2020", "bt709"…
    QString field_order;     // "progressive", "tt", "bb", "tb", "bt"; empty when unknown
    double frame_rate = 0.0; // average frames per second; 0 when unknown

    // Audio only.
    int channels = 0;

    // The width the picture shows at, its height kept: width × SAR (before any turn).
    int display_width() const;
    bool interlaced() const;
    bool operator==(const ProbedStream&) const = default;
};

// A chapter of the file ("-show_chapters").
struct ProbedChapter {
    double start_seconds = 0.0;
    double end_seconds = 0.0;
    QString title; // empty when the file names none

    bool operator==(const ProbedChapter&) const = default;
};

struct MediaProbe {
    QList<ProbedStream> streams;   // in file order
    QList<ProbedChapter> chapters; // by start time
    // The container as ffprobe names it ("matroska,webm", "mpegts", "mov,mp4,m4a,3gp,3g2,mj2").
    QString container;
    // True when ffprobe's answer was read (a file without streams is still read).
    bool read = false;

    // The streams of one kind, in file order.
    QList<ProbedStream> of_kind(const QString& kind) const;
    // The film's own picture: the first video stream that is not a cover; nullptr for none.
    const ProbedStream* main_video() const;
};

// ffprobe's JSON answer to "-show_format -show_streams -show_chapters -of json", read as it is: values of
// the wrong type, missing fields and damaged numbers give the defaults above; anything that is
// not such an answer gives an empty probe (read false). A pure function of the bytes: never
// throws, starts nothing, touches no file.
MediaProbe parse_media_probe_json(const QByteArray& json);

// A codec's or a container's name as people know it, for messages: "h264" gives "H.264",
// "hevc" "HEVC (H.265)", "mpeg2video" "MPEG-2", "mpegts" "MPEG-TS", "matroska,webm"
// "Matroska"; a name missing from the table is given in capitals.
QString media_format_display_name(const QString& ffprobe_name);

// Runs ffprobe on the file (bounded in time) and reads its answer; an empty probe when ffprobe
// is missing, times out or cannot read the file. Blocks: call it off the UI thread.
MediaProbe read_media_probe(const QString& path);

} // namespace orvela
