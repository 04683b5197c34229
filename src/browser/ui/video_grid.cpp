#include "browser/ui/video_grid.h"

#include <QGridLayout>
#include <QPushButton>
#include <QScrollBar>

#include "library/ui/card_page.h"
#include "library/ui/card_shelf.h"
#include "library/ui/video_card.h"
#include "library/video_presentation.h"

namespace orvela {

VideoGrid::VideoGrid(CardShelf& shelf, QWidget* parent) : QScrollArea(parent), m_shelf(shelf)
{
    m_grid = set_up_cards_view(*this);
    m_cards_root = m_grid->parentWidget();

    m_page = new CardPage(
        [this](const VideoRow& row, QWidget* parent) { return make_card(row, parent); },
        [this](VideoCard* card, const VideoRow& row) { card->rebind(row, m_shelf.context()); }, m_cards_root);
    m_page->hide();
    connect(m_page, &CardPage::region_needed, this, &VideoGrid::show_page_region);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &VideoGrid::show_page_region);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &VideoGrid::show_page_region);
}

QList<VideoCard*> VideoGrid::page_cards() const
{
    return m_grid->indexOf(m_page) >= 0 ? m_page->cards() : QList<VideoCard*>{};
}

void VideoGrid::show_page_region()
{
    if (m_grid->indexOf(m_page) < 0) {
        return;
    }
    // Until the layout has placed the page, it stands where it will be: at the top, as wide
    // as the view (or as its columns need).
    const bool laid_out = m_page->testAttribute(Qt::WA_Resized);
    const QPoint origin = laid_out ? m_page->pos() : QPoint(0, 0);
    const int width = laid_out ? m_page->width() : std::max(viewport()->width(), m_page->sizeHint().width());
    const QRect visible(horizontalScrollBar()->value() - origin.x(),
                        verticalScrollBar()->value() - origin.y(), viewport()->width(), viewport()->height());
    m_page->show_region(visible, width);
}

void VideoGrid::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    show_page_region();
}

void VideoGrid::show_now(QWidget* widget)
{
    // A layout shows the widgets it is given on a visible page only from the event loop; laid
    // out before that, the page of a reload would be empty for a moment, its scroll range would
    // drop to nothing and the view would jump back to the top.
    if (m_cards_root->isVisible()) {
        widget->show();
    }
}

void VideoGrid::clear()
{
    // A new width rebuilds every card at its new size.
    const bool keep_cards = width() == m_cards_width;
    m_cards_width = width();
    if (m_grid->indexOf(m_page) >= 0) {
        for (VideoCard* card : m_page->take_all()) {
            if (!(keep_cards && m_shelf.keep_spare(card))) {
                card->deleteLater();
            }
        }
        m_grid->removeWidget(m_page);
        m_page->hide();
    }
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            auto* card = qobject_cast<VideoCard*>(widget);
            if (!card) {
                widget->deleteLater();
            }
            // A card is kept where it is; one that is not shown again goes at the end of this
            // turn of the event loop. One that can never be shown again goes at once.
            if (card && !(keep_cards && m_shelf.keep_spare(card))) {
                card->deleteLater();
            }
        }
        delete item;
    }
    for (int column = 0; column < m_grid->columnCount(); ++column) {
        m_grid->setColumnStretch(column, 0);
    }
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        m_grid->setRowStretch(row, 0);
    }
    m_next_row = 0;
}

void VideoGrid::scroll_to_top()
{
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

VideoCard* VideoGrid::make_card(const VideoRow& row, QWidget* parent)
{
    return m_shelf.make_card(row, parent ? parent : m_cards_root);
}

void VideoGrid::show_cards(const QList<VideoRow>& rows, bool more, int step_size)
{
    const int columns = grid_column_count(viewport()->width());
    m_page->set_rows(rows, columns);
    m_grid->addWidget(m_page, 0, 0, 1, columns);
    m_next_row = 1;
    show_now(m_page);
    if (more) {
        auto* button =
            new QPushButton(QStringLiteral("Afficher plus de vidéos (+%1)").arg(step_size), m_cards_root);
        button->setObjectName(QStringLiteral("Purple"));
        button->setMinimumHeight(46);
        connect(button, &QPushButton::clicked, this, &VideoGrid::show_more_requested);
        m_grid->addWidget(button, m_next_row++, 0, 1, columns);
        show_now(button);
    }
    for (int column = 0; column < columns; ++column) {
        m_grid->setColumnStretch(column, 1);
    }
    // A short page keeps its cards at their own height from the top-left corner.
    m_grid->setRowStretch(m_next_row, 1);
    // The first screenful now, so that it is painted with this turn of the event loop.
    show_page_region();
}

void VideoGrid::append_row(QWidget* widget, int span)
{
    m_grid->setRowStretch(m_next_row, 0);
    m_grid->addWidget(widget, m_next_row++, 0, 1, span);
    show_now(widget);
    // The spare height goes below the last block, never into the blocks.
    m_grid->setRowStretch(m_next_row, 1);
}

void VideoGrid::clear_for_view(const QString& view_key)
{
    clear();
    if (view_key != m_shown_view) {
        m_shown_view = view_key;
        scroll_to_top();
    }
}

void VideoGrid::show_card_media(qint64 id, const QString& poster, const QString& duration_text,
                                double duration_seconds)
{
    if (!poster.isEmpty()) {
        m_page->update_row(id, QStringLiteral("poster_path"), poster);
    }
    if (duration_seconds > 0) {
        m_page->update_row(id, QStringLiteral("duration"), duration_seconds);
    }
    for (VideoCard* card : m_cards_root->findChildren<VideoCard*>()) {
        if (card->video_id() == id) {
            card->update_media(poster, duration_text);
        }
    }
}

} // namespace orvela
