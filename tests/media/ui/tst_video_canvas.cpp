// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QMediaPlayer>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <memory>

#include "media/ui/playback_surface.h"
#include "media/ui/video_canvas.h"
#include "support/test_clips.h"

using namespace orvela;
using test::Clip;

namespace {

constexpr int kTimeoutMs = 15000;

// Video-range BT.601 values of pure red and pure blue.
struct Yuv {
    int y, u, v;
};
// The u and v values are nearly swapped between the two colours, so a conversion that mixes up the
// chroma planes turns red bluish and blue reddish, and the samples show it.
constexpr Yuv kRed{81, 90, 240};
constexpr Yuv kBlue{41, 240, 110};

// A 320x180 frame, red on its left half and blue on its right, in the given layout.
QVideoFrame two_colour_frame(QVideoFrameFormat::PixelFormat format)
{
    const QSize size(320, 180);
    QVideoFrame frame(QVideoFrameFormat(size, format));
    // If the memory cannot be mapped, the result is an invalid frame, which isValid() tells apart.
    if (!frame.map(QVideoFrame::WriteOnly)) {
        return {};
    }
    const auto colour_at = [&](int x) { return x < size.width() / 2 ? kRed : kBlue; };
    for (int y = 0; y < size.height(); ++y) {
        // Rows are found through bytesPerLine() because a plane's rows may be padded beyond the
        // 320 bytes in use.
        uchar* luma = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < size.width(); ++x) {
            luma[x] = uchar(colour_at(x).y);
        }
    }
    // These layouts keep one chroma pair for each 2x2 block of pixels, so chroma is 160x90. Column
    // x takes the colour of pixel column 2x: x = 79 reads column 158, red, and x = 80 reads column
    // 160, blue. The colour edge falls on an even column, so no block holds both colours.
    for (int y = 0; y < size.height() / 2; ++y) {
        for (int x = 0; x < size.width() / 2; ++x) {
            const Yuv c = colour_at(x * 2);
            // NV12 and NV21 share one chroma plane of byte pairs and differ in the order within a
            // pair. At x = 80, blue, NV12 gets 240 in byte 160 and 110 in byte 161; NV21 gets them
            // the other way round.
            switch (format) {
            case QVideoFrameFormat::Format_NV12:
                frame.bits(1)[y * frame.bytesPerLine(1) + 2 * x] = uchar(c.u);
                frame.bits(1)[y * frame.bytesPerLine(1) + 2 * x + 1] = uchar(c.v);
                break;
            case QVideoFrameFormat::Format_NV21:
                frame.bits(1)[y * frame.bytesPerLine(1) + 2 * x] = uchar(c.v);
                frame.bits(1)[y * frame.bytesPerLine(1) + 2 * x + 1] = uchar(c.u);
                break;
            // Separate chroma planes, with V ahead of U.
            case QVideoFrameFormat::Format_YV12:
                frame.bits(1)[y * frame.bytesPerLine(1) + x] = uchar(c.v);
                frame.bits(2)[y * frame.bytesPerLine(2) + x] = uchar(c.u);
                break;
            // YUV420P ends up here: separate planes again, with U ahead of V.
            default:
                frame.bits(1)[y * frame.bytesPerLine(1) + x] = uchar(c.u);
                frame.bits(2)[y * frame.bytesPerLine(2) + x] = uchar(c.v);
                break;
            }
        }
    }
    // The mapping ends before the frame is handed on, so that its reader can map it in turn.
    frame.unmap();
    return frame;
}

// The same picture in a layout the canvas leaves to Qt's own conversion.
QVideoFrame two_colour_rgb_frame()
{
    const QSize size(320, 180);
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_XRGB8888));
    if (!frame.map(QVideoFrame::WriteOnly)) {
        return {};
    }
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < size.width(); ++x) {
            // Columns 0 to 159 become the bytes ff ff 00 00 and columns 160 to 319 become ff 00 00
            // ff.
            const bool red = x < size.width() / 2;
            // X, R, G, B in memory order.
            line[4 * x] = 0xff;
            line[4 * x + 1] = red ? 0xff : 0;
            line[4 * x + 2] = 0;
            line[4 * x + 3] = red ? 0 : 0xff;
        }
    }
    frame.unmap();
    return frame;
}

// Compares channel by channel and ignores alpha. The margin allows for rounding in the YUV
// conversion: against an expected 255, a value of 240 passes and 239 fails.
bool near(QRgb pixel, QColor expected)
{
    return qAbs(qRed(pixel) - expected.red()) < 16 && qAbs(qGreen(pixel) - expected.green()) < 16 &&
           qAbs(qBlue(pixel) - expected.blue()) < 16;
}

