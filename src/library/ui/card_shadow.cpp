// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/ui/card_shadow.h"

#include <algorithm>

#include <QApplication>
#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTransform>

QT_BEGIN_NAMESPACE
// The blur of QtWidgets' own drop-shadow filter. QtWidgets exports it without a public
// header; calling it keeps a kept shadow the same, to the pixel, as the one the toolkit's
// effect blurs at every paint.
Q_WIDGETS_EXPORT void qt_blurImage(QPainter* p, QImage& blurImage, qreal radius, bool quality, bool alphaOnly,
                                   int transposed);
QT_END_NAMESPACE

namespace orvela {

namespace {

// In kilobytes: a hover shadow of a wide card is under 1 MB; the grid and the home rows use
// a handful of sizes.
constexpr qsizetype kShadowCacheKb = 8 * 1024;

struct KeptShadow {
    // The whole picture, drawn when the card's face is not known to be opaque.
    QImage image;
    // Otherwise the four bands around the part the card's opaque face covers, each at its
    // place in the picture. Copies, not parts of `image`: a whole image is blended by the
    // same routine as the toolkit's shadow, to the last bit.
    QList<std::pair<QPoint, QImage>> bands;
};

QCache<QString, KeptShadow>& shadow_cache()
{
    static QCache<QString, KeptShadow> cache(kShadowCacheKb);
    return cache;
}

// A sheet that changes may change the cards' outline: the kept shadows go with it.
void forget_on_new_sheet()
{
    static QString sheet_seen;
    const QString sheet = qApp ? qApp->styleSheet() : QString();
    if (sheet != sheet_seen) {
        sheet_seen = sheet;
        shadow_cache().clear();
    }
}

// What QtWidgets' drop-shadow filter draws under the source, from the source's alpha.
QImage blur_shadow(const QPixmap& source, qreal radius, const QPointF& offset, const QColor& color)
{
    QImage shifted(source.size(), QImage::Format_ARGB32_Premultiplied);
    shifted.setDevicePixelRatio(source.devicePixelRatio());
    shifted.fill(0);
    QPainter painter(&shifted);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(offset, source);
    painter.end();

    QImage blurred(shifted.size(), QImage::Format_ARGB32_Premultiplied);
    blurred.setDevicePixelRatio(source.devicePixelRatio());
    blurred.fill(0);
    painter.begin(&blurred);
    qt_blurImage(&painter, shifted, radius, false, true, 0);
    painter.end();

    painter.begin(&blurred);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(blurred.rect(), color);
    painter.end();
    return blurred;
}

// The rectangle of `inner` (in the picture's pixels) where the source is fully opaque, or an
// empty one.
QRect opaque_part(const QPixmap& source, const QRect& inner)
{
    if (inner.isEmpty()) {
        return {};
    }
    const QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect area = inner.intersected(image.rect());
    if (area != inner) {
        return {};
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(line[x]) != 255) {
                return {};
            }
        }
    }
    return area;
}

} // namespace

QImage blur_card_shadow(const QPixmap& padded, qreal radius, const QPointF& offset, const QColor& color)
{
    return blur_shadow(padded, radius, offset, color);
}

CardShadow::CardShadow(QObject* parent) : QGraphicsDropShadowEffect(parent)
{
}

void CardShadow::draw(QPainter* painter)
{
    const qreal radius = blurRadius();
    const QPointF shift = offset();
    const QTransform world = painter->worldTransform();
    // Nothing to blur, or a card drawn turned or scaled (never in the program's windows):
    // the toolkit's own way.
    if ((radius <= 0 && shift.isNull()) || world.type() > QTransform::TxTranslate) {
        QGraphicsDropShadowEffect::draw(painter);
        return;
    }

    forget_on_new_sheet();
    // Where the toolkit's effect would draw its padded picture, in device coordinates.
    const QRectF source = sourceBoundingRect(Qt::DeviceCoordinates);
    const QRect padded = boundingRectFor(source).toAlignedRect();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QPointF inside = source.topLeft() - QPointF(padded.topLeft());
    const QColor tint = color();
    const QString key = QStringLiteral("%1x%2 %3,%4 @%5 r%6 o%7,%8 c%9")
                            .arg(padded.width())
                            .arg(padded.height())
                            .arg(inside.x())
                            .arg(inside.y())
                            .arg(ratio)
                            .arg(radius)
                            .arg(shift.x())
                            .arg(shift.y())
                            .arg(tint.rgba(), 0, 16);

    QCache<QString, KeptShadow>& cache = shadow_cache();
    KeptShadow* kept = cache.object(key);
    if (!kept) {
        QPoint at;
        const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &at, PadToEffectiveBoundingRect);
        if (pixmap.isNull()) {
            return;
        }
        auto fresh = std::make_unique<KeptShadow>();
        fresh->image = blur_shadow(pixmap, radius, shift, tint);
        // The face is rounded: its corners, and a pixel of border, are left to be drawn over.
        const int corner = 17;
        const QRect face = QRectF(inside * ratio, source.size() * ratio).toAlignedRect();
        const QRect covered =
            ratio == 1.0 ? opaque_part(pixmap, face.adjusted(corner, corner, -corner, -corner)) : QRect();
        if (!covered.isEmpty()) {
            const QRect all = fresh->image.rect();
            const QRect bands[] = {
                QRect(all.left(), all.top(), all.width(), covered.top() - all.top()),
                QRect(all.left(), covered.bottom() + 1, all.width(), all.bottom() - covered.bottom()),
                QRect(all.left(), covered.top(), covered.left() - all.left(), covered.height()),
                QRect(covered.right() + 1, covered.top(), all.right() - covered.right(), covered.height()),
            };
            for (const QRect& band : bands) {
                if (!band.isEmpty()) {
                    fresh->bands.append({band.topLeft(), fresh->image.copy(band)});
                }
            }
            fresh->image = QImage();
        }
        qsizetype bytes = fresh->image.sizeInBytes();
        for (const auto& band : std::as_const(fresh->bands)) {
            bytes += band.second.sizeInBytes();
        }
        const qsizetype kb = std::max<qsizetype>(1, bytes / 1024);
        kept = fresh.get();
        if (!cache.insert(key, fresh.release(), kb)) {
            // Too big to keep: drawn once, the toolkit's way.
            QGraphicsDropShadowEffect::draw(painter);
            return;
        }
    }

    painter->setWorldTransform(QTransform());
    if (kept->bands.isEmpty()) {
        painter->drawImage(padded.topLeft(), kept->image);
    }
    for (const auto& [at, band] : std::as_const(kept->bands)) {
        painter->drawImage(padded.topLeft() + at, band);
    }
    painter->setWorldTransform(world);
    drawSource(painter);
}

} // namespace orvela
