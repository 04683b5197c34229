// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/subtitle_painter.h"

#include <QFont>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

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

// Letters past 64 pixels are drawn by Qt as paths, ten times slower than from its glyph
// cache.
constexpr int kLargestCachedPixels = 60;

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
    m_traced.reset();
    return true;
}

SubtitlePainter::Traced SubtitlePainter::render(const QSize& picture) const
{
    // A bigger picture gets its text drawn at a glyph-cache size, then enlarged.
    const qreal scale = std::max(1.0, text_pixel_size(picture.height()) / qreal(kLargestCachedPixels));
    if (scale == 1.0) {
        return render_at(picture);
    }
    Traced traced = render_at((QSizeF(picture) / scale).toSize());
    if (!traced.image.isNull()) {
        traced.image = traced.image.scaled((QSizeF(traced.image.size()) * scale).toSize(),
                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        traced.offset = (QPointF(traced.offset) * scale).toPoint();
    }
    return traced;
}

SubtitlePainter::Traced SubtitlePainter::render_at(const QSize& picture) const
{
    QFont font;
    font.setPixelSize(text_pixel_size(picture.height()));
    font.setWeight(QFont::DemiBold);
    const qreal outline = std::max(2.0, font.pixelSize() / 11.0);
    const qreal margin = picture.height() * 0.06;
    const qreal width = picture.width() * 0.9;

    // The bottom cues stack upwards from the bottom margin, the top ones down from the top.
    qreal bottom_y = picture.height() - margin;
    qreal top_y = margin;
    // Each cue's laid-out lines and where they go.
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    std::vector<QPointF> places;
    QRectF letters;
    auto lay_out = [&](const SubtitleCue& cue, bool at_top) {
        const StyledText text = styled(cue.text, font);
        auto layout = std::make_unique<QTextLayout>(text.text, font);
        QTextLayout& l = *layout;
        l.setFormats(text.formats);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WordWrap);
        l.setTextOption(option);
        l.beginLayout();
        qreal height = 0;
        QRectF inked;
        // Lines past the picture's height could not show: a cut cue of a broken file is laid
        // out as far as the picture goes, not to its end.
        while (height <= picture.height()) {
            QTextLine line = l.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
            inked |= line.naturalTextRect();
        }
        l.endLayout();
        const qreal x = (picture.width() - width) / 2;
        const qreal y = at_top ? top_y : bottom_y - height;
        if (at_top) {
            top_y += height;
        } else {
            bottom_y -= height;
        }
        letters |= inked.translated(x, y);
        layouts.push_back(std::move(layout));
        places.emplace_back(x, y);
    };
    // The latest bottom cue is laid lowest, the earlier ones above it.
    for (auto it = m_cues.crbegin(); it != m_cues.crend(); ++it) {
        if (!it->top) {
            lay_out(*it, false);
        }
    }
    for (const SubtitleCue& cue : m_cues) {
        if (cue.top) {
            lay_out(cue, true);
        }
    }
    // Only the text's own rectangle is kept: a frame then blends a few strips, not a
    // picture-sized image.
    const QRect area =
        letters.adjusted(-outline - 2, -outline - 2, outline + 2, outline + 2).toAlignedRect() &
        QRect(QPoint(0, 0), picture);
    Traced traced;
    if (area.isEmpty()) {
        return traced;
    }
    traced.image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    traced.image.fill(Qt::transparent);
    traced.offset = area.topLeft();
    QPainter painter(&traced.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-area.topLeft());
    // The outline: the letters drawn in black around a small circle, then in white on top.
    // Drawn text comes from the glyph cache; tracing and stroking the letters' outlines
    // costs ten times more.
    const int around = outline > 3 ? 16 : 8;
    painter.setPen(QColor(0, 0, 0));
    for (int i = 0; i < around; ++i) {
        const qreal angle = 2 * M_PI * i / around;
        const QPointF shift(outline * std::cos(angle), outline * std::sin(angle));
        for (size_t k = 0; k < layouts.size(); ++k) {
            layouts[k]->draw(&painter, places[k] + shift);
        }
    }
    painter.setPen(Qt::white);
    for (size_t k = 0; k < layouts.size(); ++k) {
        layouts[k]->draw(&painter, places[k]);
    }
    return traced;
}

void SubtitlePainter::paint(QPainter& painter, const QRect& picture)
{
    if (m_cues.isEmpty() || picture.isEmpty()) {
        return;
    }
    if (!m_traced || m_traced_for != picture.size()) {
        m_traced = render(picture.size());
        m_traced_for = picture.size();
    }
    if (!m_traced->image.isNull()) {
        painter.drawImage(picture.topLeft() + m_traced->offset, m_traced->image);
    }
}

} // namespace orvela
