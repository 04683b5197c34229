#pragma once

#include <QHash>
#include <QList>
#include <QRect>
#include <QWidget>

#include <utility>

#include <functional>

#include "library/video_row.h"

class QTimer;

namespace orvela {

class VideoCard;

// A page of video cards in columns, as tall as all its rows, where only the cards in or near
// the visible part exist: a screenful is built at once, more as the view moves, and the cards
// that leave the view are given to the rows that enter it. Every card of a page has its
// height from its kind (with or without the Shorts button), so the page is laid out from the
// rows alone, before any card exists.
class CardPage : public QWidget {
    Q_OBJECT

public:
    // Gives a card for a row: one kept from an earlier view when it shows the row unchanged,
    // else a new one, under the page.
    using CardMaker = std::function<VideoCard*(const VideoRow& row, QWidget* parent)>;
    // Gives a card that has left the view to another row.
    using CardBinder = std::function<void(VideoCard* card, const VideoRow& row)>;

    CardPage(CardMaker maker, CardBinder binder, QWidget* parent = nullptr);

    static constexpr int SPACING = 18;

    // The rows of the page, in columns of the given count; the page holds no card until
    // show_region (the cards of an earlier view are taken with take_all first).
    void set_rows(const QList<VideoRow>& rows, int columns);
    // Hands back every card and forgets the rows.
    QList<VideoCard*> take_all();

    // The part of the page in view, in the page's own coordinates: the cards for it are made
    // at once, those for a screenful on each side on the next turns of the event loop; the
    // others go to rows that need them.
    void show_region(const QRect& visible, int width);

    // The cards ahead of the view are still being made.
    bool filling() const;

    const QList<VideoRow>& rows() const { return m_rows; }
    int columns() const { return m_columns; }
    // The cards that exist, in the order of their rows.
    QList<VideoCard*> cards() const;
    VideoCard* card_at(int index) const { return m_cards.value(index); }
    // Where the card of a row sits on a page of the given width.
    QRect card_rect(int index, int width) const;
    // The height of a page row: its cards' height (with the Shorts button when one is there).
    int row_height(int page_row) const;

    // Keeps a column that a poster or duration found later changed.
    void update_row(qint64 id, const QString& column, const QVariant& value);

    // The two card heights, measured once on real cards (with and without the Shorts button),
    // and the width a card asks for.
    static int card_height(bool with_short_button);
    static int card_width_hint();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    // The page's size changed: the area it is in should lay it out again and show it.
    void region_needed();

private:
    int page_row_count() const;
    int row_top(int page_row) const;
    // The first and last page rows crossing [top, bottom).
    std::pair<int, int> rows_between(int top, int bottom) const;
    void place(VideoCard* card, int index, int width);
    // The card of a row, placed: its own, a spare given the row, or a new one.
    void show_card(int index);
    // The first and last index of the rows in view and a screenful on each side.
    std::pair<int, int> ahead_range() const;
    void show_cards_ahead();

    CardMaker m_maker;
    CardBinder m_binder;
    QList<VideoRow> m_rows;
    int m_columns = 4;
    // Top of each page row, and one more entry for the bottom of the last.
    QList<int> m_row_tops;
    QHash<int, VideoCard*> m_cards;
    // Cards out of the range, hidden, for the rows that enter it.
    QList<VideoCard*> m_spares;
    // The part in view and the width as last shown.
    QRect m_visible;
    int m_width = 0;
    QTimer* m_ahead_timer = nullptr;
};

} // namespace orvela
