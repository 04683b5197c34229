// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/styled_subtitles.h"

#include <QPainter>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

extern "C" {
#include <ass/ass.h>
}

#include "app/logging.h"

namespace orvela {

namespace {

// libass's own warnings and errors go to the log; its chatter does not.
void log_message(int level, const char* format, va_list args, void*)
{
    // In libass a lower number is graver, so levels 0 to 2 are logged and the rest return before
    // any formatting is done.
    if (level > 2) {
        return;
    }
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    qCWarning(lc_playback) << "styled subtitles:" << text;
}

} // namespace

// Each early return lets the half-built object go out of scope; its destructor frees just the
// handles already set, so no step needs clean-up of its own.
std::unique_ptr<StyledSubtitles> StyledSubtitles::make(const QByteArray& script, const QSize& video_size)
{
    if (script.isEmpty()) {
        return nullptr;
    }
    // The constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<StyledSubtitles> styled(new StyledSubtitles);
    styled->m_library = ass_library_init();
    if (!styled->m_library) {
        return nullptr;
    }
    ass_set_message_cb(styled->m_library, log_message, nullptr);
    styled->m_renderer = ass_renderer_init(styled->m_library);
    if (!styled->m_renderer) {
        return nullptr;
    }
    // The system's fonts through fontconfig; a font the script names and the system lacks
    // falls back to an ordinary sans-serif.
    ass_set_fonts(styled->m_renderer, nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    // ass_read_memory takes a writable buffer: the non-const data() detaches this copy, so the
    // caller's script is not touched.
    QByteArray text = script;
    styled->m_track = ass_read_memory(styled->m_library, text.data(), size_t(text.size()), nullptr);
    // A script that parses but holds no event counts as unreadable too.
    if (!styled->m_track || styled->m_track->n_events == 0) {
        return nullptr;
    }
    styled->m_video_size = video_size;
    return styled;
}

// The track and the renderer were made from the library, so they go before it.
StyledSubtitles::~StyledSubtitles()
{
    if (m_track) {
        ass_free_track(m_track);
    }
    if (m_renderer) {
        ass_renderer_done(m_renderer);
    }
    if (m_library) {
        ass_library_done(m_library);
    }
}

int StyledSubtitles::event_count() const
{
    return m_track ? m_track->n_events : 0;
}

// The new time is kept even when the answer is false. m_stale is raised here and cleared in
// paint_over() alone, so a change not painted yet is not lost when a later time brings no further
// one.
bool StyledSubtitles::set_time(qint64 position_ms)
{
    if (position_ms == m_time_ms) {
        return false;
    }
    m_time_ms = position_ms;
    // Nothing has been painted yet, so there is no size to compare at: a new time counts as a
    // change.
    if (m_image_for.isEmpty()) {
        m_stale = true;
        return true;
    }
    // libass tells whether the picture at the new time differs from the last one drawn.
    int change = 0;
    ass_set_frame_size(m_renderer, m_image_for.width(), m_image_for.height());
    ASS_Image* images = ass_render_frame(m_renderer, m_track, m_time_ms, &change);
    if (change == 0) {
        return false;
    }
    m_stale = true;
    Q_UNUSED(images);
    return true;
}

// Works in two passes over libass's list: the first unites the rectangles to size the image, the
// second blends each mask into it.
QImage StyledSubtitles::render(const QSize& picture, QPoint* offset)
{
    *offset = QPoint();
    if (picture.isEmpty()) {
        return {};
    }
    ass_set_frame_size(m_renderer, picture.width(), picture.height());
    const QSize storage = m_video_size.isEmpty() ? picture : m_video_size;
    ass_set_storage_size(m_renderer, storage.width(), storage.height());
    ASS_Image* images = ass_render_frame(m_renderer, m_track, m_time_ms, nullptr);
    QRect bounds;
    for (const ASS_Image* image = images; image; image = image->next) {
        if (image->w > 0 && image->h > 0) {
            bounds |= QRect(image->dst_x, image->dst_y, image->w, image->h);
        }
    }
    // Lines may reach past the picture; the image is cut to it.
    bounds &= QRect(QPoint(0, 0), picture);
    if (bounds.isEmpty()) {
        return {};
    }
    QImage out(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // Each image is one colour through an alpha mask, laid over those before it.
    for (const ASS_Image* image = images; image; image = image->next) {
        // The cut keeps the mask indexes below in range: with dst_x at -5 and bounds starting at
        // 0, the first column read is mask[5].
        const QRect area = QRect(image->dst_x, image->dst_y, image->w, image->h) & bounds;
        if (area.isEmpty()) {
            continue;
        }
        const uint32_t colour = image->color;
        const int red = int(colour >> 24);
        const int green = int((colour >> 16) & 0xff);
        const int blue = int((colour >> 8) & 0xff);
        // The low byte is transparency, not opacity: 0x80 gives 255 - 128 = 127.
        const int opacity = 255 - int(colour & 0xff);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const unsigned char* mask = image->bitmap + size_t(y - image->dst_y) * size_t(image->stride);
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y - bounds.top()));
            for (int x = area.left(); x <= area.right(); ++x) {
                const int alpha = mask[x - image->dst_x] * opacity / 255;
                if (alpha == 0) {
                    continue;
                }
                QRgb& pixel = row[x - bounds.left()];
                const int keep = 255 - alpha;
                // Source-over in premultiplied form. White through a mask of 128 at opacity 127
                // has alpha 63, and over a transparent pixel gives 63 in all four channels. No
                // colour channel may exceed alpha in this format, and the sum keeps to that.
                pixel = qRgba((red * alpha + qRed(pixel) * keep) / 255,
                              (green * alpha + qGreen(pixel) * keep) / 255,
                              (blue * alpha + qBlue(pixel) * keep) / 255, alpha + qAlpha(pixel) * keep / 255);
            }
        }
    }
    *offset = bounds.topLeft();
    return out;
}

// The rectangle is in logical pixels, the image in device pixels: at ratio 2 a 960x540 picture is
// rendered at 1920x1080, and an offset of (200, 900) is drawn at (100, 450).
void StyledSubtitles::paint_over(QPainter& painter, const QRect& picture)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (QSizeF(picture.size()) * ratio).toSize();
    if (m_stale || pixels != m_image_for) {
        // A null image is kept as well, so a moment without text is not rendered again at each
        // repaint.
        m_image = render(pixels, &m_offset);
        m_image_for = pixels;
        m_stale = false;
    }
    if (m_image.isNull()) {
        return;
    }
    m_image.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(picture.topLeft()) + QPointF(m_offset) / ratio, m_image);
}

} // namespace orvela
