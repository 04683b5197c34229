// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/ui/frame_converter.h"

#include <QThread>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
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
// one core does at 60 frames a second; a small picture is not worth waking threads for.
int conversion_threads(const QSize& source, const QSize& target)
{
    const qint64 work =
        std::max(qint64(source.width()) * source.height(), qint64(target.width()) * target.height());
    return work > 1280 * 720 ? std::clamp(QThread::idealThreadCount() / 2, 1, 4) : 1;
}

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// High dynamic range shown on an ordinary screen. The signal's light (1.0 = the 203 nits of
// a programme's white) is taken from BT.2020 to BT.709 primaries, then the highlights above a
// knee are rolled off so that a 1000-nit peak lands at the screen's white, the rest as it is:
// faces keep their brightness instead of the grey of a plain conversion.
class HdrCurve {
public:
    explicit HdrCurve(bool hlg) : m_hlg(hlg)
    {
        m_linear.resize(65536);
        for (size_t i = 0; i < m_linear.size(); ++i) {
            const double e = double(i) / 65535.0;
            m_linear[i] = float(hlg ? hlg_scene_light(e) : pq_nits(e) / kWhiteNits);
        }
        for (size_t i = 0; i < m_ootf.size(); ++i) {
            // HLG's display light for a 1000-nit screen: scene light × its luminance^0.2.
            const double ys = double(i) / double(m_ootf.size() - 1);
            m_ootf[i] = float(kPeakNits * std::pow(std::max(ys, 1e-6), 0.2) / kWhiteNits);
        }
        for (size_t i = 0; i < m_encode.size(); ++i) {
            const double linear = double(i) / double(m_encode.size() - 1);
            m_encode[i] = uint8_t(std::lround(255.0 * std::pow(linear, 1.0 / 2.2)));
        }
    }

    QRgb map(uint16_t r16, uint16_t g16, uint16_t b16) const
    {
        float r = m_linear[r16], g = m_linear[g16], b = m_linear[b16];
        if (m_hlg) {
            const float ys = std::clamp(0.2627f * r + 0.6780f * g + 0.0593f * b, 0.0f, 1.0f);
            const float gain = m_ootf[size_t(ys * float(m_ootf.size() - 1))];
            r *= gain, g *= gain, b *= gain;
        }
        // BT.2020 to BT.709 primaries, in linear light; colours outside are clipped.
        float r7 = std::max(0.0f, 1.6605f * r - 0.5876f * g - 0.0728f * b);
        float g7 = std::max(0.0f, -0.1246f * r + 1.1329f * g - 0.0083f * b);
        float b7 = std::max(0.0f, -0.0182f * r - 0.1006f * g + 1.1187f * b);
        const float peak = std::max({r7, g7, b7});
        if (peak > kKnee) {
            const float scale = roll_off(peak) / peak;
            r7 *= scale, g7 *= scale, b7 *= scale;
        }
        return qRgb(encode(r7), encode(g7), encode(b7));
    }

private:
    static constexpr double kWhiteNits = 203.0;
    static constexpr double kPeakNits = 1000.0;
    // Below this (in the screen's white) light is shown as it is.
    static constexpr float kKnee = 0.6f;

    static double pq_nits(double e)
    {
        constexpr double m1 = 2610.0 / 16384.0, m2 = 2523.0 / 4096.0 * 128.0;
        constexpr double c1 = 3424.0 / 4096.0, c2 = 2413.0 / 4096.0 * 32.0, c3 = 2392.0 / 4096.0 * 32.0;
        const double p = std::pow(e, 1.0 / m2);
        return 10000.0 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1.0 / m1);
    }

    static double hlg_scene_light(double e)
    {
        constexpr double a = 0.17883277, b = 1.0 - 4.0 * a, c = 0.55991073;
        return e <= 0.5 ? e * e / 3.0 : (std::exp((e - c) / a) + b) / 12.0;
    }

    // Extended Reinhard above the knee: slope 1 at the knee, the peak at 1.
    static float roll_off(float x)
    {
        constexpr float white = float((kPeakNits / kWhiteNits - kKnee) / (1.0 - kKnee));
        const float u = (x - kKnee) / (1.0f - kKnee);
        return kKnee + (1.0f - kKnee) * std::min(1.0f, u * (1.0f + u / (white * white)) / (1.0f + u));
    }

    uint8_t encode(float linear) const
    {
        return m_encode[size_t(std::clamp(linear, 0.0f, 1.0f) * float(m_encode.size() - 1))];
    }

    bool m_hlg = false;
    std::vector<float> m_linear;
    std::array<float, 1024> m_ootf{};
    std::array<uint8_t, 4096> m_encode{};
};

