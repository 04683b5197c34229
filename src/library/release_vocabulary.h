// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela {

// How a word of a release name counts when the title is read out of it.
enum class ReleaseWordKind {
    None,
    Noise,     // always release noise: 1080p, x264, WEB-DL, TRUEFRENCH
    TailNoise, // noise at the end of a name or before other noise: FRENCH, MULTi, EXTENDED
    WeakNoise, // noise only before other noise, a word of a title otherwise: WEB, HDR, Atmos
    Country,   // a country tag a series title carries before its episode: US, UK
};

// The form in which release words are compared: lower case, without ".", "-", "_", "+" and
// apostrophes, so "WEB-DL", "web.dl" and "WebDL" are one word, and so are "DDP5.1" and "ddp51".
QString release_word_key(const QString& text);

// The kind of the word whose key is given (release_word_key); None for any other word.
// Country tags are matched on the text as written, in capitals only ("Us" stays a word).
ReleaseWordKind release_word_kind(const QString& key);
bool is_country_tag(const QString& text);

// The most words one vocabulary entry spans once dots are spaces ("DTS-HD.MA" is two).
constexpr int RELEASE_WORD_MAX_PARTS = 3;

} // namespace orvela
