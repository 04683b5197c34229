// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary file names (any bytes, read as the program reads names) to the metadata
// guess and to the two title keys, and checks what their callers rely on.
#include "library/metadata_guess.h"

#include <QString>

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

bool is_year(const QString& year)
{
    if (year.isEmpty()) {
        return true;
    }
    if (year.size() != 4) {
        return false;
    }
    for (const QChar c : year) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const orvela::GuessedMetadata meta = orvela::guess_metadata(path);
    require(is_year(meta.year), "year is four digits or nothing");
    require(meta.media_type == QLatin1String("Film") || meta.media_type == QString::fromUtf8("Série"),
            "media type is Film or Série");
    require(meta.season.isNull() || meta.season.toInt() >= 0, "season is a number");
    require(meta.episode.isNull() || meta.episode.toInt() >= 0, "episode is a number");

    // The keys group titles: the same title must give the same key every time.
    const QString key = orvela::smart_title_key(meta.title);
    require(key == orvela::smart_title_key(meta.title), "the title key is stable");
    const QSet<QString> words = orvela::smart_common_words(meta.title);
    require(words == orvela::smart_common_words(meta.title), "the common words are stable");
    for (const QString& word : words) {
        require(!word.isEmpty(), "no empty common word");
    }
    orvela::smart_title_key(path);
    orvela::smart_common_words(path);
    return 0;
}
