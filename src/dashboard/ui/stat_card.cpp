#include "dashboard/ui/stat_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvela {

StatCard make_stat_card(const QString& icon, const QString& label, qint64 value, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    // The QLabel rule keeps the frame's border and tint off the labels inside it.
    frame->setStyleSheet(QStringLiteral("QFrame {"
                                        " background: rgba(122, 60, 255, 0.10);"
                                        " border: 1px solid rgba(122, 60, 255, 0.22);"
                                        " border-radius: 14px;"
                                        " }"
                                        " QLabel { border: none; background: transparent; }"));
    frame->setMinimumHeight(66);

    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(10);

    auto* iconLabel = new QLabel(icon, frame);
    iconLabel->setStyleSheet(QStringLiteral("font-size:18pt;"));
    layout->addWidget(iconLabel);

    auto* column = new QVBoxLayout;
    auto* valueLabel = new QLabel(QString::number(value), frame);
    valueLabel->setStyleSheet(QStringLiteral("font-size:15pt; font-weight:900; color:#ffffff;"));
    auto* nameLabel = new QLabel(label, frame);
    nameLabel->setStyleSheet(QStringLiteral("font-size:8.5pt; color:#b9a8e8; font-weight:700;"));
    column->addWidget(valueLabel);
    column->addWidget(nameLabel);
    layout->addLayout(column, 1);

    return StatCard{frame, valueLabel};
}

} // namespace orvela
