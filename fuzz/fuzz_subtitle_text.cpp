// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the input as a subtitle file (as SRT, or as WebVTT when the first byte is odd) and
// checks every cue: times in order, text a well-formed fragment of valid UTF-16 and no
// longer than a cue shows; asked to stop before it starts, the parser reads nothing.
#include "playback/subtitle_cues.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>

#include "subtitle_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        bytes.prepend("WEBVTT\n\n");
    }
    const QString text = orvela::decode_subtitle_text(bytes);
    orvela::fuzz::require_valid_utf16(text, "decoded text");
    const QList<orvela::SubtitleCue> cues = orvela::parse_subtitle_text(text);
    for (const orvela::SubtitleCue& cue : cues) {
        if (cue.start_ms < 0 || cue.end_ms <= cue.start_ms || cue.text.isEmpty()) {
            std::fprintf(stderr, "bad cue %lld-%lld\n", qlonglong(cue.start_ms), qlonglong(cue.end_ms));
            std::abort();
        }
        orvela::fuzz::require_cue_fragment(cue.text);
        // A character of two halves counts once against the limit.
        if (orvela::subtitle_plain_text(cue.text).size() > 2 * orvela::SUBTITLE_CUE_TEXT_LIMIT + 1) {
            std::fprintf(stderr, "cue of %lld characters\n", qlonglong(cue.text.size()));
            std::abort();
        }
    }
    const std::atomic<bool> stop{true};
    if (!cues.isEmpty() && !orvela::parse_subtitle_text(text, &stop).isEmpty()) {
        std::fprintf(stderr, "parsed on after being stopped\n");
        std::abort();
    }
    return 0;
}
