// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace orvela {

// Seconds named by the first line "Duration: H:MM:SS.ff" of an ffmpeg report (its
// standard error), or 0.0 when the report has none (a stream without a length reads
// "N/A"). input_name, the name ffmpeg was given after -i, is ignored wherever it appears.
double parse_ffmpeg_duration_report(const QByteArray& report, const QString& input_name = {});

// Seconds named by ffprobe's JSON answer to "-show_entries format=duration -of json"
// ({"format": {"duration": "5.000000"}}); 0.0 when it names no finite length above 0.
double parse_ffprobe_duration_json(const QByteArray& json);

// Length of a video in seconds (at most 8 s of waiting: a probe reads the header only): the container's
// length as ffprobe reports it, or, where no ffprobe is found, as ffmpeg's report on the file reads. 0.0 when
// the file is missing, neither tool is found, or the tool cannot read it.
double get_video_duration_seconds(const QString& video_path);

// The same, telling whether a tool answered: answered is false when no tool was found or its run
// did not end by itself (timed out, cancelled, crashed). A tool that answered without a length
// (seconds 0) has said it cannot measure this file.
struct DurationProbe {
    double seconds = 0.0;
    bool answered = false;
};
DurationProbe probe_video_duration(const QString& video_path);

// The longest wait for one probe, 8 s unless set here; 0 or less sets 8 s again. For a test
// that waits out a hung probe. Never throws.
void set_video_duration_time_limit(double seconds);

// "1:05", "1:02:05"; the empty text for 0, negative, null or unreadable input. Takes a
// number or a numeric text.
QString format_duration_seconds(const QVariant& seconds);

} // namespace orvela
