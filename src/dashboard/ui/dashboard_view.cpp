// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/ui/dashboard_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

#include <utility>

#include "dashboard/ui/dashboard_row_block.h"
#include "dashboard/ui/hero_banner.h"
#include "library/ui/card_shelf.h"
#include "library/ui/video_card.h"

namespace orvela {

DashboardView::DashboardView(CardShelf& shelf, QWidget* parent) : QScrollArea(parent), m_shelf(shelf)
{
    // The same look as the page of cards.
    m_grid = set_up_cards_view(*this);
    m_cards_root = m_grid->parentWidget();
    m_build_timer = new QTimer(this);
    m_build_timer->setSingleShot(true);
    m_build_timer->setInterval(0);
    connect(m_build_timer, &QTimer::timeout, this, &DashboardView::place_later_section);
}

void DashboardView::clear()
{
    // A new width rebuilds every card at its new size.
    const bool keep_cards = width() == m_cards_width;
    m_cards_width = width();
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
            // A card is kept in its home row; one that is not shown again goes with its row.
            for (VideoCard* card : widget->findChildren<VideoCard*>()) {
                if (keep_cards) {
                    m_shelf.keep_spare(card);
                }
            }
        }
        delete item;
    }
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        m_grid->setRowStretch(row, 0);
    }
    m_next_row = 0;
    // The rows of the view being replaced that were not placed yet never will be.
    m_waiting_sections.clear();
    m_build_timer->stop();
    if (m_waiting_banner) {
        m_waiting_banner->deleteLater();
        m_waiting_banner = nullptr;
    }
}

