// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <memory>

#include "media/ui/video_canvas.h"

class QPainter;

struct ass_library;
struct ass_renderer;
struct ass_track;

namespace orvela {

// An ASS/SSA script drawn as its author styled it, by libass: its fonts (found among the
// system's), colours, outlines, shadows, positions, rotations, fades and moves, laid over the
// picture at the size it shows. Making one reads the system's fonts and parses the script: do
// it off the UI thread, then use it on one thread only.
class StyledSubtitles : public VideoOverlay {
public:
    // Null when libass cannot read the script. video_size is the picture's stored size (its
    // pixels before any anamorphic stretch); empty when unknown, then the shown size stands.
    static std::unique_ptr<StyledSubtitles> make(const QByteArray& script, const QSize& video_size);
    ~StyledSubtitles() override;
    StyledSubtitles(const StyledSubtitles&) = delete;
    StyledSubtitles& operator=(const StyledSubtitles&) = delete;

    // How many events (lines) the script holds.
    int event_count() const;

    // The moment shown; true when what shows at it differs from before (a repaint is due).
    bool set_time(qint64 position_ms);

    // Draws what shows at the moment set over the picture's rectangle.
    void paint_over(QPainter& painter, const QRect& picture) override;

    // What shows at the moment over a picture of this size, transparent where nothing is,
    // and where that image sits in the picture. A null image when nothing shows.
    QImage render(const QSize& picture, QPoint* offset);

private:
    StyledSubtitles() = default;

    ass_library* m_library = nullptr;
    ass_renderer* m_renderer = nullptr;
    ass_track* m_track = nullptr;
    QSize m_video_size;
    qint64 m_time_ms = 0;
    // What was drawn last, for that time and size.
    QImage m_image;
    QPoint m_offset;
    QSize m_image_for;
    bool m_stale = true;
};

} // namespace orvela
