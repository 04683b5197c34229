// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/ui/stat_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ui/elided_label.h"
#include "dashboard/library_stats.h"

namespace orvela {

// Shows the library's counts in two forms: a row of framed cards, and a single line of text with
// the same five numbers. make_stat_card builds one card and returns its frame and the label of its
// number; LibraryStatsRow keeps the frames to measure and hide them, and the labels to rewrite
// them. show_stats fills both forms whichever is on screen, so set_compact has only visibility to
// switch.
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

// The cards are children of cards_parent, while this layout only places them. show_stats comes
// last because it writes to the five labels and to m_line without checking them for null.
LibraryStatsRow::LibraryStatsRow(QWidget* cards_parent)
{
    setSpacing(10);
    // Adds a card at the right end, so the order of the calls below is the order on screen. The
    // frame is also kept in m_frames, which full_height and set_compact go through.
    const auto add_stat = [this, cards_parent](const QString& icon, const QString& label) {
        const StatCard card = make_stat_card(icon, label, 0, cards_parent);
        addWidget(card.frame);
        m_frames.append(card.frame);
        return card.value;
    };
    total = add_stat(QStringLiteral("🎞"), QStringLiteral("Total"));
    to_resume = add_stat(QStringLiteral("▶"), QStringLiteral("À reprendre"));
    favorites = add_stat(QStringLiteral("♥"), QStringLiteral("Favoris"));
    series = add_stat(QStringLiteral("📺"), QStringLiteral("Séries"));
    shorts = add_stat(QStringLiteral("⚡"), QStringLiteral("Shorts"));
    m_line = new ElidedLabel(QString(), cards_parent);
    m_line->setObjectName(QStringLiteral("StatsLine"));
    m_line->setStyleSheet(QStringLiteral("color:#b9a8e8; font-size:9.5pt; font-weight:700;"));
    // Hidden from the start, as the cards are the form shown until set_compact(true).
    m_line->hide();
    show_stats(LibraryStats{});
}

// The height of the tallest card, taken from size hints and not from the current geometry, so the
// cards need not be laid out or on screen. The minimum set in make_stat_card is a floor: a hint of
// 58 counts as 66, a hint of 72 stays 72.
int LibraryStatsRow::full_height() const
{
    int height = 0;
    for (const QFrame* frame : m_frames) {
        height = std::max(height, frame->sizeHint().expandedTo(frame->minimumSize()).height());
    }
    return height;
}

void LibraryStatsRow::set_compact(bool compact)
{
    m_compact = compact;
    // std::as_const keeps the loop from detaching the list, which would copy it if its data were
    // shared.
    for (QFrame* frame : std::as_const(m_frames)) {
        frame->setVisible(!compact);
    }
    m_line->setVisible(compact);
}

void LibraryStatsRow::show_stats(const LibraryStats& stats)
{
    total->setText(QString::number(stats.total));
    to_resume->setText(QString::number(stats.cont));
    favorites->setText(QString::number(stats.fav));
    series->setText(QString::number(stats.series));
    shorts->setText(QString::number(stats.shorts));
    // Each arg call replaces the lowest numbered mark left, so the calls must follow the order of
    // the words: a total of 12 and a cont of 3 give "🎞 12 Total   ·   ▶ 3 À reprendre" and so on.
    m_line->setText(
        QStringLiteral(
            "🎞 %1 Total   ·   ▶ %2 À reprendre   ·   ♥ %3 Favoris   ·   📺 %4 Séries   ·   "
            "⚡ %5 Shorts")
            .arg(stats.total)
            .arg(stats.cont)
            .arg(stats.fav)
            .arg(stats.series)
            .arg(stats.shorts));
}

} // namespace orvela
