// SPDX-License-Identifier: GPL-3.0-or-later
// Decodes the input as a subtitle file's bytes and checks the text: valid UTF-16 always;
// ASCII without a NUL byte as it is; UTF-8 after its byte-order mark as UTF-8 (when it is
// well formed); UTF-16 after its mark as UTF-16 (when every surrogate is paired).
#include "playback/subtitle_cues.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>

#include "subtitle_checks.h"

namespace {

void require_same(const QString& got, const QString& expected, const char* what)
{
    if (got != expected) {
        std::fprintf(stderr, "%s decoded wrong (%lld characters instead of %lld)\n", what,
                     qlonglong(got.size()), qlonglong(expected.size()));
        std::abort();
    }
}

bool paired(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (text.at(i).isSurrogate()) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = orvela::decode_subtitle_text(bytes);
    orvela::fuzz::require_valid_utf16(text, "decoded text");
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c > 0; })) {
        require_same(text, QString::fromLatin1(bytes), "ASCII");
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringConverter::Utf8);
        const QString expected = utf8(bytes.sliced(3));
        if (!utf8.hasError()) {
            require_same(text, expected, "UTF-8 with its mark");
        }
    } else if (bytes.startsWith("\xFF\xFE") && bytes.size() % 2 == 0) {
        // Put together unit by unit: Qt's own readers take a second mark as a mark again.
        QString expected;
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            expected += QChar(char16_t(quint8(bytes.at(i)) | (quint8(bytes.at(i + 1)) << 8)));
        }
        if (paired(expected) && !expected.startsWith(QChar(0xFEFF))) {
            require_same(text, expected, "UTF-16 LE with its mark");
        }
    }
    return 0;
}
