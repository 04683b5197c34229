// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QThreadPool>
#include <QVideoFrame>
#include <QWidget>

#include <memory>
#include <optional>

class QTimer;
class QVideoSink;

namespace orvela {

// Something drawn over the picture of a VideoCanvas (subtitles), in the canvas's coordinates.
class FrameConverter;

class VideoOverlay {
public:
    virtual ~VideoOverlay() = default;
    // picture is where the picture sits in the canvas (the whole canvas before the first frame).
    virtual void paint_over(QPainter& painter, const QRect& picture) = 0;
};

// A video picture drawn by an ordinary widget, so that other widgets and an overlay of the
// program's own can sit over it, in a window and in fullscreen alike (a QVideoWidget is a
// native window that covers everything laid over it). The media player hands its frames to
// videoSink(); each is turned into a picture of the size it shows at on a thread of the
// canvas's own (libswscale converts and scales it in one pass), and the paint only copies that
// picture: a 1080p frame costs the interface thread a copy, not its conversion and scaling. When frames come
// faster than they are converted, the newest waits and the ones between are dropped.
class VideoCanvas : public QWidget {
    Q_OBJECT

public:
    explicit VideoCanvas(QWidget* parent = nullptr);
    ~VideoCanvas() override;

    // The sink a media player draws into (QMediaPlayer::setVideoSink). Named as QVideoWidget's,
    // so that code waiting for frames reads the same for both.
    QVideoSink* videoSink() const { return m_sink; }

    // How much wider than high the frame's pixels show (the file's sample aspect ratio, which
    // the frames do not carry): 64/45 shows a 720x576 DVD frame at 16:9. 1 by default; a
    // value out of reason reads as 1.
    void set_pixel_aspect(double ratio);
    double pixel_aspect() const { return m_pixel_aspect; }
    // A new file whose pixel shape is not known yet: its frames are converted but not shown
    // until set_pixel_aspect() tells the shape, or limit_ms at most (then at square pixels),
    // so that an anamorphic file never shows squeezed first. The shape goes back to 1.
    void hold_until_shaped(int limit_ms);
    bool holding() const;
    // Whether the frames are interlaced (which they do not tell either, ffprobe's field order
    // does): each is then shown from one field, without the combs of two woven fields.
    void set_interlaced(bool interlaced) { m_interlaced = interlaced; }
    bool interlaced() const { return m_interlaced; }

    // Drawn over the picture at every paint; not owned, nullptr for none.
    void set_overlay(VideoOverlay* overlay);
    // Where the picture shows: the frame's shape fitted and centred in the canvas, or the
    // whole canvas before the first frame.
    QRect picture_rect() const;
    // True once a converted frame is there to draw.
    bool has_picture() const { return !m_picture.isNull(); }
    // True while a frame is being converted.
    bool converting() const { return m_conversion->isRunning(); }

signals:
    // A new frame's picture is ready and the canvas will repaint.
    void picture_changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void take_frame(const QVideoFrame& frame);
    void convert_next();
    // The sink's last frame converted again (its shape or the canvas's size changed).
    void convert_last_again();
    QSize target_size() const;

    QVideoSink* m_sink = nullptr;
    VideoOverlay* m_overlay = nullptr;
    // One thread, so that frames are converted in their order; it ends when idle.
    QThreadPool m_pool;
    QFutureWatcher<QImage>* m_conversion = nullptr;
    // Used by the conversion thread only, one frame at a time.
    std::unique_ptr<FrameConverter> m_converter;
    double m_pixel_aspect = 1.0;
    QTimer* m_hold_limit = nullptr;
    bool m_interlaced = false;
    std::optional<QVideoFrame> m_waiting;
    // The shape of the last frame as shown (turned by its rotation), for the picture while a
    // new one converts.
    QSize m_frame_size;
    QImage m_picture;
    quint64 m_generation = 0;
};

} // namespace orvela
