// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>
#include <cstdlib>

#include "app/process_launcher.h"
#include "media/ui/frame_converter.h"
#include "media/ui/video_canvas.h"

using namespace orvela;

namespace {

// Checks that video frames become pictures with the right pixels, orientation, brightness and
// shape. ffmpeg supplies a raw test pattern, the helpers copy it into a Qt frame, and ffmpeg's own
// scaling of the same bytes is the reference the converter's picture is measured against. Turned
// frames are compared with the converter's own upright picture instead, and high dynamic range
// uses flat greys written by hand. The last test drives the canvas widget and measures the
// rectangle it shows. The pattern's size is shared by the helpers and the tests, so frame, raw
// bytes and ffmpeg arguments stay in step.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The bytes of each plane of a layout, as ffmpeg writes raw video: rows of the plane, and
// the bytes of each row.
struct PlaneShape {
    int rows;
    int row_bytes;
};

// Plane order and sizes must match both ffmpeg's raw output and Qt's plane numbers, since
// frame_of() walks the two together. For yuv420p at 320x240 that is 240 rows of 320 bytes, then
// twice 120 rows of 160, 115200 bytes in all.
QList<PlaneShape> planes_of(const QString& ffmpeg_format)
{
    const int w = kWidth, h = kHeight;
    if (ffmpeg_format == QLatin1String("yuv420p")) {
        return {{h, w}, {h / 2, w / 2}, {h / 2, w / 2}};
    }
    if (ffmpeg_format == QLatin1String("nv12")) {
        // U and V alternate in one plane, so half the rows keep the full row length: 160 pairs of
        // two bytes make 320.
        return {{h, w}, {h / 2, w}};
    }
    if (ffmpeg_format == QLatin1String("p010le")) {
        return {{h, w * 2}, {h / 2, w * 2}};
    }
    if (ffmpeg_format == QLatin1String("uyvy422") || ffmpeg_format == QLatin1String("yuyv422")) {
        return {{h, w * 2}};
    }
    return {{h, w * 4}}; // bgra, rgba
}

// Returns what ffmpeg writes to standard output, which is why the callers end their arguments with
// "-". A missing program, a failed start, a timeout and a non-zero exit all come back as an empty
// array, so converts_as_ffmpeg_does() tests for emptiness rather than for a particular error.
QByteArray run_ffmpeg(const QStringList& arguments)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        return {};
    }
    ProcessOptions options;
    options.capture_stdout = true;
    options.capture_stderr = true;
    options.timeout_seconds = 60;
    options.output_limit_bytes = 16 * 1024 * 1024;
    const ProcessResult result = orvela_subprocess_run(
        QStringList{ffmpeg, QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")} +
            arguments,
        options);
    return result.started && !result.timed_out && result.exit_code == 0 ? result.stdout_data : QByteArray();
}

// ffmpeg's moving test pattern (colour bars, gradients, text), one frame in the layout.
QByteArray pattern_in(const QString& ffmpeg_format)
{
    // The pattern source has no end of its own, so the limit of one frame is what lets ffmpeg
    // finish.
    return run_ffmpeg({"-f", "lavfi", "-i",
                       QStringLiteral("testsrc2=size=%1x%2:rate=1").arg(kWidth).arg(kHeight), "-frames:v",
                       "1", "-pix_fmt", ffmpeg_format, "-f", "rawvideo", "-"});
}

