// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/ui/video_canvas.h"

#include "media/ui/frame_converter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QTransform>
#include <QVideoSink>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace orvela {

namespace {

bool turned_across(const QVideoFrame& frame)
{
    const QVideoFrame::RotationAngle angle = frame.rotationAngle();
    return angle == QVideoFrame::Rotation90 || angle == QVideoFrame::Rotation270;
}

// The frame's shape as it is shown: its pixels pixel_aspect times as wide as high (a DVD's
// 720x576 is a 16:9 picture), then turned (a phone's portrait video is often stored landscape,
// with a clockwise turn to apply when shown).
QSize shown_size(const QVideoFrame& frame, double pixel_aspect)
{
    const QSize stored(std::max(1, int(std::lround(frame.width() * pixel_aspect))), frame.height());
    return turned_across(frame) ? stored.transposed() : stored;
}

// The frame as it is shown (turned clockwise by its rotation, mirrored if asked, as Qt's own
// video widget shows it), as an opaque picture of the given size, so that the paint copies it
// plainly. libswscale converts and scales every usual layout in one pass; only a layout it
// does not read (a compressed JPEG frame, a texture) goes through Qt's own conversion.
QImage picture_of(FrameConverter& converter, const QVideoFrame& frame, const QSize& size, bool interlaced)
{
    if (size.isEmpty()) {
        return {};
    }
    QImage picture = converter.convert(frame, size, interlaced);
    if (!picture.isNull()) {
        return picture;
    }
    const QImage full = QVideoFrame(frame).toImage();
    if (full.isNull()) {
        return {};
    }
    if (full.size() == size) {
        return full.convertToFormat(QImage::Format_RGB32);
    }
    picture = QImage(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), full);
    return picture;
}

} // namespace

VideoCanvas::VideoCanvas(QWidget* parent) : QWidget(parent), m_converter(std::make_unique<FrameConverter>())
{
    m_sink = new QVideoSink(this);
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(2000);
    m_conversion = new QFutureWatcher<QImage>(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoCanvas::take_frame);
    m_hold_limit = new QTimer(this);
    m_hold_limit->setSingleShot(true);
    connect(m_hold_limit, &QTimer::timeout, this, &VideoCanvas::convert_last_again);
    connect(m_conversion, &QFutureWatcherBase::finished, this, [this] {
        const quint64 generation = m_conversion->property("generation").toULongLong();
        QImage picture = m_conversion->future().resultCount() > 0 ? m_conversion->result() : QImage();
        if (generation == m_generation && !picture.isNull() && !holding()) {
            picture.setDevicePixelRatio(devicePixelRatioF());
            m_picture = std::move(picture);
            update();
            emit picture_changed();
        }
        convert_next();
    });
}

VideoCanvas::~VideoCanvas()
{
    // The sink goes first, while the canvas is whole. Left to the widget's own teardown of its
    // children, it would go after the members: a player still drawing into it stops when it
    // goes, and hands it an empty frame that reached take_frame() on a canvas half torn down,
    // freeing its picture a second time.
    disconnect(m_sink, nullptr, this, nullptr);
    delete m_sink;
    m_sink = nullptr;
    m_waiting.reset();
    // Every conversion, not only the newest one the watcher follows, ends before the converter
    // goes: one still queued would otherwise run on a freed converter.
    m_pool.clear();
    m_pool.waitForDone();
}

void VideoCanvas::set_pixel_aspect(double ratio)
{
    const double aspect = std::isfinite(ratio) && ratio > 0.1 && ratio < 10.0 ? ratio : 1.0;
    const bool held = holding();
    m_hold_limit->stop();
    if (std::abs(aspect - m_pixel_aspect) < 1e-6 && !held) {
        return;
    }
    m_pixel_aspect = aspect;
    // The picture shown now takes its new shape at once; a frame held shows at last.
    convert_last_again();
}

void VideoCanvas::hold_until_shaped(int limit_ms)
{
    m_pixel_aspect = 1.0;
    m_hold_limit->start(std::max(0, limit_ms));
}

bool VideoCanvas::holding() const
{
    return m_hold_limit->isActive();
}

void VideoCanvas::convert_last_again()
{
    const QVideoFrame last = m_sink->videoFrame();
    if (last.isValid()) {
        m_frame_size = shown_size(last, m_pixel_aspect);
        if (!m_waiting) {
            m_waiting = last;
            if (!m_conversion->isRunning()) {
                convert_next();
            }
        }
    }
    update();
}

void VideoCanvas::set_overlay(VideoOverlay* overlay)
{
    m_overlay = overlay;
    update();
}

QRect VideoCanvas::picture_rect() const
{
    if (m_frame_size.isEmpty()) {
        return rect();
    }
    const QSize fitted = m_frame_size.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QSize VideoCanvas::target_size() const
{
    return picture_rect().size() * devicePixelRatioF();
}

void VideoCanvas::take_frame(const QVideoFrame& frame)
{
    if (!frame.isValid()) {
        // Stopped or let go: black, and the frames held are given back.
        ++m_generation;
        m_waiting.reset();
        m_frame_size = QSize();
        m_picture = QImage();
        update();
        return;
    }
    m_frame_size = shown_size(frame, m_pixel_aspect);
    m_waiting = frame;
    if (!m_conversion->isRunning()) {
        convert_next();
    }
}

void VideoCanvas::convert_next()
{
    if (!m_waiting) {
        return;
    }
    QVideoFrame frame = *m_waiting;
    m_waiting.reset();
    const QSize size = target_size();
    m_conversion->setProperty("generation", m_generation);
    FrameConverter* converter = m_converter.get();
    m_conversion->setFuture(QtConcurrent::run(&m_pool, [converter, frame, size, interlaced = m_interlaced] {
        return picture_of(*converter, frame, size, interlaced);
    }));
}

void VideoCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A paused picture is converted again at its new size (the frame is still the sink's).
    const QVideoFrame last = m_sink->videoFrame();
    if (last.isValid() && !m_waiting) {
        m_waiting = last;
        if (!m_conversion->isRunning()) {
            convert_next();
        }
    }
}

void VideoCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect picture = picture_rect();
    if (m_picture.isNull()) {
        painter.fillRect(event->rect(), Qt::black);
    } else {
        // The bands around the picture, then the picture: at its size it is a plain copy.
        const QRegion bands = QRegion(event->rect()) - picture;
        for (const QRect& band : bands) {
            painter.fillRect(band, Qt::black);
        }
        if (m_picture.size() / m_picture.devicePixelRatio() != picture.size()) {
            // Until the frame at the new size is in.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
        }
        painter.drawImage(picture, m_picture);
    }
    if (m_overlay) {
        m_overlay->paint_over(painter, picture);
    }
}

} // namespace orvela
