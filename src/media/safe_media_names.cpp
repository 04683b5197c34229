#include "media/safe_media_names.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace orvela {

namespace {

// The stem as file-name handling usually sees it: "a.b.mkv" -> "a.b", ".mkv" -> ".mkv",
// "a." -> "a.".
QString fileStem(const QString& videoPath)
{
    const QString name = QFileInfo(videoPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && dot < name.size() - 1) {
        return name.left(dot);
    }
    return name;
}

bool isSafe(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
           u == u'_' || u == u'-';
}

bool isTrimmed(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-');
}

// Unpaired surrogates cannot be written in UTF-8: they are left out of the digest.
QByteArray encodableUtf8(const QString& text)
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

QString safe_media_stem(const QString& videoPath, int maxLength)
{
    // Worker threads call this too: a plain loop, no shared pattern object.
    QString stem;
    bool inUnsafeRun = false;
    for (const QChar c : fileStem(videoPath)) {
        if (isSafe(c)) {
            stem.append(c);
            inUnsafeRun = false;
        } else if (!inUnsafeRun) {
            stem.append(QLatin1Char('_'));
            inUnsafeRun = true;
        }
    }
    qsizetype begin = 0;
    qsizetype end = stem.size();
    while (begin < end && isTrimmed(stem.at(begin))) {
        ++begin;
    }
    while (end > begin && isTrimmed(stem.at(end - 1))) {
        --end;
    }
    stem = stem.mid(begin, end - begin).left(maxLength);
    return stem.isEmpty() ? QStringLiteral("video") : stem;
}

QString path_digest_hex(const QString& pathText, int hexChars)
{
    const QByteArray digest = QCryptographicHash::hash(encodableUtf8(pathText), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex()).left(hexChars);
}

} // namespace orvela
