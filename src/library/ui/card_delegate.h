// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QSize>
#include <QStyledItemDelegate>

#include <memory>

namespace orvela {

class VideoCard;

// Paints the cards of a CardListModel as the video card widget looks: one hidden card, the
// stamp, is given each row and drawn into a picture that is kept, so that a card is composed
// once per look (at rest, selected, with the keyboard's ring) and size and is only copied to
// the screen afterwards. Its shadow is drawn around it, outside the card's cell.
class CardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CardDelegate(QObject* parent = nullptr);
    ~CardDelegate() override;

    // Between two cards, across and down.
    static constexpr int SPACING = 18;
    // What a card's shadow takes around it, whatever its look.
    static constexpr QMargins SHADOW_MARGINS{34, 34, 34, 48};

    // The cells of the view: each a card and the gap after it. The card is as wide as the
    // cell less the gap, between its narrowest and widest, centred across the cell.
    void set_cell_size(const QSize& cell) { m_cell = cell; }
    QSize cell_size() const { return m_cell; }
    void set_card_width_range(int narrowest, int widest);
    // The gaps a cell keeps after its card, across and down (SPACING both, unless set).
    void set_gaps(int across, int down);
    // Cards in one line, whose shadows stay within the line's band: from the first card's left
    // edge to the last one's right, as tall as a card.
    void set_clipped_to_line(bool clipped) { m_clipped_to_line = clipped; }
    // The row a real card lies over, which paints itself and its shadow (-1: none); its cell
    // is left to it, so that its shadow is not drawn twice.
    void set_covered_row(int row) { m_covered_row = row; }
    QRect card_rect(const QRect& cell) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The card of index at size, with its shadow around it (SHADOW_MARGINS), as it is painted;
    // pending tells whether its picture is still being decoded (the card then shows the bare
    // canvas, and is not kept).
    QPixmap card_picture(const QModelIndex& index, const QSize& size, bool hovered, bool focused,
                         bool* pending = nullptr) const;
    // Composes and keeps the picture of the card at rest ahead of its paint; false while its
    // picture is still being decoded.
    bool prepare(const QModelIndex& index, const QSize& size, bool focused = false) const;

    // The two card heights (with and without the Shorts button) and the width a card asks
    // for, measured once per application look on the stamp.
    static int card_height(bool with_short_button);
    static int card_width_hint();

signals:
    // A picture a card waited for is decoded: the cells should be painted again.
    void pictures_arrived();

private:
    QString key_for(const QModelIndex& index, const QSize& size, bool hovered, bool focused) const;

    QSize m_cell{300, 400};
    int m_narrowest = 270;
    int m_widest = 340;
    int m_gap_across = SPACING;
    int m_gap_down = SPACING;
    bool m_clipped_to_line = false;
    int m_covered_row = -1;
};

} // namespace orvela
