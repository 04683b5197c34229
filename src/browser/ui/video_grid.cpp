#include "browser/ui/video_grid.h"

#include <QGridLayout>
#include <QPushButton>
#include <QScrollBar>

#include "browser/ui/card_page.h"
#include "browser/ui/video_card.h"
#include "browser/video_presentation.h"

namespace orvela {

VideoGrid::VideoGrid(CardContext& context, QWidget* parent) : QScrollArea(parent), m_context(context)
{
    setWidgetResizable(true);
    m_cards_root = new QWidget;
    m_cards_root->setObjectName(QStringLiteral("CardsRoot"));
    m_cards_root->setStyleSheet(QStringLiteral("QWidget#CardsRoot { background:#0f0f10; }"));
    m_grid = new QGridLayout(m_cards_root);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(18);
    setWidget(m_cards_root);
    viewport()->setStyleSheet(QStringLiteral("QWidget#qt_scrollarea_viewport { background:#0f0f10; }"));

    m_page = new CardPage([this](const VideoRow& row, QWidget* parent) { return make_card(row, parent); },
                          [this](VideoCard* card, const VideoRow& row) { card->rebind(row, m_context); },
                          m_cards_root);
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
            if (keep_cards && card->reusable()) {
                m_spares.insert(card->video_id(), card);
            } else {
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
            // A card is kept where it is, in the grid or in its home row; one that is not shown
            // again goes with its row or at the end of this turn of the event loop. One that
            // can never be shown again goes at once.
            const QList<VideoCard*> cards =
                card ? QList<VideoCard*>{card} : widget->findChildren<VideoCard*>();
            for (VideoCard* spare : cards) {
                if (keep_cards && spare->reusable()) {
                    m_spares.insert(spare->video_id(), spare);
                } else if (spare == card) {
                    card->deleteLater();
                }
            }
        }
        delete item;
    }
    if (!m_spares.isEmpty() && !m_drop_spares_posted) {
        m_drop_spares_posted = true;
        QMetaObject::invokeMethod(this, &VideoGrid::drop_spares, Qt::QueuedConnection);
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

VideoCard* VideoGrid::take_spare(const VideoRow& row)
{
    for (auto it = m_spares.find(row.id()); it != m_spares.end() && it.key() == row.id(); ++it) {
        VideoCard* card = it.value();
        if (card && card->shows_unchanged(row, m_context)) {
            m_spares.erase(it);
            return card;
        }
    }
    return nullptr;
}

void VideoGrid::drop_spares()
{
    m_drop_spares_posted = false;
    for (const QPointer<VideoCard>& card : std::as_const(m_spares)) {
        if (card) {
            card->deleteLater();
        }
    }
    m_spares.clear();
}

VideoCard* VideoGrid::make_card(const VideoRow& row, QWidget* parent)
{
    if (!parent) {
        parent = m_cards_root;
    }
    if (VideoCard* card = take_spare(row)) {
        if (card->parentWidget() != parent) {
            card->setParent(parent);
        }
        card->setMinimumWidth(VideoCard::MIN_WIDTH);
        card->setMaximumWidth(VideoCard::MAX_WIDTH);
        card->show();
        return card;
    }
    auto* card = new VideoCard(row, m_context, parent);
    connect(card, &VideoCard::select_requested, this, &VideoGrid::select_requested);
    connect(card, &VideoCard::play_requested, this, &VideoGrid::play_requested);
    connect(card, &VideoCard::external_requested, this, &VideoGrid::external_requested);
    connect(card, &VideoCard::shorts_requested, this, &VideoGrid::shorts_requested);
    connect(card, &VideoCard::favorite_requested, this, &VideoGrid::favorite_requested);
    connect(card, &VideoCard::watched_requested, this, &VideoGrid::watched_requested);
    connect(card, &VideoCard::protect_requested, this, &VideoGrid::protect_requested);
    return card;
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
