// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace orvela {

// Turns decoded frames into pictures of the size they are shown at, with libswscale: every
// layout the media back-end hands over (8- and 10-bit 4:2:0, 4:2:2, 4:4:4, P010, packed YUV, RGB,
// grey) is converted and scaled in one pass, by the frame's colour matrix and range, then
// turned and mirrored as the frame asks. High dynamic range (PQ and HLG) is tone-mapped to an
// ordinary screen by a fixed curve. The frame's planes are read where they lie (mapped,
// not copied). One converter per thread: it keeps libswscale's context from frame to frame.
class FrameConverter {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // The frame as shown, in size (the shown orientation: a quarter-turned frame is scaled to
    // size transposed, then turned), opaque RGB32. A null image for an empty size, a frame
    // that cannot be mapped or a layout libswscale does not read (then the caller falls back).
    // An interlaced frame (two fields woven, each half a frame's time apart) shows its first
    // field alone, scaled to the whole height: motion keeps its edges instead of combs.
    QImage convert(QVideoFrame frame, const QSize& size, bool interlaced = false);

    // Whether convert() reads this layout.
    static bool reads(QVideoFrameFormat::PixelFormat format);

private:
    enum class HdrTransfer { None, Pq, Hlg };
    struct Shape {
        int width = 0;
        int height = 0;
        int format = -1;
        int target_format = -1;
        QSize target;
        bool operator==(const Shape&) const = default;
    };

    bool split_packed_444(const QVideoFrame& frame, AVFrame& source);
    bool prepare_context(const AVFrame& source, const QVideoFrameFormat& format, int target_format,
                         const QSize& target);
    void tone_map(HdrTransfer transfer, QImage& picture);

    SwsContext* m_context = nullptr;
    Shape m_shape;
    // A high-dynamic-range frame at 16 bits a channel, before its tone mapping.
    std::vector<uint16_t> m_wide;
    // The planes of a packed 4:4:4 frame.
    std::vector<uint8_t> m_planes;
    // The colour set-up last given to the context: it is redone only when it changes.
    int m_colour_key = -1;
};

} // namespace orvela
