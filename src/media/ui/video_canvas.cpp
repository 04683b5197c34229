#include "media/ui/video_canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTransform>
#include <QVideoSink>
#include <QtConcurrent>

#include <algorithm>
#include <vector>

namespace orvela {

namespace {

// Fixed-point (16 bits) factors from Y'CbCr to R'G'B'.
struct YuvFactors {
    int y = 0; // on (Y - y_floor)
    int y_floor = 0;
    int rv = 0;
    int gu = 0;
    int gv = 0;
    int bu = 0;
};

YuvFactors factors_for(const QVideoFrameFormat& format)
{
    constexpr double kOne = 65536.0;
    QVideoFrameFormat::ColorSpace space = format.colorSpace();
    if (space == QVideoFrameFormat::ColorSpace_Undefined) {
        // Unmarked: high definition is BT.709, the rest BT.601, as players assume.
        space = format.frameHeight() > 576 ? QVideoFrameFormat::ColorSpace_BT709
                                           : QVideoFrameFormat::ColorSpace_BT601;
    }
    // Red from V, green from U and V, blue from U, for full-range signals.
    double rv = 1.402, gu = 0.344, gv = 0.714, bu = 1.772;
    if (space == QVideoFrameFormat::ColorSpace_BT709) {
        rv = 1.5748, gu = 0.1873, gv = 0.4681, bu = 1.8556;
    } else if (space == QVideoFrameFormat::ColorSpace_BT2020) {
        rv = 1.4746, gu = 0.1646, gv = 0.5714, bu = 1.8814;
    }
    if (format.colorRange() == QVideoFrameFormat::ColorRange_Full) {
        return {int(kOne), 0, int(rv * kOne), int(gu * kOne), int(gv * kOne), int(bu * kOne)};
    }
    // Video range: luma 16-235, chroma 16-240.
    constexpr double kLuma = 255.0 / 219.0;
    constexpr double kChroma = 255.0 / 224.0;
    return {int(kLuma * kOne),        16,
            int(rv * kChroma * kOne), int(gu * kChroma * kOne),
            int(gv * kChroma * kOne), int(bu * kChroma * kOne)};
}

inline uint clamp_channel(int value)
{
    return uint(std::clamp(value >> 16, 0, 255));
}

// For each target column (or row), the two source samples around it and the weight of the
// second, out of 256.
struct Taps {
    std::vector<int> first;
    std::vector<int> second;
    std::vector<int> weight;
};

Taps taps_for(int target, int source)
{
    Taps taps;
    taps.first.resize(size_t(target));
    taps.second.resize(size_t(target));
    taps.weight.resize(size_t(target));
    const double step = double(source) / double(target);
    for (int i = 0; i < target; ++i) {
        const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, double(source - 1));
        const int first = int(at);
        taps.first[size_t(i)] = first;
        taps.second[size_t(i)] = std::min(first + 1, source - 1);
        taps.weight[size_t(i)] = int((at - first) * 256.0);
    }
    return taps;
}

// A 4:2:0 frame (three planes, or luma and interleaved chroma) converted and fitted to size
// in one pass: luma interpolated between its four nearest samples, chroma from its nearest.
// A fifth of what a full-size conversion followed by a smooth scaling costs.
QImage fitted_yuv420(const QVideoFrame& frame, const QSize& size)
{
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    const bool interleaved =
        format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_NV21;
    const bool v_first = format == QVideoFrameFormat::Format_YV12 || format == QVideoFrameFormat::Format_NV21;
    const int source_width = frame.width();
    const int source_height = frame.height();
    const uchar* luma = frame.bits(0);
    const uchar* first_chroma = frame.bits(1);
    const uchar* second_chroma = interleaved ? first_chroma + 1 : frame.bits(2);
    if (!luma || !first_chroma || !second_chroma || source_width < 2 || source_height < 2) {
        return {};
    }
    const uchar* u_plane = v_first ? second_chroma : first_chroma;
    const uchar* v_plane = v_first ? first_chroma : second_chroma;
    const int luma_stride = frame.bytesPerLine(0);
    const int chroma_stride = frame.bytesPerLine(1);
    const int chroma_step = interleaved ? 2 : 1;
    const int chroma_width = (source_width + 1) / 2;
    const int chroma_height = (source_height + 1) / 2;
    const YuvFactors f = factors_for(frame.surfaceFormat());

    const Taps columns = taps_for(size.width(), source_width);
    const Taps rows = taps_for(size.height(), source_height);
    std::vector<int> chroma_columns(size_t(size.width()));
    for (int x = 0; x < size.width(); ++x) {
        chroma_columns[size_t(x)] =
            std::min(int((x + 0.5) * chroma_width / size.width()), chroma_width - 1) * chroma_step;
    }

    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const uchar* top = luma + qsizetype(rows.first[size_t(y)]) * luma_stride;
        const uchar* bottom = luma + qsizetype(rows.second[size_t(y)]) * luma_stride;
        const int down = rows.weight[size_t(y)];
        const qsizetype chroma_row =
            qsizetype(std::min(int((y + 0.5) * chroma_height / size.height()), chroma_height - 1)) *
            chroma_stride;
        const uchar* u_line = u_plane + chroma_row;
        const uchar* v_line = v_plane + chroma_row;
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int a = columns.first[size_t(x)];
            const int b = columns.second[size_t(x)];
            const int across = columns.weight[size_t(x)];
            const int upper = top[a] * (256 - across) + top[b] * across;
            const int lower = bottom[a] * (256 - across) + bottom[b] * across;
            const int y_value = (upper * (256 - down) + lower * down) >> 16;
            const int c = chroma_columns[size_t(x)];
            const int u = u_line[c] - 128;
            const int v = v_line[c] - 128;
            const int l = (y_value - f.y_floor) * f.y;
            out[x] = 0xff000000U | (clamp_channel(l + f.rv * v) << 16) |
                     (clamp_channel(l - f.gu * u - f.gv * v) << 8) | clamp_channel(l + f.bu * u);
        }
    }
    return picture;
}

