// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the .nfo reader as the scan reads a file beside a video, and checks
// what the scan relies on: an answer for every input, either a refusal with a reason or the
// fields within their bounds.
#include "library/nfo_reader.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const orvela::NfoDetails details = orvela::read_nfo(bytes);
    if (!details.ok()) {
        require(details.kind == orvela::NfoDetails::Kind::None, "a refusal reads nothing");
        require(details.title.isEmpty() && details.plot.isEmpty(), "a refusal gives no text");
        return 0;
    }
    require(details.kind != orvela::NfoDetails::Kind::None, "a read file has its kind");
    require(details.year.isEmpty() || details.year.size() == 4, "a year is four digits");
    require(details.title.size() <= 300 && details.original_title.size() <= 300, "titles are bounded");
    require(details.plot.size() <= 8000, "the plot is bounded");
    require(details.genres.size() <= 12, "the genres are bounded");
    require(!details.season || *details.season >= 0, "a season is a number");
    require(!details.episode || *details.episode >= 0, "an episode is a number");
    require(orvela::read_nfo(bytes).title == details.title, "the same bytes read the same");
    return 0;
}
