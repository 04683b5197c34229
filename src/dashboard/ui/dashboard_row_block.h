// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

#include <functional>

#include "library/video_row.h"

class QLabel;
class QScrollArea;

namespace orvela {

class VideoCard;

// One horizontal row of the home view: a title, an optional subtitle, a badge counting the
// videos, and their cards in a sideways-scrolling strip. The strip is as long as all its
// cards from the start, but a card is made only when its place comes near the view: the
// first screenful at once, the others as the row is scrolled.
class DashboardRowBlock : public QFrame {
    Q_OBJECT

public:
    // Gives the card of a row under parent.
    using CardMaker = std::function<VideoCard*(const VideoRow& row, QWidget* parent)>;

    // make_now: the row is among the first of the view and makes its first cards at once; the
    // others make theirs once laid out or scrolled near the view.
    DashboardRowBlock(const QString& title, const QString& subtitle, const QList<VideoRow>& rows,
                      CardMaker maker, QWidget* parent = nullptr, bool make_now = true);

    // The row's width range for a card.
    static constexpr int CARD_MIN_WIDTH = 260;
    static constexpr int CARD_MAX_WIDTH = 300;
    static constexpr int CARD_SPACING = 14;

    const QList<VideoRow>& rows() const { return m_rows; }
    // The cards made so far, in the order of their videos.
    QList<VideoCard*> cards() const;
    VideoCard* card_at(int index) const;
    // Where the card of a video sits in the strip.
    QRect card_rect(int index) const;
    QScrollArea* strip() const;

    QLabel* title_label = nullptr;
    QLabel* subtitle_label = nullptr; // null without a subtitle
    QLabel* badge = nullptr;          // "1 sélection", "18 sélections"

    static QString badge_text(int cards);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Makes the cards of the part of the strip in view, and half a screenful on each side a
    // turn later, once the row itself is within a screenful of the page's view.
    void make_cards_in_view();
    // ahead: the cards half a screenful on each side of the view too.
    void make_cards(bool ahead);
    bool near_the_view() const;

    QList<VideoRow> m_rows;
    CardMaker m_maker;
    QList<QPointer<VideoCard>> m_cards;
    QScrollArea* m_strip = nullptr;
    // The page the row is on, when it scrolls.
    QPointer<QScrollArea> m_page_area;
    bool m_make_now = true;
    // The cards on each side of the view are asked for on the next turn.
    bool m_ahead_posted = false;
    QWidget* m_content = nullptr;
    int m_card_width = CARD_MIN_WIDTH;
    int m_card_height = 0;
};

} // namespace orvela
