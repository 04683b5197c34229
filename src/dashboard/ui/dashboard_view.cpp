// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/ui/dashboard_view.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "dashboard/ui/hero_banner.h"
#include "library/ui/card_delegate.h"
#include "library/ui/card_list_model.h"
#include "library/ui/card_list_view.h"
#include "library/video_presentation.h"

namespace orvela {

// Builds a scrolling page of one grid column, holding a banner and rows of cards. Sections are cut
// to the row limit and queued; add_sections places enough of them to fill the viewport, and a
// timer places the rest one per event-loop turn until built is emitted. A banner that must follow
// the first row is held aside, so add_hero comes before add_sections. m_lines holds guarded
// pointers to the rows' lines, which scrolling, selection, media updates and keyboard moves all
// walk. clear empties grid, queue and timer before another view is laid out.
DashboardView::DashboardView(CardContext& context, QWidget* parent) : QScrollArea(parent), m_context(context)
{
    // The same look as the page of cards.
    m_grid = set_up_cards_view(*this);
    // Parent of the banners and row blocks, and the coordinate space in which leave_line measures
    // distances between rows.
    m_cards_root = m_grid->parentWidget();
    // The rows' lines compose their cards as they come near the view.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        for (const QPointer<CardListView>& line : std::as_const(m_lines)) {
            if (line) {
                line->view_moved();
            }
        }
    });
    m_build_timer = new QTimer(this);
    // Single shot with no delay: each timeout places one row and starts the timer again if more
    // wait, so painting and input get their turn between rows.
    m_build_timer->setSingleShot(true);
    m_build_timer->setInterval(0);
    connect(m_build_timer, &QTimer::timeout, this, &DashboardView::place_later_section);
}

void DashboardView::clear()
{
    // The old lines live on until their deferred deletion, so their pointers are not null yet.
    // Kept here, an old line with StrongFocus would make make_row_block refuse the Tab entry to
    // the new first row.
    m_lines.clear();
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop; hidden now, the old widget cannot show among the
            // new rows meanwhile.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item, which does not own its widget, so both need deleting.
        delete item;
    }
    // A grid layout keeps its row count after its items are taken. A stretch left on an old row
    // would open a gap between the next view's blocks.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        m_grid->setRowStretch(row, 0);
    }
    m_next_row = 0;
    // The rows of the view being replaced that were not placed yet never will be.
    m_waiting_sections.clear();
    m_build_timer->stop();
    // The waiting banner is not in the grid, so the loop above did not reach it.
    if (m_waiting_banner) {
        m_waiting_banner->deleteLater();
        m_waiting_banner = nullptr;
    }
}

// Rebuilding the view already shown leaves the scroll bars alone; only a different key sends them
// back to the start.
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
    // Takes back the stretch the previous call put on this row. For the first block, row 0 gets
    // the widget and row 1 the stretch; for the second, row 1 loses it and row 2 takes it.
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

// Returns null when the limit leaves no video. Otherwise the block is a child of the cards root
// but not yet in the grid. Ids already in display_ids are not added again.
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
    return make_row_block(title, subtitle, shown);
}

// The plural starts at 2: 0 gives "0 sélection", 1 "1 sélection" and 2 "2 sélections".
QString DashboardView::badge_text(int cards)
{
    return QStringLiteral("%1 sélection%2").arg(cards).arg(cards > 1 ? QStringLiteral("s") : QString());
}

