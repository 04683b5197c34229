#include "browser/ui/card_image_cache.h"

#include <algorithm>

#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>

#include "browser/ui/card_thumbnail_painter.h"

namespace orvela {

namespace {

// In kilobytes: about two hundred decoded posters of a card's size.
constexpr qsizetype CACHE_KB = 48 * 1024;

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
    static QCache<QString, QImage> cache(CACHE_KB);
    const QString key = QStringLiteral("%1\n%2\n%3")
                            .arg(info.absoluteFilePath())
                            .arg(info.size())
                            .arg(info.lastModified().toMSecsSinceEpoch());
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

} // namespace orvela