// Gives a failed colour check the sampled values, which near() alone would hide.
QString described(QRgb pixel)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// An overlay that leaves a green mark and remembers the rectangle it was given, so a test can
// check both that it was called and where.
class Marker : public VideoOverlay {
public:
    void paint_over(QPainter& painter, const QRect& picture) override
    {
        // The picture's centre is the top left corner of the mark. At 4x4 pixels it stays clear of
        // the points where the halves are sampled.
        painter.fillRect(QRect(picture.center(), QSize(4, 4)), Qt::green);
        last = picture;
    }
    QRect last;
};

} // namespace

class TestVideoCanvas : public QObject {
    Q_OBJECT

private slots:
    void frames_show_fitted_in_their_colours_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("YUV420P") << int(QVideoFrameFormat::Format_YUV420P);
        QTest::newRow("YV12") << int(QVideoFrameFormat::Format_YV12);
        QTest::newRow("NV12") << int(QVideoFrameFormat::Format_NV12);
        QTest::newRow("NV21") << int(QVideoFrameFormat::Format_NV21);
    }

    // A 16:9 frame in a square canvas: fitted across, black bands above and below, each half
    // in its colour, the overlay drawn over the picture's rectangle.
    void frames_show_fitted_in_their_colours()
    {
        QFETCH(int, format);
        VideoCanvas canvas;
        Marker marker;
        canvas.set_overlay(&marker);
        canvas.resize(400, 400);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        QVERIFY(!canvas.has_picture());
        // Until a frame arrives, the picture's rectangle is the whole canvas.
        QCOMPARE(canvas.picture_rect(), canvas.rect());

        const QVideoFrame frame = two_colour_frame(QVideoFrameFormat::PixelFormat(format));
        QVERIFY(frame.isValid());
        canvas.videoSink()->setVideoFrame(frame);
        QTRY_VERIFY_WITH_TIMEOUT(canvas.has_picture(), kTimeoutMs);
        // Fitted to 400 across, the height is 400 * 180 / 320 = 225. That leaves 175 rows, 87
        // above and 88 below.
        QCOMPARE(canvas.picture_rect(), QRect(0, 87, 400, 225));

        // Grabbing paints the canvas and so calls the overlay; marker.last is worth reading only
        // after this.
        const QImage image = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb left = image.pixel(100, 200);
        const QRgb right = image.pixel(300, 200);
        QVERIFY2(near(left, Qt::red), qPrintable(described(left)));
        QVERIFY2(near(right, Qt::blue), qPrintable(described(right)));
        // Rows 40 and 360 lie outside the picture, which covers rows 87 to 311.
        QVERIFY(near(image.pixel(200, 40), Qt::black));
        QVERIFY(near(image.pixel(200, 360), Qt::black));
        QCOMPARE(marker.last, canvas.picture_rect());
        // QRect rounds the centre down to (199, 199), so the mark covers 199 to 202 both ways and
        // (200, 200) is inside it.
        QVERIFY(near(image.pixel(canvas.picture_rect().center() + QPoint(1, 1)), Qt::green));

        // Let go of (stop): black again, nothing held.
        canvas.videoSink()->setVideoFrame(QVideoFrame());
        // Checked without a wait: an empty frame has to clear the picture at once.
        QVERIFY(!canvas.has_picture());
        QVERIFY(near(canvas.grab().toImage().pixel(100, 200), Qt::black));
        // The marker is declared after the canvas and destroyed before it, so it is detached while
        // both still exist.
        canvas.set_overlay(nullptr);
    }

    void stored_turns_are_undone_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("angle");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<QColor>("first");  // left, or top when turned across
        QTest::addColumn<QColor>("second"); // right, or bottom
        const int yuv = int(QVideoFrameFormat::Format_YUV420P);
        const int nv12 = int(QVideoFrameFormat::Format_NV12);
        // Through Qt's own conversion, for the layouts the canvas does not convert itself.
        const int rgb = int(QVideoFrameFormat::Format_XRGB8888);
        // Turns are clockwise. At 90 the stored left half, red, moves to the top; at 270 it moves
        // to the bottom, which puts blue first. 180 and mirroring both swap left and right, so for
        // these frames they expect the same colours.
        QTest::newRow("as stored") << yuv << 0 << false << QColor(Qt::red) << QColor(Qt::blue);
        QTest::newRow("90") << yuv << 90 << false << QColor(Qt::red) << QColor(Qt::blue);
        QTest::newRow("180") << yuv << 180 << false << QColor(Qt::blue) << QColor(Qt::red);
        QTest::newRow("270") << nv12 << 270 << false << QColor(Qt::blue) << QColor(Qt::red);
        QTest::newRow("mirrored") << yuv << 0 << true << QColor(Qt::blue) << QColor(Qt::red);
        QTest::newRow("other layout, 90") << rgb << 90 << false << QColor(Qt::red) << QColor(Qt::blue);
        QTest::newRow("other layout, 270") << rgb << 270 << false << QColor(Qt::blue) << QColor(Qt::red);
    }

    // A phone's portrait video is stored landscape with a clockwise turn to apply: it shows
    // upright, in a portrait rectangle, as Qt's own video widget shows it.
    void stored_turns_are_undone()
    {
        QFETCH(int, format);
        QFETCH(int, angle);
        QFETCH(bool, mirrored);
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        VideoCanvas canvas;
        canvas.resize(400, 400);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));

        // two_colour_frame() fills separate luma and chroma planes, which the packed RGB layout
        // does not have, so that layout needs its own builder.
        QVideoFrame frame = format == int(QVideoFrameFormat::Format_XRGB8888)
                                ? two_colour_rgb_frame()
                                : two_colour_frame(QVideoFrameFormat::PixelFormat(format));
        QVERIFY(frame.isValid());
        // Angle and mirroring only describe the frame; the stored pixels stay as they were. Both
        // are set before the sink gets the frame.
        frame.setRotationAngle(QVideoFrame::RotationAngle(angle));
        frame.setMirrored(mirrored);
        canvas.videoSink()->setVideoFrame(frame);
        QTRY_VERIFY_WITH_TIMEOUT(canvas.has_picture(), kTimeoutMs);

        const bool across = angle == 90 || angle == 270;
        // A quarter turn makes the picture 180x320, which fits as 225x400 with 87 columns free on
        // the left.
        QCOMPARE(canvas.picture_rect(), across ? QRect(87, 0, 225, 400) : QRect(0, 87, 400, 225));
        const QImage image = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb at_first = across ? image.pixel(200, 100) : image.pixel(100, 200);
        const QRgb at_second = across ? image.pixel(200, 300) : image.pixel(300, 200);
        QVERIFY2(near(at_first, first), qPrintable(described(at_first)));
        QVERIFY2(near(at_second, second), qPrintable(described(at_second)));
        // The bands are beside a portrait picture, above and below a landscape one.
        QVERIFY(near(image.pixel(across ? QPoint(40, 200) : QPoint(200, 40)), Qt::black));
        QVERIFY(near(image.pixel(across ? QPoint(360, 200) : QPoint(200, 360)), Qt::black));
    }

    // A paused picture follows the canvas's size: it is converted again, not stretched.
    void a_resized_canvas_converts_again()
    {
        VideoCanvas canvas;
        canvas.resize(320, 180);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        canvas.videoSink()->setVideoFrame(two_colour_frame(QVideoFrameFormat::Format_YUV420P));
        QTRY_VERIFY_WITH_TIMEOUT(canvas.has_picture(), kTimeoutMs);
        // The spy starts after the first picture is in, so it counts only what the resize causes.
        QSignalSpy changed(&canvas, &VideoCanvas::picture_changed);
        canvas.resize(640, 360);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, kTimeoutMs);
        const QImage image = canvas.grab().toImage();
        // A merely stretched picture would have these colours too; it is the signal above that
        // shows the new conversion.
        QVERIFY(near(image.pixel(160, 180), Qt::red));
        QVERIFY(near(image.pixel(480, 180), Qt::blue));
    }

    // A new file's frames wait for its pixel shape: the first picture shown has the file's
    // display shape, not the stored one squeezed.
    void a_held_frame_shows_first_at_its_shape()
    {
        VideoCanvas canvas;
        canvas.resize(640, 640);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        // Whatever the last file's shape was, a new one starts square.
        canvas.set_pixel_aspect(3.0);
        canvas.hold_until_shaped(3600 * 1000);
        QCOMPARE(canvas.pixel_aspect(), 1.0);
        QList<QRect> shown_at;
        connect(&canvas, &VideoCanvas::picture_changed, this, [&] { shown_at << canvas.picture_rect(); });
        // 320x180 stored, its pixels twice as wide as high: a 640x180 picture.
        canvas.videoSink()->setVideoFrame(two_colour_frame(QVideoFrameFormat::Format_YUV420P));
        QTRY_VERIFY_WITH_TIMEOUT(!canvas.converting(), kTimeoutMs);
        QCoreApplication::processEvents();
        QVERIFY(canvas.holding());
        QVERIFY(!canvas.has_picture());
        QVERIFY(shown_at.isEmpty());
        canvas.set_pixel_aspect(2.0);
        QVERIFY(!canvas.holding());
        QTRY_VERIFY_WITH_TIMEOUT(canvas.has_picture(), kTimeoutMs);
        QCOMPARE(shown_at.size(), 1);
        QCOMPARE(shown_at.first().size(), QSize(640, 180));
    }

    // A file whose shape never comes shows at square pixels once the wait is over.
    void a_hold_ends_by_itself()
    {
        VideoCanvas canvas;
        canvas.resize(320, 320);
        canvas.show();
        canvas.hold_until_shaped(0);
        canvas.videoSink()->setVideoFrame(two_colour_frame(QVideoFrameFormat::Format_YUV420P));
        QTRY_VERIFY_WITH_TIMEOUT(canvas.has_picture(), kTimeoutMs);
        QVERIFY(!canvas.holding());
        QCOMPARE(canvas.picture_rect().size(), QSize(320, 180));
    }

    // A real clip through the painted surface: the player's frames reach the canvas.
    void a_painted_surface_shows_the_players_frames()
    {
        QWidget owner;
        PlaybackSurface surface(0.0F, &owner, nullptr, PlaybackSurface::Picture::Painted);
        QVERIFY(surface.canvas());
        // A painted surface has a canvas in place of the video widget, and picture() returns
        // whichever widget shows the video.
        QVERIFY(!surface.video());
        QCOMPARE(surface.picture(), static_cast<QWidget*>(surface.canvas()));
        QCOMPARE(surface.sink(), surface.canvas()->videoSink());
        // The player must write into the canvas's own sink, or its frames would never be painted.
        QCOMPARE(surface.player()->videoSink(), surface.sink());
        surface.canvas()->resize(320, 180);
        owner.show();
        surface.play_file(test::clip_path(Clip::Mp4_5s));
        QTRY_VERIFY_WITH_TIMEOUT(surface.canvas()->has_picture(), kTimeoutMs);
        surface.release();
        // Releasing the file must also empty the canvas, not leave the last frame standing.
        QTRY_VERIFY_WITH_TIMEOUT(!surface.canvas()->has_picture(), kTimeoutMs);
    }

    void a_canvas_can_go_before_its_player_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("new_source");
        QTest::newRow("playing") << true << false;
        QTest::newRow("paused on its first frame") << false << false;
        QTest::newRow("just given another file") << true << true;
    }

    // A canvas may go while a player still draws into it (a panel's widgets go before the
    // objects it owns, the player among them): the player lets go of the sink when it goes,
    // and the empty frame it hands over then reaches nothing of the canvas. Done a few times
    // over, as quick changes of preview do, on a heap that a second free would have spoilt.
    void a_canvas_can_go_before_its_player()
    {
        QFETCH(bool, playing);
        QFETCH(bool, new_source);
        QMediaPlayer player;
        for (int round = 0; round < 4; ++round) {
            auto canvas = std::make_unique<VideoCanvas>();
            canvas->resize(320, 180);
            canvas->show();
            player.setVideoSink(canvas->videoSink());
            player.setSource(
                QUrl::fromLocalFile(test::clip_path(round % 2 ? Clip::Mp4_White : Clip::Mp4_5s)));
            if (playing) {
                player.play();
            } else {
                player.pause();
            }
            QTRY_VERIFY_WITH_TIMEOUT(canvas->has_picture(), kTimeoutMs);
            if (new_source) {
                player.setSource(QUrl::fromLocalFile(test::clip_path(Clip::Mp4_NoAudio)));
                player.play();
            }
            canvas.reset();
            QCOMPARE(player.videoSink(), nullptr);
        }
        // The player goes on: a new canvas gets its frames.
        VideoCanvas canvas;
        canvas.resize(320, 180);
        canvas.show();
        player.setVideoSink(canvas.videoSink());
        player.setSource(QUrl::fromLocalFile(test::clip_path(Clip::Mp4_5s)));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(canvas.has_picture(), kTimeoutMs);
        player.stop();
    }
};

QTEST_MAIN(TestVideoCanvas)
#include "tst_video_canvas.moc"
