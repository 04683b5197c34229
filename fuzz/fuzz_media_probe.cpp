// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the input as ffprobe's JSON answer and checks what comes out: the rotation one of the
// four turns, the aspect ratio usable, sizes, rates and chapter times finite and not
// negative, chapters by start time, the display width defined; nothing read from junk.
#include "media/media_probe.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "media probe: %s\n", what);
        std::abort();
    }
}

bool usable(double value)
{
    return std::isfinite(value) && value >= 0.0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    const orvela::MediaProbe probe = orvela::parse_media_probe_json(json);
    if (!probe.read) {
        require(probe.streams.isEmpty() && probe.chapters.isEmpty(), "an unread answer has streams");
        return 0;
    }
    for (const orvela::ProbedStream& stream : probe.streams) {
        require(stream.rotation == 0 || stream.rotation == 90 || stream.rotation == 180 ||
                    stream.rotation == 270,
                "rotation is no quarter turn");
        require(stream.sar_num > 0 && stream.sar_den > 0, "aspect ratio not usable");
        require(stream.width >= 0 && stream.height >= 0 && stream.channels >= 0, "negative size");
        require(usable(stream.frame_rate), "frame rate not usable");
        require(stream.display_width() >= 0, "negative display width");
        (void)stream.interlaced();
    }
    double previous = 0.0;
    for (const orvela::ProbedChapter& chapter : probe.chapters) {
        require(usable(chapter.start_seconds) && usable(chapter.end_seconds), "chapter time not usable");
        require(chapter.start_seconds >= previous, "chapters out of order");
        previous = chapter.start_seconds;
    }
    (void)probe.main_video();
    return 0;
}
