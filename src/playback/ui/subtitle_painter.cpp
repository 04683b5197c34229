#include "playback/ui/subtitle_painter.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace orvela {

namespace {

// The cue's fragment as text with its italic and bold ranges: QTextDocument reads the few
// tags a cue keeps.
struct StyledText {
    QString text;
    QList<QTextLayout::FormatRange> formats;
};

StyledText styled(const QString& fragment, const QFont& font)
{
    QTextDocument document;
    document.setDefaultFont(font);
    document.setHtml(fragment);
    StyledText out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!out.text.isEmpty()) {
            out.text += QChar::LineSeparator;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            QTextLayout::FormatRange range;
            range.start = int(out.text.size());
            range.length = int(piece.length());
            range.format.setFontItalic(piece.charFormat().fontItalic());
            range.format.setFontWeight(piece.charFormat().fontWeight());
            out.formats << range;
            out.text += piece.text();
        }
    }
    // <br> comes back as QChar::LineSeparator inside a block already.
    return out;
}

// The outlines of the laid-out letters, as one path.
QPainterPath glyph_path(const QTextLayout& layout)
{
    QPainterPath path;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            path.addPath(font.pathForGlyph(glyphs.at(i)).translated(positions.at(i)));
        }
    }
    return path;
}

} // namespace

int SubtitlePainter::text_pixel_size(int picture_height)
{
    // About a 16th of the picture: two lines take an eighth of it, as in a cinema.
    return std::clamp(picture_height / 16, 12, 96);
}

bool SubtitlePainter::set_cues(const QList<SubtitleCue>& cues)
{
    if (cues == m_cues) {
        return false;
    }
    m_cues = cues;
    m_image = QImage();
    return true;
}

QImage SubtitlePainter::render(const QSize& picture) const
{
    QImage image(picture, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QFont font;
    font.setPixelSize(text_pixel_size(picture.height()));
    font.setWeight(QFont::DemiBold);
    const qreal outline = std::max(2.0, font.pixelSize() / 11.0);
    const qreal margin = picture.height() * 0.06;
    const qreal width = picture.width() * 0.9;

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bottom cues stack upwards from the bottom margin, the top ones down from the top.
    qreal bottom_y = picture.height() - margin;
    qreal top_y = margin;
    QList<SubtitleCue> bottom;
    for (const SubtitleCue& cue : m_cues) {
        if (!cue.top) {
            bottom.prepend(cue); // the latest is laid lowest, the earlier ones above it
        }
    }
    auto draw = [&](const SubtitleCue& cue, bool at_top) {
        const StyledText text = styled(cue.text, font);
        QTextLayout layout(text.text, font);
        layout.setFormats(text.formats);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        const qreal x = (picture.width() - width) / 2;
        const qreal y = at_top ? top_y : bottom_y - height;
        if (at_top) {
            top_y += height;
        } else {
            bottom_y -= height;
        }
        const QPainterPath path = glyph_path(layout).translated(x, y);
        painter.strokePath(
            path, QPen(QColor(0, 0, 0, 230), outline * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.fillPath(path, Qt::white);
    };
    for (const SubtitleCue& cue : std::as_const(bottom)) {
        draw(cue, false);
    }
    for (const SubtitleCue& cue : m_cues) {
        if (cue.top) {
            draw(cue, true);
        }
    }
    return image;
}

void SubtitlePainter::paint(QPainter& painter, const QRect& picture)
{
    if (m_cues.isEmpty() || picture.isEmpty()) {
        return;
    }
    if (m_image.isNull() || m_image_for != picture.size()) {
        m_image = render(picture.size());
        m_image_for = picture.size();
    }
    painter.drawImage(picture.topLeft(), m_image);
}

} // namespace orvela
