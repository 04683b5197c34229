// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListView>
#include <QPointer>

class QGridLayout;
class QScrollArea;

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
//
// A single line of cards (a home row) scrolls sideways by itself instead: Left/Right, Home/End
// move along it, Up/Down and Page Up/Down leave it (line_left), and the wheel moves the page
// it sits on unless it is turned sideways or with Shift held.
class CardListView : public QListView {
    Q_OBJECT

public:
    explicit CardListView(CardListModel* model, QWidget* parent = nullptr);
    ~CardListView() override;

    CardListModel* card_model() const { return m_model; }
    CardDelegate* card_delegate() const { return m_delegate; }

    // One line of cards, each card_width wide with gap after it, that scrolls sideways.
    void set_single_line(int card_width, int gap);
    bool single_line() const { return m_single_line; }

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
    // Up or Down (by one line, or by a page for Page Up/Down) from a single line: direction
    // is -1 or 1, global_x where the keyboard's card is across the screen.
    void line_left(int direction, bool page, int global_x);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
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
    // Where the real card goes over the card of row, in its parent's coordinates.
    QRect live_geometry(int row) const;
    void place_line_band();
    // Leaves the cell of row to the real card lying over it (-1: none).
    void cover_row(int row);
    // The part whose cards are composed ahead of their paint.
    QRect part_to_compose() const;

    CardListModel* m_model = nullptr;
    CardDelegate* m_delegate = nullptr;
    int m_columns = 4;
    int m_cell_height = 0;
    bool m_single_line = false;
    int m_line_cell_width = 0;
    int m_line_gap = 0;
    // A single line's band of cells, which the real card lies in.
    QWidget* m_line_band = nullptr;
    QPointer<VideoCard> m_live;
    int m_live_row = -1;
    int m_covered_row = -1;
    int m_hovered_row = -1;
    // Whether a new current card is brought into view (not for a card pressed).
    bool m_revealing = true;
    class QTimer* m_ahead_timer = nullptr;
};

// Sets up a view of cards: the dark "CardsRoot" page inside the scrolling area, laid out by a
// grid with 18 px between its blocks and no margin. Returns the grid.
QGridLayout* set_up_cards_view(QScrollArea& area);

} // namespace orvela
