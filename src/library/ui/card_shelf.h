// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMultiHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QGridLayout;
class QScrollArea;
class QWidget;

namespace orvela {

class CardContext;
class VideoCard;
class VideoRow;

// Makes the video cards of the window's views, the page of cards and the home view alike,
// with the window's look-ups; every card's requests come out of the shelf's own signals.
// A card taken out of a view waits here as a spare until the event loop runs again: a video
// that comes back unchanged, in either view, gets its card back instead of a new one.
class CardShelf : public QObject {
    Q_OBJECT

public:
    explicit CardShelf(CardContext& context, QObject* parent = nullptr);

    CardContext& context() const { return m_context; }

    // A card for the row under parent: a spare that shows the row unchanged, or a new one.
    VideoCard* make_card(const VideoRow& row, QWidget* parent);

    // Keeps a card taken out of a view as a spare, when it can show its video again; returns
    // whether it was kept. Spares not taken back go at the end of this turn of the event loop,
    // or, while building() answers true, once the views are built.
    bool keep_spare(VideoCard* card);
    void set_building(std::function<bool()> building) { m_building = std::move(building); }

signals:
    void select_requested(qint64 id);
    void play_requested(qint64 id);
    void external_requested(qint64 id);
    void shorts_requested(qint64 id);
    void favorite_requested(qint64 id);
    void watched_requested(qint64 id);
    void protect_requested(qint64 id);

private:
    VideoCard* take_spare(const VideoRow& row);
    void drop_spares();

    CardContext& m_context;
    // Cards of the view being replaced, by video id, hidden and waiting to be shown again; a
    // home row taken out goes with the cards left in it.
    QMultiHash<qint64, QPointer<VideoCard>> m_spares;
    bool m_drop_spares_posted = false;
    // Whether a view still makes its cards over the next turns.
    std::function<bool()> m_building;
};

// Sets up a view of cards: the dark "CardsRoot" page inside the scrolling area, laid out by a
// grid with 18 px between its blocks and no margin. Returns the grid.
QGridLayout* set_up_cards_view(QScrollArea& area);

} // namespace orvela
