// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/safe_media_names.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace orvela {

namespace {

// The stem as file-name handling usually sees it: "a.b.mkv" -> "a.b", ".mkv" -> ".mkv",
// "a." -> "a.".
QString file_stem(const QString& video_path)
{
    const QString name = QFileInfo(video_path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && dot < name.size() - 1) {
        return name.left(dot);
    }
    return name;
}

bool is_safe(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
           u == u'_' || u == u'-';
}

bool is_trimmed(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-');
}

// Unpaired surrogates cannot be written in UTF-8: they are left out of the digest.
QByteArray encodable_utf8(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept.append(c);
            kept.append(text.at(++i));
        } else if (!c.isSurrogate()) {
            kept.append(c);
        }
    }
    return kept.toUtf8();
}

} // namespace

QString safe_media_stem(const QString& video_path, int maxLength)
{
    // Worker threads call this too: a plain loop, no shared pattern object.
    QString stem;
    bool in_unsafe_run = false;
    for (const QChar c : file_stem(video_path)) {
        if (is_safe(c)) {
            stem.append(c);
            in_unsafe_run = false;
        } else if (!in_unsafe_run) {
            stem.append(QLatin1Char('_'));
            in_unsafe_run = true;
        }
    }
    qsizetype begin = 0;
    qsizetype end = stem.size();
    while (begin < end && is_trimmed(stem.at(begin))) {
        ++begin;
    }
    while (end > begin && is_trimmed(stem.at(end - 1))) {
        --end;
    }
    stem = stem.mid(begin, end - begin).left(maxLength);
    return stem.isEmpty() ? QStringLiteral("video") : stem;
}

QString path_digest_hex(const QString& path_text, int hex_chars)
{
    const QByteArray digest = QCryptographicHash::hash(encodable_utf8(path_text), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex()).left(hex_chars);
}

} // namespace orvela
