#include "dashboard/ui/dashboard_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>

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
    int card_total = 0;
    for (const DashboardSection& section : sections) {
        QFrame* block = create_horizontal_video_row(section.title, section.rows, section.subtitle,
                                                    DASHBOARD_ROW_LIMIT, display_ids);
        if (!block) {
            continue;
        }
        append_row(block);
        if (m_waiting_banner) {
            append_row(std::exchange(m_waiting_banner, nullptr));
        }
        card_total += int(qMin(section.rows.size(), qsizetype(DASHBOARD_ROW_LIMIT)));
        if (!first_id) {
            first_id = section.rows.first().id();
        }
    }
    // No row at all: the banner alone.
    if (m_waiting_banner) {
        append_row(std::exchange(m_waiting_banner, nullptr));
    }
    return card_total;
}

QString DashboardView::count_text(int cards)
{
    return QStringLiteral("%1 suggestion%2").arg(cards).arg(cards == 1 ? QString() : QStringLiteral("s"));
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