// A frame of Qt's holding those bytes, each row at the stride Qt gives the plane. Planar 4:4:4
// goes into a packed A, Y, U, V frame, as the back-end hands such files over.
QVideoFrame frame_of(const QByteArray& raw, const QString& ffmpeg_format, QVideoFrameFormat format)
{
    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly)) {
        return {};
    }
    // The three full-size planes are woven into one, four bytes a pixel. For x = 1, y = 0 the
    // index is 1, so Y comes from byte 1, U from 76801 and V from 153601, and they land in bytes
    // 5, 6 and 7 of the row.
    if (ffmpeg_format == QLatin1String("yuv444p")) {
        const qsizetype plane = qsizetype(kWidth) * kHeight;
        if (raw.size() != plane * 3) {
            return {};
        }
        for (int y = 0; y < kHeight; ++y) {
            uchar* line = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
            for (int x = 0; x < kWidth; ++x) {
                const qsizetype at = qsizetype(y) * kWidth + x;
                line[x * 4] = 255;
                line[x * 4 + 1] = uchar(raw.at(at));
                line[x * 4 + 2] = uchar(raw.at(plane + at));
                line[x * 4 + 3] = uchar(raw.at(plane * 2 + at));
            }
        }
        frame.unmap();
        return frame;
    }
    qsizetype at = 0;
    const QList<PlaneShape> planes = planes_of(ffmpeg_format);
    for (int plane = 0; plane < planes.size(); ++plane) {
        for (int row = 0; row < planes.at(plane).rows; ++row) {
            // Source rows lie back to back while the frame's rows start bytesPerLine() apart,
            // which may be more than the row's own bytes, so one copy per plane could slant the
            // picture.
            memcpy(frame.bits(plane) + qsizetype(row) * frame.bytesPerLine(plane), raw.constData() + at,
                   size_t(planes.at(plane).row_bytes));
            at += planes.at(plane).row_bytes;
        }
    }
    frame.unmap();
    return at == raw.size() ? frame : QVideoFrame();
}

// The largest and the mean difference of the colour channels of two opaque pictures.
struct Difference {
    // The worst possible values stand until the sizes have been checked, so a picture of the wrong
    // size fails the limits instead of passing as identical.
    int largest = 255;
    double mean = 255.0;
};

Difference difference(const QImage& a, const QByteArray& bgra, const QSize& size)
{
    Difference d;
    if (a.size() != size || bgra.size() != qsizetype(size.width()) * size.height() * 4) {
        return d;
    }
    d.largest = 0;
    double total = 0;
    for (int y = 0; y < size.height(); ++y) {
        // Reading whole QRgb values relies on 32-bit pixels; qRed() and its fellows then hide the
        // byte order, while the reference is read byte by byte as B, G, R, A.
        const auto* line = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* reference =
            reinterpret_cast<const uchar*>(bgra.constData()) + qsizetype(y) * size.width() * 4;
        for (int x = 0; x < size.width(); ++x) {
            const int diffs[] = {std::abs(qBlue(line[x]) - reference[x * 4]),
                                 std::abs(qGreen(line[x]) - reference[x * 4 + 1]),
                                 std::abs(qRed(line[x]) - reference[x * 4 + 2])};
            for (const int diff : diffs) {
                d.largest = std::max(d.largest, diff);
                total += diff;
            }
        }
    }
    d.mean = total / (double(size.width()) * size.height() * 3);
    return d;
}

} // namespace

