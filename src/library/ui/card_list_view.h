// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListView>
#include <QPointer>

namespace orvela {

class CardDelegate;
class CardListModel;
class VideoCard;

// A view of video cards over a CardListModel: a page of cards in columns, as tall as all its
// rows, that sits in a scrolling area of its own owner's and paints only the part in view.
// The cards are painted by CardDelegate; one real card, with its buttons and its hover
// slideshow, lies over the card under the pointer, or, without one, over the card the
// keyboard is on. Cards are asked for by signal with their video id; the window decides.
//
// Keys: the arrows, Home/End and Page Up/Down move between cards, Enter plays the card the
// keyboard is on, Space selects it.
class CardListView : public QListView {
    Q_OBJECT

public:
    explicit CardListView(CardListModel* model, QWidget* parent = nullptr);
    ~CardListView() override;

    CardListModel* card_model() const { return m_model; }
    CardDelegate* card_delegate() const { return m_delegate; }

    // The page's columns; cells share the width.
    void set_columns(int columns);
    int columns() const { return m_columns; }
    // Where the card of a row is drawn, in the view's coordinates.
    QRect card_rect(int row) const;
    // The real card over the hovered or focused one, or null when no card has it.
    VideoCard* live_card() const;
    // The row the real card shows, or -1.
    int live_row() const { return m_live_row; }

    // The part of the page in view changed (scrolled, resized): the cards around it are
    // composed ahead, nearest first, over the next turns of the event loop.
    void view_moved();
    // The cards ahead of the view are still being composed.
    bool filling() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void select_requested(qint64 id);
    void play_requested(qint64 id);
    void external_requested(qint64 id);
    void shorts_requested(qint64 id);
    void favorite_requested(qint64 id);
    void watched_requested(qint64 id);
    void protect_requested(qint64 id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void lay_out_cells();
    void rows_reset();
    // Puts the real card over the row (or takes it away for -1).
    void place_live_card(int row);
    // The row whose card (not its gap) is under pos, or -1.
    int card_row_at(const QPoint& pos) const;
    // Where the real card should be now: the hovered card, else the one the keyboard is on.
    void update_live_card();
    void compose_ahead();
    QRect part_in_view() const;

    CardListModel* m_model = nullptr;
    CardDelegate* m_delegate = nullptr;
    int m_columns = 4;
    int m_cell_height = 0;
    QPointer<VideoCard> m_live;
    int m_live_row = -1;
    int m_hovered_row = -1;
    // Whether a new current card is brought into view (not for a card pressed).
    bool m_revealing = true;
    class QTimer* m_ahead_timer = nullptr;
};

} // namespace orvela