const HdrCurve& pq_curve()
{
    static const HdrCurve curve(false);
    return curve;
}

const HdrCurve& hlg_curve()
{
    static const HdrCurve curve(true);
    return curve;
}

} // namespace

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_context);
}

bool FrameConverter::reads(QVideoFrameFormat::PixelFormat format)
{
    return av_format_of(format) != AV_PIX_FMT_NONE || format == QVideoFrameFormat::Format_AYUV ||
           format == QVideoFrameFormat::Format_AYUV_Premultiplied;
}

QImage FrameConverter::convert(QVideoFrame frame, const QSize& size, bool interlaced)
{
    const bool packed_444 = frame.pixelFormat() == QVideoFrameFormat::Format_AYUV ||
                            frame.pixelFormat() == QVideoFrameFormat::Format_AYUV_Premultiplied;
    const AVPixelFormat source_format = packed_444 ? AV_PIX_FMT_YUV444P : av_format_of(frame.pixelFormat());
    if (size.isEmpty() || source_format == AV_PIX_FMT_NONE || frame.width() < 2 || frame.height() < 2) {
        return {};
    }
    const QVideoFrame::RotationAngle angle = frame.rotationAngle();
    const bool across = angle == QVideoFrame::Rotation90 || angle == QVideoFrame::Rotation270;
    const QSize stored = across ? size.transposed() : size;
    const QVideoFrameFormat format = frame.surfaceFormat();
    const HdrTransfer transfer =
        format.colorTransfer() == QVideoFrameFormat::ColorTransfer_ST2084    ? HdrTransfer::Pq
        : format.colorTransfer() == QVideoFrameFormat::ColorTransfer_STD_B67 ? HdrTransfer::Hlg
                                                                             : HdrTransfer::None;
    if (!frame.map(QVideoFrame::ReadOnly)) {
        return {};
    }

    FramePtr source(av_frame_alloc());
    FramePtr target(av_frame_alloc());
    // libswscale's vector code may write a little past a row's end and wants aligned rows:
    // the picture's rows are 64-byte aligned and its buffer has room beyond the last one.
    const qsizetype stride = (qsizetype(stored.width()) * 4 + 63) & ~qsizetype(63);
    auto* buffer = static_cast<uchar*>(av_malloc(size_t(stride * stored.height() + 64)));
    QImage picture = buffer ? QImage(
                                  buffer, stored.width(), stored.height(), stride, QImage::Format_RGB32,
                                  [](void* data) { av_free(data); }, buffer)
                            : QImage();
    bool done = false;
    if (source && target && !picture.isNull()) {
        source->format = source_format;
        source->width = frame.width();
        source->height = frame.height();
        bool mapped = false;
        if (packed_444) {
            mapped = split_packed_444(frame, *source);
        } else {
            const int planes = std::min(frame.planeCount(), 4);
            mapped = planes > 0;
            for (int i = 0; i < planes; ++i) {
                uchar* bits = frame.bits(i);
                mapped = mapped && bits;
                source->data[i] = bits;
                source->linesize[i] = frame.bytesPerLine(i);
                source->buf[i] = borrowed(bits, frame.mappedBytes(i));
                mapped = mapped && source->buf[i];
            }
        }
        if (frame.pixelFormat() == QVideoFrameFormat::Format_YV12) {
            std::swap(source->data[1], source->data[2]);
            std::swap(source->linesize[1], source->linesize[2]);
        }
        if (interlaced && mapped && source->height >= 4) {
            // Every other row of every plane: the first field (an interlaced frame's chroma
            // rows alternate between the fields as its luma rows do).
            source->height /= 2;
            for (int i = 0; i < 4 && source->data[i]; ++i) {
                source->linesize[i] *= 2;
            }
        }
        target->width = stored.width();
        target->height = stored.height();
        if (transfer == HdrTransfer::None) {
            // RGB32 is 0xffRRGGBB: B, G, R, A in memory.
            target->format = AV_PIX_FMT_BGRA;
            target->data[0] = picture.bits();
            target->linesize[0] = int(picture.bytesPerLine());
            target->buf[0] = borrowed(picture.bits(), picture.sizeInBytes());
        } else {
            // High dynamic range: 16 bits a channel first, so that the curve has the signal's
            // whole precision, then tone-mapped into the picture.
            m_wide.resize(size_t(stored.width()) * size_t(stored.height()) * 3);
            target->format = AV_PIX_FMT_RGB48LE;
            target->data[0] = reinterpret_cast<uint8_t*>(m_wide.data());
            target->linesize[0] = stored.width() * 6;
            target->buf[0] = borrowed(target->data[0], qsizetype(m_wide.size() * sizeof(uint16_t)));
        }

        if (mapped && target->buf[0] &&
            prepare_context(*source, format, AVPixelFormat(target->format), stored)) {
            done = sws_scale_frame(m_context, target.get(), source.get()) >= 0;
        }
    }
    // libswscale lets go of the planes before the frame is unmapped.
    source.reset();
    target.reset();
    frame.unmap();
    if (!done) {
        return {};
    }
    if (transfer != HdrTransfer::None) {
        tone_map(transfer, picture);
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

bool FrameConverter::split_packed_444(const QVideoFrame& frame, AVFrame& source)
{
    // A, Y, U, V bytes per pixel: libswscale has no name for that order, so the three planes
    // are gathered (a third of what a conversion costs).
    const int w = frame.width();
    const int h = frame.height();
    const uchar* bits = frame.bits(0);
    if (!bits) {
        return false;
    }
    m_planes.resize(size_t(w) * size_t(h) * 3);
    uint8_t* planes[3] = {m_planes.data(), m_planes.data() + size_t(w) * h,
                          m_planes.data() + size_t(w) * h * 2};
    for (int y = 0; y < h; ++y) {
        const uchar* in = bits + qsizetype(y) * frame.bytesPerLine(0);
        uint8_t* out_y = planes[0] + size_t(y) * w;
        uint8_t* out_u = planes[1] + size_t(y) * w;
        uint8_t* out_v = planes[2] + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            out_y[x] = in[x * 4 + 1];
            out_u[x] = in[x * 4 + 2];
            out_v[x] = in[x * 4 + 3];
        }
    }
    for (int i = 0; i < 3; ++i) {
        source.data[i] = planes[i];
        source.linesize[i] = w;
        source.buf[i] = borrowed(planes[i], qsizetype(w) * h);
        if (!source.buf[i]) {
            return false;
        }
    }
    return true;
}

bool FrameConverter::prepare_context(const AVFrame& source, const QVideoFrameFormat& format,
                                     int target_format, const QSize& target)
{
    // A context per shape: made again when the frame or the target changes.
    const Shape shape{source.width, source.height, source.format, target_format, target};
    if (!m_context || !(shape == m_shape)) {
        sws_freeContext(m_context);
        m_context = sws_alloc_context();
        m_colour_key = -1;
        m_shape = shape;
        if (!m_context) {
            return false;
        }
        av_opt_set_int(m_context, "srcw", source.width, 0);
        av_opt_set_int(m_context, "srch", source.height, 0);
        av_opt_set_int(m_context, "src_format", source.format, 0);
        av_opt_set_int(m_context, "dstw", target.width(), 0);
        av_opt_set_int(m_context, "dsth", target.height(), 0);
        av_opt_set_int(m_context, "dst_format", target_format, 0);
        av_opt_set_int(m_context, "sws_flags", SWS_BILINEAR, 0);
        av_opt_set_int(m_context, "threads", conversion_threads(QSize(source.width, source.height), target),
                       0);
        if (sws_init_context(m_context, nullptr, nullptr) < 0) {
            sws_freeContext(m_context);
            m_context = nullptr;
            return false;
        }
    }
    if (is_yuv(AVPixelFormat(source.format))) {
        const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
        const int matrix = matrix_of(format);
        const int key = matrix * 2 + (full ? 1 : 0);
        if (key != m_colour_key) {
            sws_setColorspaceDetails(m_context, sws_getCoefficients(matrix), full ? 1 : 0,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
            m_colour_key = key;
        }
    }
    return true;
}

void FrameConverter::tone_map(HdrTransfer transfer, QImage& picture)
{
    const HdrCurve& curve = transfer == HdrTransfer::Pq ? pq_curve() : hlg_curve();
    const int w = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        const uint16_t* in = m_wide.data() + size_t(y) * size_t(w) * 3;
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            out[x] = curve.map(in[x * 3], in[x * 3 + 1], in[x * 3 + 2]);
        }
    }
}

} // namespace orvela