QFrame* DashboardView::make_row_block(const QString& title, const QString& subtitle,
                                      const QList<VideoRow>& rows)
{
    // Its look, and that of its labels and line, comes from the application's sheet by the
    // object names: a sheet of its own would make every row and card under it styled apart.
    auto* block = new QFrame(m_cards_root);
    block->setObjectName(QStringLiteral("DashboardRow"));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->setSpacing(10);

    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    auto* title_label = new QLabel(title, block);
    title_label->setObjectName(QStringLiteral("DashboardRowTitle"));
    texts->addWidget(title_label);
    if (!subtitle.isEmpty()) {
        auto* subtitle_label = new QLabel(subtitle, block);
        subtitle_label->setWordWrap(true);
        subtitle_label->setObjectName(QStringLiteral("DashboardRowSubtitle"));
        texts->addWidget(subtitle_label);
    }
    head->addLayout(texts, 1);
    auto* badge = new QLabel(badge_text(int(rows.size())), block);
    badge->setObjectName(QStringLiteral("DashboardRowBadge"));
    head->addWidget(badge, 0, Qt::AlignTop);
    layout->addLayout(head);

    // Every card of the row has the height of the tallest kind among its videos.
    auto* model = new CardListModel(m_context, block);
    model->set_rows(rows);
    // A row may be made turns after the selection was set, so it takes the remembered one here.
    model->set_selected_id(m_selected);
    auto* line = new CardListView(model, block);
    // line_of finds the line by this name, as well as the style sheet.
    line->setObjectName(QStringLiteral("DashboardRowStrip"));
    line->setAccessibleName(title);
    line->set_single_line(std::clamp(CardDelegate::card_width_hint(), CARD_MIN_WIDTH, CARD_MAX_WIDTH),
                          CARD_SPACING);
    layout->addWidget(line);
    connect(line, &CardListView::select_requested, this, &DashboardView::card_select_requested);
    connect(line, &CardListView::play_requested, this, &DashboardView::card_play_requested);
    connect(line, &CardListView::external_requested, this, &DashboardView::card_external_requested);
    connect(line, &CardListView::shorts_requested, this, &DashboardView::card_shorts_requested);
    connect(line, &CardListView::favorite_requested, this, &DashboardView::card_favorite_requested);
    connect(line, &CardListView::watched_requested, this, &DashboardView::card_watched_requested);
    connect(line, &CardListView::protect_requested, this, &DashboardView::card_protect_requested);
    connect(line, &CardListView::line_left, this, [this, line](int direction, bool page, int global_x) {
        leave_line(line, direction, page, global_x);
    });
    // Lets eventFilter see the line gain focus and move the Tab entry to it.
    line->installEventFilter(this);
    // Tab enters the rows once: on the first row until another is walked.
    const bool entry =
        std::none_of(m_lines.cbegin(), m_lines.cend(), [](const QPointer<CardListView>& other) {
            return other && other->focusPolicy() == Qt::StrongFocus;
        });
    line->setFocusPolicy(entry ? Qt::StrongFocus : Qt::ClickFocus);
    m_lines << line;
    return block;
}

CardListView* DashboardView::line_of(const QFrame* block)
{
    return block ? block->findChild<CardListView*>(QStringLiteral("DashboardRowStrip")) : nullptr;
}

// Leaves one line reachable by Tab and the others by click only, so Tab crosses the rows in a
// single stop.
void DashboardView::make_tab_entry(CardListView* line)
{
    for (const QPointer<CardListView>& other : std::as_const(m_lines)) {
        if (other) {
            other->setFocusPolicy(other == line ? Qt::StrongFocus : Qt::ClickFocus);
        }
    }
}

bool DashboardView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // A line dropped by clear can still receive events until it is deleted. Without the
        // membership test it would turn every current line to ClickFocus, leaving Tab no way in.
        if (auto* line = qobject_cast<CardListView*>(watched); line && m_lines.contains(line)) {
            make_tab_entry(line);
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// Moves keyboard focus from one line to another, to the card nearest the horizontal position left
// behind. Only visible lines count as steps.
void DashboardView::leave_line(CardListView* from, int direction, bool page, int global_x)
{
    QList<CardListView*> lines;
    for (const QPointer<CardListView>& line : std::as_const(m_lines)) {
        if (line && line->isVisible()) {
            lines << line.data();
        }
    }
    const int at = int(lines.indexOf(from));
    if (at < 0) {
        return;
    }
    int target = at + direction;
    if (page) {
        // As many rows as the view holds, at least one.
        const int from_y = from->mapTo(m_cards_root, QPoint(0, 0)).y();
        // Starts from the neighbour and goes on while the next line is within one viewport height
        // of the start. With rows 300 apart and a viewport of 700, going down from row 0 gives row
        // 2: it is 600 away, and row 3 would be 900.
        while (target + direction >= 0 && target + direction < lines.size() &&
               std::abs(lines.at(target + direction)->mapTo(m_cards_root, QPoint(0, 0)).y() - from_y) <=
                   viewport()->height()) {
            target += direction;
        }
    }
    if (target < 0) {
        // Above the first row: the banner, if the view has one.
        verticalScrollBar()->setValue(0);
        return;
    }
    // Below the last row there is nowhere to go, so focus stays where it is.
    if (target >= lines.size()) {
        return;
    }
    CardListView* to = lines.at(target);
    // The card across from the one left, else the nearest to it.
    const int x = to->viewport()->mapFromGlobal(QPoint(global_x, 0)).x();
    int nearest = 0;
    for (int row = 0; row < to->card_model()->rowCount(); ++row) {
        // The strict comparison keeps the earlier card on a tie: with x at 150 and centres at 100
        // and 200, the first one wins.
        if (std::abs(to->card_rect(row).center().x() - x) <
            std::abs(to->card_rect(nearest).center().x() - x)) {
            nearest = row;
        }
    }
    to->setCurrentIndex(to->card_model()->index(nearest));
    // The focus event this causes passes through eventFilter, which makes this line the Tab entry.
    to->setFocus(Qt::OtherFocusReason);
}

void DashboardView::set_selected_id(std::optional<qint64> id)
{
    // Remembered for the rows still queued, which have no model to tell yet.
    m_selected = id;
    for (const QPointer<CardListView>& line : std::as_const(m_lines)) {
        if (line) {
            line->card_model()->set_selected_id(id);
        }
    }
}

// Replaces whatever was queued, and returns the number of cards in all the given sections,
// including those placed on later turns.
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
    // At least one row is placed, even when the banner already fills the view. With a viewport of
    // 800 and rows taking 350 each, spacing included, the total goes 350, 700, 1050 and the loop
    // stops after three.
    while (!m_waiting_sections.isEmpty() && (first || filled < viewport()->height())) {
        QFrame* block = place_next_section();
        filled += block->sizeHint().height() + m_grid->verticalSpacing();
        if (first && m_waiting_banner) {
            // The height is read first, because placing the banner empties the pointer.
            filled += m_waiting_banner->sizeHint().height() + m_grid->verticalSpacing();
            place_waiting_banner();
        }
        first = false;
    }
    if (m_waiting_sections.isEmpty()) {
        // No row at all: the banner alone.
        place_waiting_banner();
        // When everything fitted, built is emitted before this method returns, with display_ids
        // and first_id already filled in.
        emit built();
    } else {
        m_build_timer->start();
    }
    return card_total;
}

