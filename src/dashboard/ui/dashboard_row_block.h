#pragma once

#include <QFrame>
#include <QList>

class QLabel;

namespace orvela {

class VideoCard;

// One horizontal row of the home view: a title, an optional subtitle, a badge counting the
// cards, and the cards in a sideways-scrolling strip.
class DashboardRowBlock : public QFrame {
    Q_OBJECT

public:
    DashboardRowBlock(const QString& title, const QString& subtitle, const QList<VideoCard*>& cards,
                      QWidget* parent = nullptr);

    QLabel* title_label = nullptr;
    QLabel* subtitle_label = nullptr; // null without a subtitle
    QLabel* badge = nullptr;          // "1 sélection", "18 sélections"

    static QString badge_text(int cards);
};

} // namespace orvela
