// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the input, as UTF-8, into one cue's fragment the way a line of an ASS, SRT or WebVTT
// cue is (override blocks, tags, \N breaks, entities) and checks the fragment: well formed,
// valid UTF-16, within the cue's limits, marked when cut; a line with no markup at all comes
// back as written.
#include "playback/subtitle_cues.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>

#include "subtitle_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString raw = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    bool top = false;
    const QString fragment = orvela::subtitle_markup(raw, &top);
    orvela::fuzz::require_cue_fragment(fragment);
    if (fragment.count(QLatin1Char('<')) - fragment.count(QLatin1String("<br>")) >
        orvela::SUBTITLE_CUE_TAG_LIMIT + 1) {
        std::fprintf(stderr, "too many tags kept\n");
        std::abort();
    }
    const bool marked = fragment.endsWith(orvela::SUBTITLE_CUT_MARK);
    if (raw.size() > orvela::SUBTITLE_CUE_RAW_LIMIT && !marked) {
        std::fprintf(stderr, "a cut cue is not marked\n");
        std::abort();
    }
    static const QString kMarkup = QStringLiteral("{}<>\\\n&\"");
    const bool plain = raw.size() <= orvela::SUBTITLE_CUE_TEXT_LIMIT &&
                       std::none_of(raw.cbegin(), raw.cend(), [](QChar c) { return kMarkup.contains(c); });
    if (plain && (fragment != raw || top)) {
        std::fprintf(stderr, "plain text changed\n");
        std::abort();
    }
    return 0;
}
