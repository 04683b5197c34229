// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHBoxLayout>
#include <QList>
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

    // Compact: the five cards give way to one line of text ("🎞 40 Total · ▶ 2 À reprendre ·
    // …"), which the window places beside the section title.
    void set_compact(bool compact);
    bool compact() const { return m_compact; }
    QLabel* line() const { return m_line; }
    // The cards' height in the full layout, also while they are hidden.
    int full_height() const;

    QLabel* total = nullptr;
    QLabel* to_resume = nullptr;
    QLabel* favorites = nullptr;
    QLabel* series = nullptr;
    QLabel* shorts = nullptr;

private:
    QList<QFrame*> m_frames;
    QLabel* m_line = nullptr;
    bool m_compact = false;
};

} // namespace orvela
