#include "library/ui/card_image_cache.h"

#include <algorithm>

#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>

#include "library/ui/card_thumbnail_painter.h"

namespace orvela {

namespace {

// In kilobytes: about two hundred decoded posters of a card's size.
constexpr qsizetype kCacheKb = 48 * 1024;
// In kilobytes: about a hundred and fifty posters scaled to a card's frame.
constexpr qsizetype kCoverCacheKb = 24 * 1024;

// Path, size and modification time: a poster replaced on disk gets a new key.
QString file_key(const QFileInfo& info)
{
    return QStringLiteral("%1\n%2\n%3")
        .arg(info.absoluteFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

QImage decode(const QString& path)
{
    // Decoded straight at the size that covers the canvas: a JPEG poster is then scaled
    // down by the decoder itself, far cheaper than decoding it whole and scaling after.
    QImageReader reader(path);
    const QSize full = reader.size();
    if (full.isValid() && full.width() > CARD_THUMB_WIDTH && full.height() > CARD_THUMB_HEIGHT) {
        reader.setScaledSize(
            full.scaled(CARD_THUMB_WIDTH, CARD_THUMB_HEIGHT, Qt::KeepAspectRatioByExpanding));
    }
    return reader.read();
}

} // namespace

QImage cached_card_source(const QString& path)
{
    if (path.isEmpty()) {
        return {};
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        return {};
    }
    static QCache<QString, QImage> cache(kCacheKb);
    const QString key = file_key(info);
    if (const QImage* hit = cache.object(key)) {
        return *hit;
    }
    QImage image = decode(path);
    if (!image.isNull()) {
        const qsizetype kb = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
        cache.insert(key, new QImage(image), kb);
    }
    return image;
}

QImage cached_card_cover(const QString& path, const QSize& size)
{
    static QCache<QString, QImage> cache(kCoverCacheKb);
    const QFileInfo info(path);
    const bool file = !path.isEmpty() && info.isFile();
    const QString size_key = QStringLiteral("\n%1x%2").arg(size.width()).arg(size.height());
    const QString key = (file ? file_key(info) : QStringLiteral("placeholder")) + size_key;
    if (const QImage* hit = cache.object(key)) {
        return *hit;
    }
    QImage source = file ? cached_card_source(path) : QImage();
    if (source.isNull()) {
        source = paint_card_placeholder();
    }
    QImage cover = source.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const qsizetype kb = std::max<qsizetype>(1, cover.sizeInBytes() / 1024);
    cache.insert(key, new QImage(cover), kb);
    return cover;
}

} // namespace orvela
