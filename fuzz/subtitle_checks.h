// SPDX-License-Identifier: GPL-3.0-or-later
// What every subtitle target checks of the text it is given back.
#pragma once

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace orvela::fuzz {

// Aborts unless every surrogate of text stands in a high-then-low pair.
inline void require_valid_utf16(const QString& text, const char* what)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            std::fprintf(stderr, "%s: lone surrogate %04x at %lld\n", what, c.unicode(), qlonglong(i));
            std::abort();
        }
    }
}

// Aborts unless fragment is a cue's small HTML: only <i>, </i>, <b>, </b> and <br> as tags,
// only the four entities, no bare '>' or '"'.
inline void require_cue_fragment(const QString& fragment)
{
    static const char* const kTags[] = {"<i>", "</i>", "<b>", "</b>", "<br>"};
    static const char* const kEntities[] = {"&lt;", "&gt;", "&amp;", "&quot;"};
    const auto starts_one_of = [&](qsizetype at, const auto& list) {
        for (const char* piece : list) {
            if (QStringView(fragment).sliced(at).startsWith(QLatin1String(piece))) {
                return qsizetype(qstrlen(piece));
            }
        }
        return qsizetype(0);
    };
    for (qsizetype i = 0; i < fragment.size(); ++i) {
        const QChar c = fragment.at(i);
        qsizetype skip = 1;
        if (c == QLatin1Char('<')) {
            skip = starts_one_of(i, kTags);
        } else if (c == QLatin1Char('&')) {
            skip = starts_one_of(i, kEntities);
        } else if (c == QLatin1Char('>') || c == QLatin1Char('"')) {
            skip = 0;
        }
        if (skip == 0) {
            std::fprintf(stderr, "bad fragment at %lld: %s\n", qlonglong(i), qPrintable(fragment.mid(i, 20)));
            std::abort();
        }
        i += skip - 1;
    }
    require_valid_utf16(fragment, "fragment");
}

} // namespace orvela::fuzz
