// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/ui/frame_converter.h"

#include <QThread>
#include <QTransform>

#include <algorithm>
#include <memory>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace orvela {

namespace {

// Each layout of Qt's, byte for byte, as libswscale names it; AV_PIX_FMT_NONE for those it
// has no name for (or that Qt only hands over as textures).
AVPixelFormat av_format_of(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
        return AV_PIX_FMT_ARGB;
    case QVideoFrameFormat::Format_XRGB8888:
        return AV_PIX_FMT_0RGB;
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
        return AV_PIX_FMT_BGRA;
    case QVideoFrameFormat::Format_BGRX8888:
        return AV_PIX_FMT_BGR0;
    case QVideoFrameFormat::Format_ABGR8888:
        return AV_PIX_FMT_ABGR;
    case QVideoFrameFormat::Format_XBGR8888:
        return AV_PIX_FMT_0BGR;
    case QVideoFrameFormat::Format_RGBA8888:
        return AV_PIX_FMT_RGBA;
    case QVideoFrameFormat::Format_RGBX8888:
        return AV_PIX_FMT_RGB0;
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12: // the same, chroma planes swapped
        return AV_PIX_FMT_YUV420P;
    case QVideoFrameFormat::Format_YUV422P:
        return AV_PIX_FMT_YUV422P;
    case QVideoFrameFormat::Format_UYVY:
        return AV_PIX_FMT_UYVY422;
    case QVideoFrameFormat::Format_YUYV:
        return AV_PIX_FMT_YUYV422;
    case QVideoFrameFormat::Format_NV12:
        return AV_PIX_FMT_NV12;
    case QVideoFrameFormat::Format_NV21:
        return AV_PIX_FMT_NV21;
    case QVideoFrameFormat::Format_Y8:
        return AV_PIX_FMT_GRAY8;
    case QVideoFrameFormat::Format_Y16:
        return AV_PIX_FMT_GRAY16LE;
    case QVideoFrameFormat::Format_P010:
        return AV_PIX_FMT_P010LE;
    case QVideoFrameFormat::Format_P016:
        return AV_PIX_FMT_P016LE;
    case QVideoFrameFormat::Format_YUV420P10:
        return AV_PIX_FMT_YUV420P10LE;
    default:
        return AV_PIX_FMT_NONE;
    }
}

bool is_yuv(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_ARGB:
    case AV_PIX_FMT_0RGB:
    case AV_PIX_FMT_BGRA:
    case AV_PIX_FMT_BGR0:
    case AV_PIX_FMT_ABGR:
    case AV_PIX_FMT_0BGR:
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_RGB0:
    case AV_PIX_FMT_GRAY8:
    case AV_PIX_FMT_GRAY16LE:
        return false;
    default:
        return true;
    }
}

// libswscale's matrix for the frame: unmarked high definition is BT.709, the rest BT.601, as
// players assume.
int matrix_of(const QVideoFrameFormat& format)
{
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT709:
        return SWS_CS_ITU709;
    case QVideoFrameFormat::ColorSpace_BT2020:
        return SWS_CS_BT2020;
    case QVideoFrameFormat::ColorSpace_BT601:
        return SWS_CS_ITU601;
    default:
        return format.frameHeight() > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

void no_free(void*, uint8_t*)
{
}

// A plane of the mapped frame as a buffer libswscale may hold a reference to; the frame's own
// memory, not a copy.
AVBufferRef* borrowed(uchar* data, qsizetype size)
{
    return av_buffer_create(data, size_t(std::max<qsizetype>(size, 1)), no_free, nullptr,
                            AV_BUFFER_FLAG_READONLY);
}

// The slice threads the converter splits a frame over: a 4K frame shown at 1440p is more than
// one core can do at 60 frames a second, a quarter of one is little.
int conversion_threads()
{
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

} // namespace

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_context);
}

bool FrameConverter::reads(QVideoFrameFormat::PixelFormat format)
{
    return av_format_of(format) != AV_PIX_FMT_NONE;
}