void DashboardView::clear_for_view(const QString& view_key)
{
    clear();
    if (view_key != m_shown_view) {
        m_shown_view = view_key;
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
}

void DashboardView::append_row(QWidget* widget)
{
    m_grid->setRowStretch(m_next_row, 0);
    m_grid->addWidget(widget, m_next_row++, 0, 1, 1);
    // A layout shows the widgets it is given on a visible page only from the event loop; laid
    // out before that, the first rows would be missing from the first paint.
    if (m_cards_root->isVisible()) {
        widget->show();
    }
    // The spare height goes below the last block, never into the blocks.
    m_grid->setRowStretch(m_next_row, 1);
}

void DashboardView::add_hero(const VideoRow& hero, const QString& title, const QString& info_line,
                             const QString& poster_path)
{
    auto* banner = new HeroBanner(hero.id(), title, info_line, poster_path, m_cards_root);
    connect(banner, &HeroBanner::other_requested, this, &DashboardView::other_requested);
    connect(banner, &HeroBanner::play_requested, this, &DashboardView::play_from_start_requested);
    connect(banner, &HeroBanner::favorite_requested, this, &DashboardView::favorite_requested);
    if (m_banner_after_first_row) {
        banner->hide();
        m_waiting_banner = banner;
        return;
    }
    append_row(banner);
}

QFrame* DashboardView::create_horizontal_video_row(const QString& title, const QList<VideoRow>& rows,
                                                   const QString& subtitle, int limit,
                                                   QList<qint64>& display_ids)
{
    const QList<VideoRow> shown = rows.mid(0, limit);
    if (shown.isEmpty()) {
        return nullptr;
    }
    for (const VideoRow& row : shown) {
        if (!display_ids.contains(row.id())) {
            display_ids.append(row.id());
        }
    }
    // The cards come as the row is seen: the shelf gives them, shown before or new.
    CardShelf& shelf = m_shelf;
    return new DashboardRowBlock(
        title, subtitle, shown,
        [&shelf](const VideoRow& row, QWidget* parent) { return shelf.make_card(row, parent); },
        m_cards_root);
}

int DashboardView::add_sections(const QList<DashboardSection>& sections, QList<qint64>& display_ids,
                                std::optional<qint64>& first_id)
{
    m_waiting_sections.clear();
    const int card_total = queue_sections(sections, display_ids, &first_id);
    // The rows that fill the view now, with the banner; their height is what they ask for, as
    // the layout will give it.
    int filled = 0;
    for (int i = 0; i < m_grid->count(); ++i) {
        if (QWidget* widget = m_grid->itemAt(i)->widget()) {
            filled += widget->sizeHint().height() + m_grid->verticalSpacing();
        }
    }
    bool first = true;
    while (!m_waiting_sections.isEmpty() && (first || filled < viewport()->height())) {
        QFrame* block = place_next_section(true);
        filled += block->sizeHint().height() + m_grid->verticalSpacing();
        if (first && m_waiting_banner) {
            filled += m_waiting_banner->sizeHint().height() + m_grid->verticalSpacing();
            place_waiting_banner();
        }
        first = false;
    }
    if (m_waiting_sections.isEmpty()) {
        // No row at all: the banner alone.
        place_waiting_banner();
        emit built();
    } else {
        m_build_timer->start();
    }
    return card_total;
}

int DashboardView::append_sections(const QList<DashboardSection>& sections, QList<qint64>& display_ids)
{
    const int card_total = queue_sections(sections, display_ids, nullptr);
    if (!m_waiting_sections.isEmpty()) {
        m_build_timer->start();
    }
    return card_total;
}

int DashboardView::queue_sections(const QList<DashboardSection>& sections, QList<qint64>& display_ids,
                                  std::optional<qint64>* first_id)
{
    int card_total = 0;
    for (const DashboardSection& section : sections) {
        const QList<VideoRow> shown = section.rows.mid(0, DASHBOARD_ROW_LIMIT);
        if (shown.isEmpty()) {
            continue;
        }
        for (const VideoRow& row : shown) {
            if (!display_ids.contains(row.id())) {
                display_ids.append(row.id());
            }
        }
        card_total += int(shown.size());
        if (first_id && !*first_id) {
            *first_id = shown.first().id();
        }
        m_waiting_sections.append({section.title, shown, section.subtitle});
    }
    return card_total;
}

QFrame* DashboardView::place_next_section(bool make_now)
{
    const DashboardSection section = m_waiting_sections.takeFirst();
    CardShelf& shelf = m_shelf;
    auto* block = new DashboardRowBlock(
        section.title, section.subtitle, section.rows,
        [&shelf](const VideoRow& row, QWidget* parent) { return shelf.make_card(row, parent); }, m_cards_root,
        make_now);
    append_row(block);
    return block;
}

void DashboardView::place_later_section()
{
    if (m_waiting_sections.isEmpty()) {
        return;
    }
    // One row per turn; it makes its cards once laid out, if it is near the view.
    place_next_section(false);
    place_waiting_banner();
    if (m_waiting_sections.isEmpty()) {
        emit built();
    } else {
        m_build_timer->start();
    }
}

void DashboardView::place_waiting_banner()
{
    if (m_waiting_banner) {
        append_row(std::exchange(m_waiting_banner, nullptr));
    }
}

QList<QFrame*> DashboardView::row_blocks() const
{
    QList<QFrame*> blocks;
    for (int i = 0; i < m_grid->count(); ++i) {
        if (auto* block = qobject_cast<DashboardRowBlock*>(m_grid->itemAt(i)->widget())) {
            blocks << block;
        }
    }
    return blocks;
}

QString DashboardView::count_text(int cards)
{
    return QStringLiteral("%1 suggestion%2").arg(cards).arg(cards == 1 ? QString() : QStringLiteral("s"));
}

void DashboardView::bring_banner_into_view()
{
    if (HeroBanner* banner = m_cards_root->findChild<HeroBanner*>()) {
        // Placed first: a banner made this turn has no geometry until its layout runs.
        m_grid->activate();
        ensureWidgetVisible(banner, 0, 0);
    }
}

void DashboardView::show_banner_media(qint64 id, const QString& info_line, const QString& poster)
{
    for (HeroBanner* banner : m_cards_root->findChildren<HeroBanner*>()) {
        if (banner->video_id() == id) {
            banner->info_label->setText(info_line);
            if (!poster.isEmpty()) {
                banner->set_picture(poster);
            }
        }
    }
}

void DashboardView::show_card_media(qint64 id, const QString& poster, const QString& duration_text)
{
    for (VideoCard* card : m_cards_root->findChildren<VideoCard*>()) {
        if (card->video_id() == id) {
            card->update_media(poster, duration_text);
        }
    }
}

} // namespace orvela
