// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace orvela {

// Size of the canvas every card thumbnail is composed on.
inline constexpr int CARD_THUMB_WIDTH = 320;
inline constexpr int CARD_THUMB_HEIGHT = 180;

// Composes a card thumbnail on a canvas of `size` (320 x 180 unless told): the image at
// `path` (or the "NO PREVIEW" placeholder when it is missing or not an image) scaled to cover
// the canvas and cropped around its centre, a darkened bottom band, the duration badge at the
// bottom right, the progress strip along the bottom edge, the score badge at the bottom left
// and, for a hover frame, the "PREVIEW" mark. Empty texts and a ratio of 0 or less leave their
// part out. The picture is decoded here when it is not kept: for tests and tools; a card asks
// for its picture and waits for it instead.
QImage paint_card_thumbnail(const QString& path, bool preview, const QString& duration, double progress,
                            const QString& score,
                            const QSize& size = QSize(CARD_THUMB_WIDTH, CARD_THUMB_HEIGHT));

// The same on a picture already scaled to cover `size` (see CardPictures). A null picture
// gives the canvas a card shows while its picture is being decoded: the placeholder's dark
// ground with the badges, without the placeholder's words.
QImage compose_card_thumbnail(const QImage& cover, bool preview, const QString& duration, double progress,
                              const QString& score, const QSize& size);

// The 320 x 180 placeholder shown when there is no usable image.
QImage paint_card_placeholder();

// The canvas scaled smoothly to fit inside `box`, aspect kept, so that nothing of it is
// cut, the progress strip included. An empty box gives an empty image.
QImage fit_card_thumbnail(const QImage& canvas, const QSize& box);

} // namespace orvela
