#include "dashboard/ui/stat_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dashboard/library_stats.h"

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

    auto* icon_label = new QLabel(icon, frame);
    icon_label->setStyleSheet(QStringLiteral("font-size:18pt;"));
    layout->addWidget(icon_label);

    auto* column = new QVBoxLayout;
    auto* value_label = new QLabel(QString::number(value), frame);
    value_label->setStyleSheet(QStringLiteral("font-size:15pt; font-weight:900; color:#ffffff;"));
    auto* name_label = new QLabel(label, frame);
    name_label->setStyleSheet(QStringLiteral("font-size:8.5pt; color:#b9a8e8; font-weight:700;"));
    column->addWidget(value_label);
    column->addWidget(name_label);
    layout->addLayout(column, 1);

    return StatCard{frame, value_label};
}

LibraryStatsRow::LibraryStatsRow(QWidget* cards_parent)
{
    setSpacing(10);
    const auto add_stat = [this, cards_parent](const QString& icon, const QString& label) {
        const StatCard card = make_stat_card(icon, label, 0, cards_parent);
        addWidget(card.frame);
        return card.value;
    };
    total = add_stat(QStringLiteral("🎞"), QStringLiteral("Total"));
    to_resume = add_stat(QStringLiteral("▶"), QStringLiteral("À reprendre"));
    favorites = add_stat(QStringLiteral("♥"), QStringLiteral("Favoris"));
    series = add_stat(QStringLiteral("📺"), QStringLiteral("Séries"));
    shorts = add_stat(QStringLiteral("⚡"), QStringLiteral("Shorts"));
}

void LibraryStatsRow::show_stats(const LibraryStats& stats)
{
    total->setText(QString::number(stats.total));
    to_resume->setText(QString::number(stats.cont));
    favorites->setText(QString::number(stats.fav));
    series->setText(QString::number(stats.series));
    shorts->setText(QString::number(stats.shorts));
}

} // namespace orvela
