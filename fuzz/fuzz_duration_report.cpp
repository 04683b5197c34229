// SPDX-License-Identifier: GPL-3.0-or-later
// Builds an ffmpeg report the way ffmpeg prints it, around a known length, with a name and
// tags taken from the input, and checks that the parser answers that length, or 0 when a
// name or tag name holds a line break (then the report is ambiguous), never anything else.
#include "media/video_duration.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// ffmpeg's log turns control characters other than \b..\r into '?'.
QByteArray sanitized(QByteArray text)
{
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x08 || (u > 0x0D && u < 0x20)) {
            c = '?';
        }
    }
    return text;
}

QByteArray padded_key(const QByteArray& key)
{
    QByteArray out = key;
    while (out.size() < 16) {
        out += ' ';
    }
    return out;
}

// A tag as ffmpeg dumps it: the name as it is, the value broken at line breaks onto lines
// indented under it; \r is shown as a space; \b, \v and \f are dropped.
QByteArray dump_tag(const QByteArray& indent, const QByteArray& key, const QByteArray& value)
{
    QByteArray out = indent + "  " + padded_key(key) + ": ";
    for (const char c : value) {
        if (c == '\n') {
            out += "\n" + indent + "  " + padded_key({}) + ": ";
        } else if (c == '\r') {
            out += ' ';
        } else if (c == '\b' || c == '\v' || c == '\f') {
            continue;
        } else {
            out += c;
        }
    }
    return out + "\n";
}

bool has_line_break(const QByteArray& text)
{
    return text.contains('\n') || text.contains('\r');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6) {
        return 0;
    }
    const int hours = data[0] | ((data[1] & 0x03) << 8); // up to 1023
    const int minutes = data[2] % 60;
    const int seconds = data[3] % 60;
    const int hundredths = data[4] % 100;
    const bool pass_name = data[5] & 1;
    const bool has_length = !(data[5] & 2);
    const bool stream_tags_first = data[5] & 4;
    // The rest: the name, then tag names and values in turn, separated by NUL bytes.
    const QList<QByteArray> fields =
        QByteArray(reinterpret_cast<const char*>(data + 6), qsizetype(size - 6)).split('\0');
    // The name as the program hands it over: text, written out in UTF-8.
    const QString name = QString::fromUtf8(fields.value(0));
    const QByteArray name_bytes = name.toUtf8();
    bool ambiguous = has_line_break(name_bytes);

    QByteArray tags;
    for (qsizetype i = 1; i + 1 < fields.size(); i += 2) {
        tags += dump_tag("  ", fields.at(i), fields.at(i + 1));
        ambiguous = ambiguous || has_line_break(fields.at(i));
    }
    char length[64];
    std::snprintf(length, sizeof length, "%02d:%02d:%02d.%02d", hours, minutes, seconds, hundredths);
    QByteArray report = "ffmpeg version 5.1.6 Copyright (c) 2000-2024 the FFmpeg developers\n"
                        "Input #0, matroska,webm, from '" +
                        name_bytes + "':\n";
    if (!tags.isEmpty() && !stream_tags_first) {
        report += "  Metadata:\n" + tags;
    }
    report +=
        "  Duration: " + QByteArray(has_length ? length : "N/A") + ", start: 0.000000, bitrate: 204 kb/s\n";
    report += "  Stream #0:0: Video: h264 (Constrained Baseline), yuv420p, 320x180, 25 fps\n";
    if (!tags.isEmpty() && stream_tags_first) {
        QByteArray deeper;
        for (qsizetype i = 1; i + 1 < fields.size(); i += 2) {
            deeper += dump_tag("    ", fields.at(i), fields.at(i + 1));
        }
        report += "    Metadata:\n" + deeper;
    }
    report += "At least one output file must be specified\n";

    const double truth = has_length ? hours * 3600.0 + minutes * 60.0 + seconds + hundredths / 100.0 : 0.0;
    const double parsed =
        orvela::parse_ffmpeg_duration_report(sanitized(report), pass_name ? name : QString());
    const bool right = std::fabs(parsed - truth) < 1e-6;
    if (!right && !(ambiguous && parsed == 0.0)) {
        std::fprintf(stderr, "wrong duration %.6f instead of %.6f\n", parsed, truth);
        std::abort();
    }
    return 0;
}