// Adds sections behind those still waiting and places none itself. If the queue had already run
// out, built is emitted again once the new rows are placed; if nothing is waiting, it is not
// emitted.
int DashboardView::append_sections(const QList<DashboardSection>& sections, QList<qint64>& display_ids)
{
    const int card_total = queue_sections(sections, display_ids, nullptr);
    if (!m_waiting_sections.isEmpty()) {
        m_build_timer->start();
    }
    return card_total;
}

// Sections without videos are skipped. The total counts cards, while display_ids holds distinct
// videos: rows of ids 1, 2 and 2, 3 give a total of 4 and the ids 1, 2, 3.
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
        // A value the caller passed in is kept; otherwise the first video of the first section
        // that has any is taken.
        if (first_id && !*first_id) {
            *first_id = shown.first().id();
        }
        m_waiting_sections.append({section.title, shown, section.subtitle});
    }
    return card_total;
}

QFrame* DashboardView::place_next_section()
{
    // takeFirst needs a queue that is not empty, which both callers check beforehand.
    const DashboardSection section = m_waiting_sections.takeFirst();
    QFrame* block = make_row_block(section.title, section.subtitle, section.rows);
    append_row(block);
    return block;
}

void DashboardView::place_later_section()
{
    if (m_waiting_sections.isEmpty()) {
        return;
    }
    // One row per turn; its cards are composed once it is laid out near the view.
    place_next_section();
    // Does nothing once the banner is placed. It matters when rows come through append_sections
    // alone: the banner then goes under the first of them.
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
        // The pointer is emptied as the banner is handed over, so a second call cannot place it
        // twice and clear does not delete it twice.
        append_row(std::exchange(m_waiting_banner, nullptr));
    }
}

// Rows already in the grid, from top to bottom; queued sections have no block yet. The object name
// tells a row from other frames.
QList<QFrame*> DashboardView::row_blocks() const
{
    QList<QFrame*> blocks;
    for (int i = 0; i < m_grid->count(); ++i) {
        auto* block = qobject_cast<QFrame*>(m_grid->itemAt(i)->widget());
        if (block && block->objectName() == QLatin1String("DashboardRow")) {
            blocks << block;
        }
    }
    return blocks;
}

// Only 1 goes without the s: 0 gives "0 suggestions".
QString DashboardView::count_text(int cards)
{
    return QStringLiteral("%1 suggestion%2").arg(cards).arg(cards == 1 ? QString() : QStringLiteral("s"));
}

void DashboardView::bring_banner_into_view()
{
    if (HeroBanner* banner = m_cards_root->findChild<HeroBanner*>()) {
        // Placed first: a banner made this turn has no geometry until its layout runs.
        m_grid->activate();
        // With no margins, the page scrolls only as far as the banner needs, and not at all if it
        // is already in view.
        ensureWidgetVisible(banner, 0, 0);
    }
}

void DashboardView::show_banner_media(qint64 id, const QString& info_line, const QString& poster)
{
    for (HeroBanner* banner : m_cards_root->findChildren<HeroBanner*>()) {
        if (banner->video_id() == id) {
            banner->info_label->setText(info_line);
            // An empty poster keeps the picture already shown, whereas the info line is replaced
            // each time.
            if (!poster.isEmpty()) {
                banner->set_picture(poster);
            }
        }
    }
}

void DashboardView::show_card_media(qint64 id, const QString& poster, const QString& duration_text)
{
    // One video can have a card in several rows, so every line's model is told.
    for (const QPointer<CardListView>& line : std::as_const(m_lines)) {
        if (line) {
            line->card_model()->update_media(id, poster, duration_text, 0.0);
        }
    }
}

} // namespace orvela
