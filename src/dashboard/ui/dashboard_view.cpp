#include "dashboard/ui/dashboard_view.h"

#include <QLabel>

#include "browser/ui/video_card.h"
#include "browser/ui/video_grid.h"
#include "dashboard/ui/dashboard_row_block.h"
#include "dashboard/ui/hero_banner.h"

namespace orvela {

namespace {

// The banner and the first rows fill a screen: their cards are made with the view.
constexpr int kRowsMadeAtOnce = 1;

} // namespace

DashboardView::DashboardView(VideoGrid& grid, QObject* parent) : QObject(parent), m_grid(grid)
{
}

void DashboardView::add_hero(const VideoRow& hero, const QString& title, const QString& info_line,
                             const QString& poster_path)
{
    auto* banner = new HeroBanner(hero.id(), title, info_line, poster_path, m_grid.cards_root());
    connect(banner, &HeroBanner::other_requested, this, &DashboardView::other_requested);
    connect(banner, &HeroBanner::play_requested, this, &DashboardView::play_from_start_requested);
    connect(banner, &HeroBanner::favorite_requested, this, &DashboardView::favorite_requested);
    m_grid.append_row(banner);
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
    // The cards come as the row is seen: the grid gives them, shown before or new.
    VideoGrid& grid = m_grid;
    return new DashboardRowBlock(
        title, subtitle, shown,
        [&grid](const VideoRow& row, QWidget* parent) { return grid.make_card(row, parent); },
        m_grid.cards_root());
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
        m_grid.append_row(block);
        card_total += int(qMin(section.rows.size(), qsizetype(DASHBOARD_ROW_LIMIT)));
        if (!first_id) {
            first_id = section.rows.first().id();
        }
    }
    return card_total;
}

QString DashboardView::count_text(int cards)
{
    return QStringLiteral("%1 suggestion%2").arg(cards).arg(cards == 1 ? QString() : QStringLiteral("s"));
}

void DashboardView::show_banner_media(qint64 id, const QString& info_line, const QString& poster)
{
    for (HeroBanner* banner : m_grid.cards_root()->findChildren<HeroBanner*>()) {
        if (banner->video_id() == id) {
            banner->info_label->setText(info_line);
            if (!poster.isEmpty()) {
                banner->set_picture(poster);
            }
        }
    }
}

} // namespace orvela
