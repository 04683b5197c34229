// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QPainter>

#include "playback/ui/subtitle_painter.h"

using namespace orvela;

namespace {

// The rectangle of the pixels that are no longer the background, and how many of them are
// dark (the outline) and near white (the letters).
struct Marks {
    QRect box;
    int dark = 0;
    int changed = 0;
};

// Compares each pixel exactly with the background, so a faintly blended edge of a letter counts as
// changed too. The background must be given as qRgb(), whose alpha is 255, as it is in the pixels
// of the filled image.
Marks marks_on(const QImage& image, QRgb background)
{
    Marks m;
    for (int y = 0; y < image.height(); ++y) {
        // Reading a line as QRgb holds for 32-bit formats only, which is why painted() creates an
        // RGB32 image.
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == background) {
                continue;
            }
            ++m.changed;
            // The box starts as a null rectangle, and uniting that with the first pixel gives the
            // pixel itself. With nothing drawn it stays null.
            m.box |= QRect(x, y, 1, 1);
            if (qGray(line[x]) < 80) {
                ++m.dark;
            }
        }
    }
    return m;
}

// Uses a new painter for each image, so no cue or layout from an earlier call can affect the
// result.
QImage painted(const QList<SubtitleCue>& cues, QSize size, QColor background)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    SubtitlePainter painter;
    painter.set_cues(cues);
    QPainter p(&image);
    painter.paint(p, image.rect());
    return image;
}

// The times are the same for each cue and have no effect on these tests, since paint() is given no
// playback position.
SubtitleCue cue(const QString& text, bool top = false)
{
    return SubtitleCue{0, 1000, text, top};
}

} // namespace

// Paints into images in memory and measures the changed pixels. The limits are loose bounds
// instead of reference pictures, so that another font or smoothing does not break them.
class TestSubtitlePainter : public QObject {
    Q_OBJECT

private slots:
    void text_is_readable_over_a_white_picture()
    {
        const QImage image =
            painted({cue(QStringLiteral("Où est passé le château ?"))}, {1280, 720}, Qt::white);
        const Marks m = marks_on(image, qRgb(255, 255, 255));
        QVERIFY2(m.changed > 2000, "no text drawn");
        // White letters alone would vanish on white: the outline makes them readable.
        QVERIFY2(m.dark * 4 > m.changed,
                 qPrintable(QStringLiteral("%1 dark of %2").arg(m.dark).arg(m.changed)));
        // Bottom-centred, clear of the edge.
        QVERIFY(m.box.top() > 720 * 3 / 4);
        // Together with the check above, the text lies between rows 540 and 700 of the 720.
        QVERIFY(m.box.bottom() < 720 - 20);
        QVERIFY(qAbs(m.box.center().x() - 640) < 20);
    }

    void text_is_readable_over_a_black_picture()
    {
        const QImage image = painted({cue(QStringLiteral("Nuit noire"))}, {1280, 720}, Qt::black);
        int bright = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The comparison adds 0 or 1. A dark outline cannot be seen on black, so what is
                // counted here is the light letters.
                bright += qGray(image.pixel(x, y)) > 200;
            }
        }
        QVERIFY(bright > 500);
    }

    void size_follows_the_picture_and_lines_stack()
    {
        const QRect small = marks_on(painted({cue("Hé")}, {640, 360}, Qt::white), qRgb(255, 255, 255)).box;
        const QRect large = marks_on(painted({cue("Hé")}, {1920, 1080}, Qt::white), qRgb(255, 255, 255)).box;
        // The picture is three times as high, 1080 against 360. Asking for more than twice leaves
        // room for rounding.
        QVERIFY2(large.height() > small.height() * 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(large.height()).arg(small.height())));

        const int one_line =
            marks_on(painted({cue("Une ligne")}, {1280, 720}, Qt::white), qRgb(255, 255, 255)).box.height();
        const int two_lines =
            marks_on(painted({cue("Une ligne<br>et une autre")}, {1280, 720}, Qt::white), qRgb(255, 255, 255))
                .box.height();
        const int two_cues = marks_on(painted({cue("Une ligne"), cue("Une autre")}, {1280, 720}, Qt::white),
                                      qRgb(255, 255, 255))
                                 .box.height();
        // The first case breaks a line within one cue, the second shows two cues at once. Both
        // must be clearly higher than one line, which they would not be if drawn over each other.
        QVERIFY(two_lines > one_line * 3 / 2);
        QVERIFY(two_cues > one_line * 3 / 2);
        // A line too long for the picture wraps instead of leaving it.
        const QString long_line = QStringLiteral("beaucoup de mots ").repeated(12);
        const QRect wrapped =
            marks_on(painted({cue(long_line)}, {1280, 720}, Qt::white), qRgb(255, 255, 255)).box;
        // Column 1279 is the last one, so at least one column on each side must stay untouched. At
        // 204 characters the text cannot fit on one line.
        QVERIFY(wrapped.left() > 0 && wrapped.right() < 1279);
        QVERIFY(wrapped.height() > one_line * 3 / 2);
    }

    void top_cues_and_styles_show_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("italics") << "Texte"
                                 << "<i>Texte</i>";
        QTest::newRow("bold") << "Texte"
                              << "<b>Texte</b>";
    }
    void top_cues_and_styles_show()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        // The images are compared pixel by pixel: a tag that was dropped without any styling would
        // leave them equal.
        QVERIFY(painted({cue(a)}, {1280, 720}, Qt::white) != painted({cue(b)}, {1280, 720}, Qt::white));
    }

    void top_cues_show_at_the_top()
    {
        const QRect box = marks_on(painted({cue(QStringLiteral("En haut"), true)}, {1280, 720}, Qt::white),
                                   qRgb(255, 255, 255))
                              .box;
        // Needed before the next check: the box of an empty image has its bottom at -1 and would
        // pass as being at the top.
        QVERIFY(box.isValid());
        QVERIFY(box.bottom() < 720 / 4);
    }

    void nothing_shows_without_cues()
    {
        QCOMPARE(marks_on(painted({}, {640, 360}, Qt::white), qRgb(255, 255, 255)).changed, 0);
        SubtitlePainter painter;
        QVERIFY(painter.set_cues({cue("a")}));
        // An equal cue built anew counts as no change, so the comparison goes by content. Clearing
        // the list afterwards is a change again.
        QVERIFY(!painter.set_cues({cue("a")}));
        QVERIFY(painter.set_cues({}));
    }
};

QTEST_MAIN(TestSubtitlePainter)
#include "tst_subtitle_painter.moc"
