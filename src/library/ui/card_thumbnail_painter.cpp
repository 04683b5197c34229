// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/ui/card_thumbnail_painter.h"

#include <algorithm>
#include <cmath>

#include <QColor>
#include <QCoreApplication>
#include <QHash>
#include <QThread>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QRect>

#include "library/ui/card_image_cache.h"

namespace orvela {

namespace {

const QColor VIOLET(0x7a, 0x3c, 0xff);
const QColor PLACEHOLDER_GROUND(0x11, 0x11, 0x11);

QFont make_card_font(int point_size)
{
    // Falls back to the toolkit's default family where Segoe UI is not installed.
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(point_size);
    font.setBold(true);
    return font;
}

// Made once and shared by every thumbnail: bold 9, 10 and 11 points.
const QFont& card_font(int point_size)
{
    static const QFont fonts[] = {make_card_font(9), make_card_font(10), make_card_font(11)};
    return fonts[std::clamp(point_size, 9, 11) - 9];
}

// A rounded badge with its text centred in white.
void draw_badge(QPainter& painter, const QRect& rect, qreal radius, const QColor& fill, const QString& text)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    painter.setPen(QColor(0xff, 0xff, 0xff));
    painter.drawText(rect, Qt::AlignCenter, text);
}

// A badge of the given height with its text centred, as wide as its text and 18 pixels.
QImage paint_badge(const QString& text, int point_size, int height, qreal radius, const QColor& fill)
{
    // Measured as a painter on an image measures it.
    const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const int width = QFontMetrics(card_font(point_size), &device).horizontalAdvance(text) + 18;
    QImage badge(width, height, QImage::Format_ARGB32_Premultiplied);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(card_font(point_size));
    draw_badge(painter, badge.rect(), radius, fill, text);
    return badge;
}

// The duration and score badges, painted once per text and kept (on the main thread, where
// the cards are painted): the score's emoji costs the font engine a picture decode at every
// measure and every paint of its text.
QImage kept_badge(const QString& text, int point_size, int height, qreal radius, const QColor& fill)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        return paint_badge(text, point_size, height, radius, fill);
    }
    static QHash<QString, QImage> kept;
    const QString key = QStringLiteral("%1\n%2\n%3\n%4\n%5")
                            .arg(text)
                            .arg(point_size)
                            .arg(height)
                            .arg(radius)
                            .arg(fill.rgba());
    if (const auto it = kept.constFind(key); it != kept.constEnd()) {
        return *it;
    }
    // Scores and durations repeat; a few hundred badges are a few hundred kilobytes.
    if (kept.size() >= 512) {
        kept.clear();
    }
    const QImage badge = paint_badge(text, point_size, height, radius, fill);
    kept.insert(key, badge);
    return badge;
}

} // namespace

QImage paint_card_placeholder()
{
    QImage image(CARD_THUMB_WIDTH, CARD_THUMB_HEIGHT, QImage::Format_ARGB32_Premultiplied);
    image.fill(PLACEHOLDER_GROUND);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(QColor(0x3a, 0x3a, 0x3a), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(1, 1, 318, 178), 14, 14);
    painter.setFont(card_font(10));
    painter.setPen(VIOLET);
    painter.drawText(QPoint(16, 28), QStringLiteral("ORVELA VIDEO"));
    painter.setFont(card_font(11));
    painter.setPen(QColor(0xcf, 0xcf, 0xcf));
    painter.drawText(QPoint(16, 92), QStringLiteral("NO PREVIEW"));
    return image;
}

QImage paint_card_thumbnail(const QString& path, bool preview, const QString& duration, double progress,
                            const QString& score, const QSize& size)
{
    const QSize canvas_size(qMax(1, size.width()), qMax(1, size.height()));
    return compose_card_thumbnail(CardPictures::shared().cover_now(path, canvas_size), preview, duration,
                                  progress, score, canvas_size);
}

QImage compose_card_thumbnail(const QImage& cover, bool preview, const QString& duration, double progress,
                              const QString& score, const QSize& size)
{
    const int width = qMax(1, size.width());
    const int height = qMax(1, size.height());
    const QImage& scaled = cover;

    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    // Without its picture yet: the placeholder's ground, without its words.
    canvas.fill(scaled.isNull() ? PLACEHOLDER_GROUND : QColor(0, 0, 0));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Cover the canvas around the picture's centre: a portrait poster shows its middle, where
    // the title usually is, and a wide frame loses equal parts on both sides.
    if (!scaled.isNull()) {
        painter.drawImage(QPoint((width - scaled.width()) / 2, (height - scaled.height()) / 2), scaled);
    }

    // Darker band so the badges read on bright posters.
    painter.fillRect(QRect(0, height - 48, width, 48), QColor(0, 0, 0, 115));

    if (!duration.isEmpty()) {
        const QImage badge = kept_badge(duration, 10, 24, 7, QColor(0, 0, 0, 190));
        painter.drawImage(QPoint(width - badge.width() - 10, height - 34), badge);
    }

    if (progress > 0.0) {
        const double ratio = std::clamp(progress, 0.0, 1.0);
        painter.fillRect(QRect(0, height - 6, width, 6), QColor(70, 70, 70, 180));
        const int seen = static_cast<int>(std::floor(width * ratio));
        if (seen > 0) {
            painter.fillRect(QRect(0, height - 6, seen, 6), VIOLET);
        }
    }

    // Every card has a score; the badge is plain painting on an image we own and cannot
    // fail, so nothing after it depends on it.
    if (!score.isEmpty()) {
        painter.drawImage(QPoint(10, height - 34), kept_badge(score, 9, 24, 8, QColor(122, 60, 255, 215)));
    }

    if (preview) {
        painter.setFont(card_font(9));
        draw_badge(painter, QRect(10, 10, 86, 24), 8, QColor(122, 60, 255, 210), QStringLiteral("PREVIEW"));
    }

    painter.end();
    return canvas;
}

QImage fit_card_thumbnail(const QImage& canvas, const QSize& box)
{
    if (canvas.isNull() || box.width() <= 0 || box.height() <= 0) {
        return {};
    }
    return canvas.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace orvela