bool turned_across(const QVideoFrame& frame)
{
    const QVideoFrame::RotationAngle angle = frame.rotationAngle();
    return angle == QVideoFrame::Rotation90 || angle == QVideoFrame::Rotation270;
}

// The frame's shape as it is shown: a phone's portrait video is often stored landscape, with
// a clockwise turn to apply when shown.
QSize shown_size(const QVideoFrame& frame)
{
    return turned_across(frame) ? frame.size().transposed() : frame.size();
}

// The frame as it is shown (turned clockwise by its rotation, mirrored if asked, as Qt's own
// video widget shows it), as a picture of the given size, opaque so that the paint copies it
// plainly.
QImage picture_of(QVideoFrame frame, const QSize& size)
{
    if (size.isEmpty()) {
        return {};
    }
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
        if (frame.map(QVideoFrame::ReadOnly)) {
            // Converted as stored, then turned: a quarter turn of the fitted picture is a
            // plain copy of its pixels.
            QImage picture = fitted_yuv420(frame, turned_across(frame) ? size.transposed() : size);
            frame.unmap();
            if (!picture.isNull()) {
                if (frame.rotationAngle() != QVideoFrame::Rotation0) {
                    picture = picture.transformed(QTransform().rotate(qreal(frame.rotationAngle())));
                }
                if (frame.mirrored()) {
                    picture = picture.mirrored(true, false);
                }
                return picture;
            }
        }
        break;
    default:
        break;
    }
    // Any other layout: Qt's own conversion at full size (it turns and mirrors the frame as
    // shown), then fitted.
    const QImage full = frame.toImage();
    if (full.isNull()) {
        return {};
    }
    if (full.size() == size) {
        return full.convertToFormat(QImage::Format_RGB32);
    }
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), full);
    return picture;
}

} // namespace

VideoCanvas::VideoCanvas(QWidget* parent) : QWidget(parent)
{
    m_sink = new QVideoSink(this);
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(2000);
    m_conversion = new QFutureWatcher<QImage>(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoCanvas::take_frame);
    connect(m_conversion, &QFutureWatcherBase::finished, this, [this] {
        const quint64 generation = m_conversion->property("generation").toULongLong();
        QImage picture = m_conversion->future().resultCount() > 0 ? m_conversion->result() : QImage();
        if (generation == m_generation && !picture.isNull()) {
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
    m_waiting.reset();
    m_conversion->waitForFinished();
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
    m_frame_size = shown_size(frame);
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
    m_conversion->setFuture(QtConcurrent::run(&m_pool, [frame, size] { return picture_of(frame, size); }));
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
