#include "browser/ui/video_grid.h"

#include <QGridLayout>
#include <QPushButton>
#include <QScrollBar>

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
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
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

VideoCard* VideoGrid::make_card(const VideoRow& row)
{
    auto* card = new VideoCard(row, m_context, m_cards_root);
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
    const int n = int(rows.size());
    const int columns = grid_column_count(viewport()->width());
    for (int i = 0; i < n; ++i) {
        VideoCard* card = make_card(rows.at(i));
        m_grid->addWidget(card, i / columns, i % columns);
        show_now(card);
    }
    m_next_row = (n + columns - 1) / columns;
    if (more) {
        auto* button =
            new QPushButton(QStringLiteral("Afficher plus de vidéos (+%1)").arg(step_size), m_cards_root);
        button->setObjectName(QStringLiteral("Purple"));
        button->setMinimumHeight(46);
        connect(button, &QPushButton::clicked, this, &VideoGrid::show_more_requested);
        m_grid->addWidget(button, m_next_row++, 0, 1, columns);
        show_now(button);
    }
    // Empty columns keep their share and a last stretching row takes the spare height, so a
    // short page keeps its cards at their own height from the top-left corner.
    for (int column = 0; column < columns; ++column) {
        m_grid->setColumnStretch(column, 1);
    }
    m_grid->setRowStretch(m_next_row, 1);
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

void VideoGrid::show_card_media(qint64 id, const QString& poster, const QString& duration_text)
{
    for (VideoCard* card : m_cards_root->findChildren<VideoCard*>()) {
        if (card->video_id() == id) {
            card->update_media(poster, duration_text);
        }
    }
}

} // namespace orvela
