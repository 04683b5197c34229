// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>

#include <optional>

#include "media/ui/video_canvas.h"
#include "playback/subtitle_cues.h"

class QPainter;

namespace orvela {

// Draws the cues showing over a picture the way films are subtitled: white letters with a
// dark outline, readable over a white sky as over a night scene, centred near the bottom
// (near the top for {\an8} cues), sized from the picture's height. <i> and <b> show as
// italics and bold; long lines wrap, and every line that fits in the picture shows.
//
// Laying the text out and tracing its outline costs a few milliseconds, so the result is
// kept as an image: a frame only draws that image, and the work is redone when the cues or
// the picture's size change.
class SubtitlePainter : public VideoOverlay {
public:
    // The letters' height for a picture of this height, in pixels.
    static int text_pixel_size(int picture_height);

    // Sets what shows; true when it changed (and the picture must be redrawn).
    bool set_cues(const QList<SubtitleCue>& cues);
    const QList<SubtitleCue>& cues() const { return m_cues; }

    // Draws the cues over the picture's rectangle (in the painter's coordinates).
    void paint(QPainter& painter, const QRect& picture);
    void paint_over(QPainter& painter, const QRect& picture) override { paint(painter, picture); }

private:
    struct Traced {
        QImage image;  // the text's rectangle only
        QPoint offset; // where it sits in the picture
    };
    Traced render(const QSize& picture) const;
    Traced render_at(const QSize& picture) const;

    QList<SubtitleCue> m_cues;
    std::optional<Traced> m_traced;
    QSize m_traced_for;
};

} // namespace orvela
