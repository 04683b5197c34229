#pragma once

#include <QHBoxLayout>
#include <QString>
#include <QtGlobal>

class QFrame;
class QLabel;
class QWidget;

namespace orvela {

// One counter card of the statistics row: the frame to place in a layout and the label
// whose text shows the value.
struct StatCard {
    QFrame* frame = nullptr;
    QLabel* value = nullptr;
};

// Builds a card showing the icon, the value as decimal text and the name under it.
StatCard make_stat_card(const QString& icon, const QString& label, qint64 value, QWidget* parent = nullptr);

struct LibraryStats;

// The row of the five counters under the hero panel: total, to resume, favourites, series,
// shorts.
class LibraryStatsRow : public QHBoxLayout {
    Q_OBJECT

public:
    // The cards are children of cards_parent.
    explicit LibraryStatsRow(QWidget* cards_parent);

    void show_stats(const LibraryStats& stats);

    QLabel* total = nullptr;
    QLabel* to_resume = nullptr;
    QLabel* favorites = nullptr;
    QLabel* series = nullptr;
    QLabel* shorts = nullptr;
};

} // namespace orvela
