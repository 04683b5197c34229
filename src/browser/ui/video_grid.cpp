// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/ui/video_grid.h"

#include <QGridLayout>
#include <QPushButton>
#include <QScrollBar>

#include "library/ui/card_list_model.h"
#include "library/ui/card_list_view.h"
#include "library/video_presentation.h"

namespace orvela {

VideoGrid::VideoGrid(CardContext& context, QWidget* parent) : QScrollArea(parent)
{
    m_grid = set_up_cards_view(*this);
    m_cards_root = m_grid->parentWidget();

    m_page_model = new CardListModel(context, this);
    m_page = new CardListView(m_page_model, m_cards_root);
    m_page->hide();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_page, &CardListView::view_moved);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_page, &CardListView::view_moved);
}

bool VideoGrid::shows_page() const
{
    return m_grid->indexOf(m_page) >= 0;
}

void VideoGrid::set_selected_id(std::optional<qint64> id)
{
    m_page_model->set_selected_id(id);
}

void VideoGrid::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    m_page->view_moved();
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
    if (m_grid->indexOf(m_page) >= 0) {
        m_grid->removeWidget(m_page);
        m_page->hide();
    }
    m_page_model->clear();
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

void VideoGrid::show_cards(const QList<VideoRow>& rows, bool more, int step_size)
{
    const int columns = grid_column_count(viewport()->width());
    m_page->set_columns(columns);
    m_page_model->set_rows(rows);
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
    m_page_model->update_media(id, poster, duration_text, duration_seconds);
}

} // namespace orvela
