// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>

#include <optional>

class QGridLayout;

namespace orvela {

class CardContext;
class CardListModel;
class CardListView;
class VideoRow;

// The scrolling page of cards in columns that fit the width, or the message of an empty view.
// Its cards ask the context what they show, and say what is pressed by the page's signals.
class VideoGrid : public QScrollArea {
    Q_OBJECT

public:
    explicit VideoGrid(CardContext& context, QWidget* parent = nullptr);

    QWidget* cards_root() const { return m_cards_root; }
    QGridLayout* grid() const { return m_grid; }

    // Empties the grid. What it held goes once the event loop runs again: a reload is often
    // started by a button of a card that is about to go.
    void clear();

    // Back to the first row and column, for a view that replaces another.
    void scroll_to_top();

    // A page of cards in as many columns as the width holds; with more, a button under them
    // asks for the next step_size videos. Only the cards in and near the view are made; the
    // first screenful is there when this returns.
    void show_cards(const QList<VideoRow>& rows, bool more, int step_size);

    // The page of cards (out of the layout while an empty view shows) and its videos.
    CardListView* page() const { return m_page; }
    CardListModel* page_model() const { return m_page_model; }
    // Whether the page of cards is what the grid shows.
    bool shows_page() const;
    // Marks the selected video's card.
    void set_selected_id(std::optional<qint64> id);

    // A widget on a row of its own, under what is there, spanning span columns.
    void append_row(QWidget* widget, int span = 1);

    // Empties the grid for the view named view_key (its section, letter, search...): another
    // view starts at the top, a reload of the same one (a flag toggled, more videos shown, a
    // resize) stays where the user was.
    void clear_for_view(const QString& view_key);

    // Puts a poster or duration found after the cards were built on every card of the video,
    // and keeps them for the card the page makes for it later (duration in seconds, 0: none).
    void show_card_media(qint64 id, const QString& poster, const QString& duration_text,
                         double duration_seconds = 0.0);

signals:
    void show_more_requested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show_now(QWidget* widget);

    QWidget* m_cards_root = nullptr;
    QGridLayout* m_grid = nullptr;
    CardListModel* m_page_model = nullptr;
    CardListView* m_page = nullptr;
    int m_next_row = 0;
    QString m_shown_view;
};

} // namespace orvela
