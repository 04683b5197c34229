#pragma once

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

} // namespace orvela
