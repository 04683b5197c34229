#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>

class QGridLayout;

namespace orvela {

class CardContext;
class VideoCard;
class VideoRow;

// The scrolling centre of the window: a page of cards in columns that fit the width, or the
// blocks of the home view one under another. Cards are built with the window's look-ups and
// their requests come out of the grid's own signals.
class VideoGrid : public QScrollArea {
    Q_OBJECT

public:
    explicit VideoGrid(CardContext& context, QWidget* parent = nullptr);

    QWidget* cards_root() const { return m_cards_root; }
    QGridLayout* grid() const { return m_grid; }

    // Empties the grid. Deferred: a reload is often started by a button of a card that is
    // about to go.
    void clear();

    // Back to the first row and column, for a view that replaces another.
    void scroll_to_top();

    // A card for the row, its requests connected to the grid's signals.
    VideoCard* make_card(const VideoRow& row);

    // A page of cards in as many columns as the width holds; with more, a button under them
    // asks for the next step_size videos.
    void show_cards(const QList<VideoRow>& rows, bool more, int step_size);

    // A widget on a row of its own, under what is there, spanning span columns.
    void append_row(QWidget* widget, int span = 1);

    // Empties the grid for the view named view_key (its section, letter, search...): another
    // view starts at the top, a reload of the same one (a flag toggled, more videos shown, a
    // resize) stays where the user was.
    void clear_for_view(const QString& view_key);

    // Puts a poster or duration found after the cards were built on every card of the video.
    void show_card_media(qint64 id, const QString& poster, const QString& duration_text);

signals:
    void select_requested(qint64 id);
    void play_requested(qint64 id);
    void external_requested(qint64 id);
    void shorts_requested(qint64 id);
    void favorite_requested(qint64 id);
    void watched_requested(qint64 id);
    void protect_requested(qint64 id);
    void show_more_requested();

private:
    void show_now(QWidget* widget);

    CardContext& m_context;
    QWidget* m_cards_root = nullptr;
    QGridLayout* m_grid = nullptr;
    int m_next_row = 0;
    QString m_shown_view;
};

} // namespace orvela