QImage FrameConverter::convert(QVideoFrame frame, const QSize& size)
{
    const AVPixelFormat source_format = av_format_of(frame.pixelFormat());
    if (size.isEmpty() || source_format == AV_PIX_FMT_NONE || frame.width() < 2 || frame.height() < 2) {
        return {};
    }
    const QVideoFrame::RotationAngle angle = frame.rotationAngle();
    const bool across = angle == QVideoFrame::Rotation90 || angle == QVideoFrame::Rotation270;
    const QSize stored = across ? size.transposed() : size;
    if (!frame.map(QVideoFrame::ReadOnly)) {
        return {};
    }

    FramePtr source(av_frame_alloc());
    FramePtr target(av_frame_alloc());
    QImage picture(stored, QImage::Format_RGB32);
    bool done = false;
    if (source && target && !picture.isNull()) {
        source->format = source_format;
        source->width = frame.width();
        source->height = frame.height();
        const int planes = std::min(frame.planeCount(), 4);
        bool mapped = planes > 0;
        for (int i = 0; i < planes; ++i) {
            uchar* bits = frame.bits(i);
            mapped = mapped && bits;
            source->data[i] = bits;
            source->linesize[i] = frame.bytesPerLine(i);
            source->buf[i] = borrowed(bits, frame.mappedBytes(i));
            mapped = mapped && source->buf[i];
        }
        if (frame.pixelFormat() == QVideoFrameFormat::Format_YV12) {
            std::swap(source->data[1], source->data[2]);
            std::swap(source->linesize[1], source->linesize[2]);
        }
        // RGB32 is 0xffRRGGBB: B, G, R, A in memory.
        target->format = AV_PIX_FMT_BGRA;
        target->width = stored.width();
        target->height = stored.height();
        target->data[0] = picture.bits();
        target->linesize[0] = int(picture.bytesPerLine());
        target->buf[0] = borrowed(picture.bits(), picture.sizeInBytes());

        if (mapped && target->buf[0]) {
            const QVideoFrameFormat format = frame.surfaceFormat();
            // A context per shape: made again when the frame or the target changes.
            const Shape shape{source->width, source->height, int(source_format), stored};
            if (!m_context || !(shape == m_shape)) {
                sws_freeContext(m_context);
                m_context = sws_alloc_context();
                m_colour_key = -1;
                m_shape = shape;
                if (m_context) {
                    av_opt_set_int(m_context, "srcw", source->width, 0);
                    av_opt_set_int(m_context, "srch", source->height, 0);
                    av_opt_set_int(m_context, "src_format", source_format, 0);
                    av_opt_set_int(m_context, "dstw", stored.width(), 0);
                    av_opt_set_int(m_context, "dsth", stored.height(), 0);
                    av_opt_set_int(m_context, "dst_format", AV_PIX_FMT_BGRA, 0);
                    av_opt_set_int(m_context, "sws_flags", SWS_BILINEAR, 0);
                    av_opt_set_int(m_context, "threads", conversion_threads(), 0);
                    if (sws_init_context(m_context, nullptr, nullptr) < 0) {
                        sws_freeContext(m_context);
                        m_context = nullptr;
                    }
                }
            }
            if (m_context) {
                if (is_yuv(source_format)) {
                    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
                    const int matrix = matrix_of(format);
                    const int key = matrix * 2 + (full ? 1 : 0);
                    if (key != m_colour_key) {
                        sws_setColorspaceDetails(m_context, sws_getCoefficients(matrix), full ? 1 : 0,
                                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
                        m_colour_key = key;
                    }
                }
                done = sws_scale_frame(m_context, target.get(), source.get()) >= 0;
            }
        }
    }
    // libswscale lets go of the planes before the frame is unmapped.
    source.reset();
    target.reset();
    frame.unmap();
    if (!done) {
        return {};
    }
    if (angle != QVideoFrame::Rotation0) {
        // A quarter turn of the fitted picture is a plain copy of its pixels.
        picture = picture.transformed(QTransform().rotate(qreal(angle)));
    }
    if (frame.mirrored()) {
        picture = picture.mirrored(true, false);
    }
    return picture;
}

} // namespace orvela