class TestFrameConverter : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a Qt layout with the ffmpeg name for the same picture data. The enums travel
    // as int and are cast back in the test. The RGB rows leave the matrix empty, since there is no
    // YUV to convert.
    void converts_as_ffmpeg_does_data()
    {
        QTest::addColumn<QString>("ffmpeg_format");
        QTest::addColumn<int>("qt_format");
        QTest::addColumn<int>("colour_space");
        QTest::addColumn<bool>("full_range");
        // ffmpeg's names of the matrix and range the reference is made with.
        QTest::addColumn<QString>("matrix");
        QTest::addColumn<QSize>("target");

        using F = QVideoFrameFormat;
        const QSize smaller(240, 180);
        const QSize larger(480, 360);
        QTest::newRow("4:2:0, BT.709, scaled down")
            << "yuv420p" << int(F::Format_YUV420P) << int(F::ColorSpace_BT709) << false << "bt709" << smaller;
        QTest::newRow("4:2:0, unmarked standard definition is BT.601")
            << "yuv420p" << int(F::Format_YUV420P) << int(F::ColorSpace_Undefined) << false << "bt601"
            << smaller;
        QTest::newRow("4:2:0, full range, same size")
            << "yuv420p" << int(F::Format_YUV420P) << int(F::ColorSpace_BT601) << true << "bt601"
            << QSize(kWidth, kHeight);
        QTest::newRow("NV12, scaled up")
            << "nv12" << int(F::Format_NV12) << int(F::ColorSpace_BT709) << false << "bt709" << larger;
        // 4:2:2 planes and 10-bit 4:2:0 planes are read the same way, but Qt 6.4 gives a frame it
        // allocates itself the wrong strides in those two layouts, so no test frame can hold
        // them; the back-end's frames, mapped from its own buffers, do.
        QTest::newRow("4:4:4, packed with alpha")
            << "yuv444p" << int(F::Format_AYUV) << int(F::ColorSpace_BT709) << false << "bt709" << smaller;
        QTest::newRow("packed UYVY") << "uyvy422" << int(F::Format_UYVY) << int(F::ColorSpace_BT601) << false
                                     << "bt601" << smaller;
        QTest::newRow("packed YUYV") << "yuyv422" << int(F::Format_YUYV) << int(F::ColorSpace_BT601) << false
                                     << "bt601" << smaller;
        QTest::newRow("BGRA") << "bgra" << int(F::Format_BGRA8888) << int(F::ColorSpace_Undefined) << true
                              << "" << smaller;
        QTest::newRow("RGBA") << "rgba" << int(F::Format_RGBA8888) << int(F::ColorSpace_Undefined) << true
                              << "" << smaller;
    }

    void converts_as_ffmpeg_does()
    {
        QFETCH(QString, ffmpeg_format);
        QFETCH(int, qt_format);
        QFETCH(int, colour_space);
        QFETCH(bool, full_range);
        QFETCH(QString, matrix);
        QFETCH(QSize, target);

        const QByteArray raw = pattern_in(ffmpeg_format);
        QVERIFY2(!raw.isEmpty(), "ffmpeg makes the pattern");
        QVideoFrameFormat format(QSize(kWidth, kHeight), QVideoFrameFormat::PixelFormat(qt_format));
        format.setColorSpace(QVideoFrameFormat::ColorSpace(colour_space));
        format.setColorRange(full_range ? QVideoFrameFormat::ColorRange_Full
                                        : QVideoFrameFormat::ColorRange_Video);
        const QVideoFrame frame = frame_of(raw, ffmpeg_format, format);
        QVERIFY(frame.isValid());

        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("frame.raw"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(raw);
        // Closing flushes the bytes to the file; ffmpeg opens it by name just below and could
        // otherwise see a short one.
        file.close();
        // The reference filter is told the matrix and range in words instead of being left to its
        // defaults; the first row gives
        // scale=240:180:flags=bilinear:in_color_matrix=bt709:in_range=tv:out_range=pc. RGB rows
        // stop after the flags.
        QString scale = QStringLiteral("scale=%1:%2:flags=bilinear").arg(target.width()).arg(target.height());
        if (!matrix.isEmpty()) {
            scale += QStringLiteral(":in_color_matrix=%1:in_range=%2:out_range=pc")
                         .arg(matrix, full_range ? QStringLiteral("pc") : QStringLiteral("tv"));
        }
        const QByteArray reference =
            run_ffmpeg({"-f", "rawvideo", "-pix_fmt", ffmpeg_format, "-video_size",
                        QStringLiteral("%1x%2").arg(kWidth).arg(kHeight), "-i", source, "-vf",
                        scale + QStringLiteral(",format=bgra"), "-f", "rawvideo", "-"});
        QVERIFY2(!reference.isEmpty(), "ffmpeg converts the pattern");

        FrameConverter converter;
        const QImage picture = converter.convert(frame, target);
        QCOMPARE(picture.size(), target);
        const Difference d = difference(picture, reference, target);
        // The same library with the same filter: rounding apart, the same pixels.
        QVERIFY2(d.largest <= 4 && d.mean <= 0.6,
                 qPrintable(QStringLiteral("largest %1, mean %2").arg(d.largest).arg(d.mean)));
        // A second frame through the kept context gives the same picture.
        QCOMPARE(converter.convert(frame, target), picture);
    }

    void turns_and_mirrors_as_the_frame_asks_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("quarter turn") << 90 << false;
        QTest::newRow("half turn") << 180 << false;
        QTest::newRow("three quarters") << 270 << false;
        QTest::newRow("mirrored") << 0 << true;
        QTest::newRow("turned and mirrored") << 90 << true;
    }

    // The upright picture is converted first, from the same frame before its angle and mirroring
    // are set, and Qt's own image operations turn it into the expected result. The comparison is
    // exact, so any pixel altered by the turning fails.
    void turns_and_mirrors_as_the_frame_asks()
    {
        QFETCH(int, angle);
        QFETCH(bool, mirrored);
        const QByteArray raw = pattern_in(QStringLiteral("yuv420p"));
        QVideoFrame frame =
            frame_of(raw, QStringLiteral("yuv420p"),
                     QVideoFrameFormat(QSize(kWidth, kHeight), QVideoFrameFormat::Format_YUV420P));
        QVERIFY(frame.isValid());
        FrameConverter converter;
        const QImage upright = converter.convert(frame, QSize(kWidth, kHeight));
        QVERIFY(!upright.isNull());

        frame.setRotationAngle(QVideoFrame::RotationAngle(angle));
        frame.setMirrored(mirrored);
        const bool across = angle % 180 != 0;
        const QSize shown = across ? QSize(kHeight, kWidth) : QSize(kWidth, kHeight);
        QImage expected = upright.transformed(QTransform().rotate(angle));
        // Mirroring comes after the turn. The order matters: a left-right flip made before a
        // quarter turn would end up as a top-bottom flip of the turned picture.
        if (mirrored) {
            expected = expected.mirrored(true, false);
        }
        QCOMPARE(converter.convert(frame, shown), expected);
    }

    // The signal is (luma - 64) / 876 in 10-bit video range: 572 gives 0.58, 721 gives 0.75 and
    // 377 gives 0.36. Read as ordinary video, 0.58 of 255 is 148, inside the last row's 140 to
    // 155; as PQ the same code must come out at 215 or more.
    void high_dynamic_range_is_tone_mapped_data()
    {
        QTest::addColumn<int>("transfer");
        // 10-bit video-range luma; chroma at its middle: a grey.
        QTest::addColumn<int>("luma");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        using F = QVideoFrameFormat;
        // A programme's white (203 nits) shows near the screen's white, not at the 58 % grey
        // its signal would give read as ordinary video.
        QTest::newRow("PQ, programme white") << int(F::ColorTransfer_ST2084) << 572 << 215 << 240;
        QTest::newRow("HLG, programme white") << int(F::ColorTransfer_STD_B67) << 721 << 215 << 240;
        // A 1000-nit highlight reaches the screen's white, brighter than the programme's white.
        QTest::newRow("PQ, 1000-nit highlight") << int(F::ColorTransfer_ST2084) << 721 << 250 << 255;
        // Dark greys are not lifted: the knee leaves them as they are.
        QTest::newRow("PQ, 20 nits") << int(F::ColorTransfer_ST2084) << 377 << 70 << 110;
        QTest::newRow("ordinary video, same signal") << int(F::ColorTransfer_BT709) << 572 << 140 << 155;
    }

    void high_dynamic_range_is_tone_mapped()
    {
        QFETCH(int, transfer);
        QFETCH(int, luma);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        QVideoFrameFormat format(QSize(64, 64), QVideoFrameFormat::Format_P010);
        format.setColorSpace(QVideoFrameFormat::ColorSpace_BT2020);
        format.setColorRange(QVideoFrameFormat::ColorRange_Video);
        format.setColorTransfer(QVideoFrameFormat::ColorTransfer(transfer));
        QVideoFrame frame(format);
        QVERIFY(frame.map(QVideoFrame::WriteOnly));
        for (int y = 0; y < 64; ++y) {
            auto* line = reinterpret_cast<quint16*>(frame.bits(0) + y * frame.bytesPerLine(0));
            // P010 keeps its ten bits at the top of each 16-bit word, hence the shift: 572 becomes
            // 36608, and even the largest code, 1023, still fits.
            std::fill(line, line + 64, quint16(luma << 6));
        }
        // Chroma has half the rows, but a row still holds 64 words: 32 pairs of U and V. 512 is
        // the neutral middle, so the frame has no colour.
        for (int y = 0; y < 32; ++y) {
            auto* line = reinterpret_cast<quint16*>(frame.bits(1) + y * frame.bytesPerLine(1));
            std::fill(line, line + 64, quint16(512 << 6));
        }
        frame.unmap();
        FrameConverter converter;
        const QImage picture = converter.convert(frame, QSize(32, 32));
        QVERIFY(!picture.isNull());
        const QRgb pixel = picture.pixel(16, 16);
        // Still a grey: the tone mapping keeps the colour.
        QVERIFY(std::abs(qRed(pixel) - qGreen(pixel)) <= 3 && std::abs(qBlue(pixel) - qGreen(pixel)) <= 3);
        QVERIFY2(qGreen(pixel) >= lowest && qGreen(pixel) <= highest,
                 qPrintable(QString::number(qGreen(pixel))));
    }

    // convert() answers with a null image, both for a layout reads() refuses and for an empty
    // target size. The last line converts the same NV12 frame to a real size, which shows that the
    // size alone caused the refusal before it.
    void layouts_it_cannot_read_give_nothing()
    {
        FrameConverter converter;
        QVideoFrame jpeg(QVideoFrameFormat(QSize(64, 64), QVideoFrameFormat::Format_Jpeg));
        QVERIFY(!FrameConverter::reads(QVideoFrameFormat::Format_Jpeg));
        QVERIFY(converter.convert(jpeg, QSize(64, 64)).isNull());
        QVideoFrame fine(QVideoFrameFormat(QSize(64, 64), QVideoFrameFormat::Format_NV12));
        QVERIFY(converter.convert(fine, QSize()).isNull());
        QVERIFY(!converter.convert(fine, QSize(32, 32)).isNull());
    }

    void the_canvas_shows_the_files_pixel_shape_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<double>("pixel_aspect");
        QTest::addColumn<double>("shown_aspect");
        QTest::newRow("PAL DVD, 16:9") << QSize(720, 576) << 64.0 / 45.0 << 16.0 / 9.0;
        QTest::newRow("PAL DVD, 4:3") << QSize(720, 576) << 16.0 / 15.0 << 4.0 / 3.0;
        QTest::newRow("square pixels") << QSize(640, 360) << 1.0 << 16.0 / 9.0;
        QTest::newRow("nonsense reads as square") << QSize(640, 360) << -3.0 << 16.0 / 9.0;
    }

    // The canvas is 1.6 wide to high, a ratio none of the rows expects, so a picture that merely
    // filled it would fail. For 720x576 with pixels of 64/45, the shown width is 720 * 64 / 45 =
    // 1024 against 576 rows, which is 16:9. Only the ratio is checked, with 1 % of slack for
    // whole-pixel rectangles.
    void the_canvas_shows_the_files_pixel_shape()
    {
        QFETCH(QSize, stored);
        QFETCH(double, pixel_aspect);
        QFETCH(double, shown_aspect);
        VideoCanvas canvas;
        canvas.resize(1600, 1000);
        canvas.show();
        canvas.set_pixel_aspect(pixel_aspect);
        QVideoFrame frame(QVideoFrameFormat(stored, QVideoFrameFormat::Format_NV12));
        QVERIFY(frame.map(QVideoFrame::WriteOnly));
        memset(frame.bits(0), 120, size_t(frame.mappedBytes(0)));
        memset(frame.bits(1), 128, size_t(frame.mappedBytes(1)));
        frame.unmap();
        canvas.videoSink()->setVideoFrame(frame);
        QTRY_VERIFY(canvas.has_picture());
        const QRect shown = canvas.picture_rect();
        QVERIFY2(std::abs(double(shown.width()) / shown.height() / shown_aspect - 1.0) < 0.01,
                 qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
        // The aspect given later reshapes the picture already shown.
        canvas.set_pixel_aspect(1.0);
        // With square pixels the stored size alone decides: 720x576 goes from 16:9 to 1.25 with no
        // new frame sent.
        const double square = double(stored.width()) / stored.height();
        QVERIFY(std::abs(double(canvas.picture_rect().width()) / canvas.picture_rect().height() / square -
                         1.0) < 0.01);
    }
};

QTEST_MAIN(TestFrameConverter)
#include "tst_frame_converter.moc"
