#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

class QHBoxLayout;
class QLabel;

namespace orvela {

class VideoCard;

// One horizontal row of the home view: a title, an optional subtitle, a badge counting the
// cards, and the cards in a sideways-scrolling strip.
class DashboardRowBlock : public QFrame {
    Q_OBJECT

public:
    // A row for card_count cards, added after with add_card().
    DashboardRowBlock(const QString& title, const QString& subtitle, int card_count,
                      QWidget* parent = nullptr);

    // Where the cards of the strip belong: a card made here from the start is styled once.
    QWidget* card_parent() const { return m_content; }
    // The card at the end of the strip, narrowed to the row's width range.
    void add_card(VideoCard* card);

    QLabel* title_label = nullptr;
    QLabel* subtitle_label = nullptr; // null without a subtitle
    QLabel* badge = nullptr;          // "1 sélection", "18 sélections"

    static QString badge_text(int cards);

private:
    QList<QPointer<VideoCard>> m_cards;
    QWidget* m_strip = nullptr;
    QWidget* m_content = nullptr;
    QHBoxLayout* m_strip_layout = nullptr;
};

} // namespace orvela
