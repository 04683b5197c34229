// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/release_vocabulary.h"

#include <QHash>

namespace orvela {

namespace {

// Answers whether a word from a release name is noise, and of which kind, from one fixed table.
// Two paths read it: release_word_kind looks up a normalised key in a hash built from the table on
// first use, while is_country_tag scans the table itself and compares the text as written. Country
// entries stay out of the hash, so a caller has to ask both functions to cover the whole table.
// Callers of release_word_kind pass their text through release_word_key first, the same function
// that makes the keys of the hash.
struct ReleaseWord {
    const char* text;
    ReleaseWordKind kind;
};

constexpr auto N = ReleaseWordKind::Noise;
constexpr auto T = ReleaseWordKind::TailNoise;
constexpr auto W = ReleaseWordKind::WeakNoise;

// Every word of release noise the title reader knows, as written in release names.
// Words that are also ordinary words of titles ("Web", "Japanese", "Extended") are weak or
// tail words, so "Charlotte's Web" and "The French Dispatch" keep theirs.
const ReleaseWord kReleaseWords[] = {
    // Resolutions.
    {"240p", N},
    {"360p", N},
    {"480p", N},
    {"540p", N},
    {"576p", N},
    {"720p", N},
    {"1080p", N},
    {"1080i", N},
    {"1440p", N},
    {"2160p", N},
    {"4320p", N},
    {"4k", T},
    {"uhd", W},
    {"fhd", W},
    {"hd", W},
    {"sd", W},
    // Sources.
    {"bluray", N},
    {"blu-ray", N},
    {"bdrip", N},
    {"brrip", N},
    {"bdremux", N},
    {"remux", N},
    {"dvdrip", N},
    {"dvdscr", N},
    {"dvd5", N},
    {"dvd9", N},
    {"dvdr", N},
    {"hdrip", N},
    {"hdtv", N},
    {"ahdtv", N},
    {"pdtv", N},
    {"sdtv", N},
    {"hdtvrip", N},
    {"tvrip", N},
    {"vhsrip", N},
    {"webrip", N},
    {"web-dl", N},
    {"webhd", N},
    {"hdlight", N},
    {"mhd", N},
    {"hdcam", N},
    {"telesync", N},
    {"hdts", N},
    {"bdmv", N},
    {"web", W},
    {"bd", W},
    // Streaming services.
    {"nf", N},
    {"amzn", N},
    {"dsnp", N},
    {"hmax", N},
    {"atvp", N},
    {"pcok", N},
    {"pmtp", N},
    {"hulu", W},
    {"mubi", W},
    {"cr", W},
    // Video codecs and formats.
    {"x264", N},
    {"x265", N},
    {"h264", N},
    {"h265", N},
    {"h.264", N},
    {"h.265", N},
    {"hevc", N},
    {"avc", N},
    {"xvid", N},
    {"divx", N},
    {"vp9", N},
    {"av1", N},
    {"8bit", N},
    {"10bit", N},
    {"12bit", N},
    {"hi10", N},
    {"hi10p", N},
    {"hdr10", N},
    {"hdr10+", N},
    {"dovi", N},
    {"hsbs", N},
    {"hdr", W},
    {"sdr", W},
    {"dv", W},
    {"3d", W},
    // Audio.
    {"aac", N},
    {"aac2.0", N},
    {"aac5.1", N},
    {"ac3", N},
    {"eac3", N},
    {"dd2.0", N},
    {"dd5.1", N},
    {"dd7.1", N},
    {"ddp", N},
    {"ddp2.0", N},
    {"ddp5.1", N},
    {"ddp7.1", N},
    {"dts", N},
    {"dts-hd", N},
    {"dts-hd.ma", N},
    {"dts-x", N},
    {"truehd", N},
    {"flac", N},
    {"mp3", N},
    {"opus", N},
    {"lpcm", N},
    {"atmos", W},
    {"dual audio", T},
    // Languages, and the words of French releases.
    {"truefrench", N},
    {"vff", N},
    {"vfq", N},
    {"vfi", N},
    {"vf", N},
    {"vf2", N},
    {"vof", N},
    {"vostfr", N},
    {"vost", N},
    {"subfrench", N},
    {"stfr", N},
    {"french", T},
    {"multi", T},
    {"multi-subs", T},
    {"multisubs", T},
    {"dubbed", T},
    {"subbed", T},
    {"english", W},
    {"german", W},
    {"spanish", W},
    {"italian", W},
    {"japanese", W},
    {"korean", W},
    {"russian", W},
    {"chinese", W},
    {"hindi", W},
    {"vo", W},
    // Editions and release tags.
    {"remastered", T},
    {"extended", T},
    {"unrated", T},
    {"uncut", T},
    {"imax", T},
    {"theatrical", T},
    {"criterion", T},
    {"director's cut", T},
    {"directors cut", T},
    {"final cut", T},
    {"the final cut", T},
    {"extended cut", T},
    {"theatrical cut", T},
    {"extended edition", T},
    {"collector's edition", T},
    {"collectors edition", T},
    {"ultimate edition", T},
    {"special edition", T},
    {"anniversary edition", T},
    {"version longue", T},
    {"version intégrale", T},
    {"version integrale", T},
    {"internal", T},
    {"limited", T},
    {"proper", T},
    {"repack", T},
    {"rerip", T},
    {"readnfo", N},
    {"nfofix", N},
    // Country tags of series titles.
    {"US", ReleaseWordKind::Country},
    {"UK", ReleaseWordKind::Country},
};

const QHash<QString, ReleaseWordKind>& release_words()
{
    // Built once, on the first call, and only read after that; initialisation of a function-local
    // static is thread-safe in C++.
    static const QHash<QString, ReleaseWordKind> words = [] {
        QHash<QString, ReleaseWordKind> out;
        for (const ReleaseWord& word : kReleaseWords) {
            // With the countries in, the lower-cased key "us" would match the ordinary word "us"
            // too. Left out, it gives None here and only is_country_tag recognises "US".
            if (word.kind != ReleaseWordKind::Country) {
                // Spellings that differ only in dropped characters meet in one key: "blu-ray" and
                // "bluray", or "director's cut" and "directors cut". A later insert replaces the
                // earlier kind, so such spellings must carry the same kind in the table. Accents
                // are not dropped, which is why "version intégrale" and "version integrale" are
                // two entries. fromUtf8 is needed for the accented one.
                out.insert(release_word_key(QString::fromUtf8(word.text)), word.kind);
            }
        }
        return out;
    }();
    return words;
}

} // namespace

QString release_word_key(const QString& text)
{
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        // Spaces go as well, so an entry of several words becomes one run: "Director’s Cut", with
        // the typographic apostrophe U+2019, gives "directorscut", and "DTS-HD.MA" gives
        // "dtshdma". Text made up only of these characters gives an empty key.
        if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_') ||
            c == QLatin1Char('+') || c == QLatin1Char('\'') || c == QChar(0x2019) || c == QLatin1Char(' ')) {
            continue;
        }
        key += c;
    }
    return key.toLower();
}

ReleaseWordKind release_word_kind(const QString& key)
{
    // The key is taken as it is: "WEB-DL" passed without release_word_key finds nothing and gives
    // None, whereas "webdl" gives Noise.
    return release_words().value(key, ReleaseWordKind::None);
}

bool is_country_tag(const QString& text)
{
    for (const ReleaseWord& word : kReleaseWords) {
        // The comparison is exact, in case and in length: "US" matches, "us" and "US " do not.
        // QLatin1String is enough because the country entries are plain ASCII; an accented one
        // would need fromUtf8.
        if (word.kind == ReleaseWordKind::Country && text == QLatin1String(word.text)) {
            return true;
        }
    }
    return false;
}

} // namespace orvela
