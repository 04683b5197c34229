// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGraphicsDropShadowEffect>

namespace orvela {

// A card's drop shadow, the same as the toolkit's, but blurred once per card size and look
// instead of at every paint: the picture is kept, shared by every card of that size, and
// only drawn under the card afterwards. What a card shows never changes its outline (every
// part of it is painted inside its opaque rounded face), so one shadow serves them all.
//
// The part of the shadow that the card's opaque face covers is not drawn.
class CardShadow : public QGraphicsDropShadowEffect {
    Q_OBJECT

public:
    explicit CardShadow(QObject* parent = nullptr);

protected:
    void draw(QPainter* painter) override;
};

// The shadow the toolkit's drop-shadow effect draws under a picture padded to the effect's
// bounding rectangle: the picture's alpha moved by offset, blurred by radius, in color.
QImage blur_card_shadow(const QPixmap& padded, qreal radius, const QPointF& offset, const QColor& color);

} // namespace orvela
