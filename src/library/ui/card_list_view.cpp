// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/ui/card_list_view.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cstdlib>

#include "library/ui/card_delegate.h"
#include "library/ui/card_list_model.h"
#include "library/ui/video_card.h"

namespace orvela {

namespace {

// What composing the cards ahead of the view may take of one turn of the event loop.
constexpr int kAheadBudgetMs = 6;

// The scrolling area the view sits in, if any.
QScrollArea* page_area_of(const QWidget* view)
{
    for (QWidget* above = view->parentWidget(); above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above); area && area->widget()) {
            return area;
        }
    }
    return nullptr;
}

} // namespace

CardListView::CardListView(CardListModel* model, QWidget* parent)
    : QListView(parent), m_model(model), m_delegate(new CardDelegate(this))
{
    setObjectName(QStringLiteral("CardList"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Vidéos"));
    // The page's own ground: the cards' shadows are drawn on it.
    setStyleSheet(QStringLiteral("QListView#CardList { background:#0f0f10; border:none; }"));
    setItemDelegate(m_delegate);
    setModel(m_model);

    m_ahead_timer = new QTimer(this);
    m_ahead_timer->setSingleShot(true);
    m_ahead_timer->setInterval(0);
    connect(m_ahead_timer, &QTimer::timeout, this, &CardListView::compose_ahead);
    connect(m_delegate, &CardDelegate::pictures_arrived, this, [this] {
        viewport()->update();
        view_moved();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &CardListView::rows_reset);
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                if (!m_live || m_live_row < first.row() || m_live_row > last.row()) {
                    return;
                }
                if (roles == QList<int>{CardListModel::SelectedRole}) {
                    m_live->set_selected(
                        m_model->index(m_live_row).data(CardListModel::SelectedRole).toBool());
                    return;
                }
                const CardListModel::LookUps& look_ups = m_model->look_ups(m_live_row);
                m_live->update_media(look_ups.poster, look_ups.duration);
            });
    rows_reset();
}

CardListView::~CardListView() = default;

void CardListView::set_single_line(int card_width, int gap)
{
    m_single_line = true;
    m_line_cell_width = card_width + gap;
    m_line_gap = gap;
    // The line's ground is its owner's: the page's own sheet does not apply.
    setStyleSheet(QString());
    setWrapping(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_delegate->set_gaps(gap, 0);
    m_delegate->set_clipped_to_line(true);
    m_delegate->set_card_width_range(card_width, card_width);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        place_line_band();
        view_moved();
    });
    // The real card lies in the line's band, which clips its shadow as the cells' are.
    m_line_band = new QWidget(viewport());
    m_line_band->setAttribute(Qt::WA_NoSystemBackground);
    m_line_band->show();
    rows_reset();
}

void CardListView::place_line_band()
{
    if (!m_line_band) {
        return;
    }
    const int count = m_model->rowCount();
    m_line_band->setGeometry(-horizontalScrollBar()->value(), 0,
                             std::max(0, count * m_line_cell_width - m_line_gap), m_cell_height);
}

QRect CardListView::live_geometry(int row) const
{
    const QRect card = card_rect(row);
    return m_line_band ? card.translated(-m_line_band->pos()) : card;
}

void CardListView::set_columns(int columns)
{
    columns = std::max(1, columns);
    if (columns == m_columns) {
        return;
    }
    m_columns = columns;
    lay_out_cells();
}

void CardListView::rows_reset()
{
    m_hovered_row = -1;
    place_live_card(-1);
    m_cell_height =
        CardDelegate::card_height(m_model->has_short()) + (m_single_line ? 0 : CardDelegate::SPACING);
    lay_out_cells();
    view_moved();
}

void CardListView::lay_out_cells()
{
    const int width = std::max(viewport()->width(), minimumSizeHint().width());
    // Qt wraps a row that fills the width to the last pixel.
    const QSize cell(m_single_line ? m_line_cell_width : std::max(1, (width - 1) / m_columns), m_cell_height);
    if (cell != m_delegate->cell_size() || gridSize() != cell) {
        m_delegate->set_cell_size(cell);
        setGridSize(cell);
    }
    updateGeometry();
    place_line_band();
    if (m_live && m_live_row >= 0) {
        m_live->setGeometry(live_geometry(m_live_row));
    }
}

QSize CardListView::sizeHint() const
{
    if (m_single_line) {
        return minimumSizeHint();
    }
    const int rows = (int(m_model->rowCount()) + m_columns - 1) / m_columns;
    // The last gap too: the view holds all its cells and never scrolls them itself.
    const int height = std::max(0, rows * m_cell_height);
    return {minimumSizeHint().width(), height};
}

QSize CardListView::minimumSizeHint() const
{
    if (m_single_line) {
        // The cards and, under them, the scroll bar that appears when the line is wider than
        // the view, so that the bar never covers a card's buttons.
        const QScrollBar* bar = horizontalScrollBar();
        bar->ensurePolished();
        return {m_line_cell_width, m_cell_height +
                                       std::max(bar->sizeHint().height(), bar->minimumSizeHint().height()) +
                                       2 * frameWidth()};
    }
    return {m_columns * (VideoCard::MIN_WIDTH + CardDelegate::SPACING), 0};
}

QRect CardListView::card_rect(int row) const
{
    const QRect cell = visualRect(m_model->index(row));
    return cell.isValid() ? m_delegate->card_rect(cell) : QRect();
}

VideoCard* CardListView::live_card() const
{
    return m_live_row >= 0 ? m_live.data() : nullptr;
}

int CardListView::card_row_at(const QPoint& pos) const
{
    const QModelIndex at = indexAt(pos);
    if (!at.isValid() || !card_rect(at.row()).contains(pos)) {
        return -1;
    }
    return at.row();
}

void CardListView::place_live_card(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        m_live_row = -1;
        cover_row(-1);
        if (m_live) {
            // Hidden, never deleted here: its own click may be what changed the view.
            m_live->hide();
        }
        return;
    }
    const QModelIndex index = m_model->index(row);
    KeptCardAnswers answers;
    answers.answers = m_model->look_ups(row);
    answers.selected = index.data(CardListModel::SelectedRole).toBool();
    if (!m_live) {
        m_live = new VideoCard(m_model->row_at(row), answers, m_line_band ? m_line_band : viewport());
        m_live->installEventFilter(this);
        connect(m_live, &VideoCard::select_requested, this, &CardListView::select_requested);
        connect(m_live, &VideoCard::play_requested, this, &CardListView::play_requested);
        connect(m_live, &VideoCard::external_requested, this, &CardListView::external_requested);
        connect(m_live, &VideoCard::shorts_requested, this, &CardListView::shorts_requested);
        connect(m_live, &VideoCard::favorite_requested, this, &CardListView::favorite_requested);
        connect(m_live, &VideoCard::watched_requested, this, &CardListView::watched_requested);
        connect(m_live, &VideoCard::protect_requested, this, &CardListView::protect_requested);
    } else if (row != m_live_row || m_live->row() != m_model->row_at(row)) {
        m_live->rebind(m_model->row_at(row), answers);
    }
    m_live_row = row;
    m_live->setMinimumWidth(0);
    m_live->setGeometry(live_geometry(row));
    m_live->set_focused(hasFocus() && currentIndex().row() == row);
    m_live->show();
    m_live->raise();
    cover_row(row);
}

void CardListView::cover_row(int row)
{
    if (row == m_covered_row) {
        return;
    }
    const int before = std::exchange(m_covered_row, row);
    m_delegate->set_covered_row(row);
    // Each card with its shadow around it.
    for (const int changed : {before, row}) {
        if (changed >= 0 && changed < m_model->rowCount()) {
            viewport()->update(card_rect(changed).marginsAdded(CardDelegate::SHADOW_MARGINS));
        }
    }
}

void CardListView::update_live_card()
{
    if (m_hovered_row >= 0) {
        place_live_card(m_hovered_row);
    } else if (hasFocus() && currentIndex().isValid()) {
        place_live_card(currentIndex().row());
    } else {
        place_live_card(-1);
    }
}

void CardListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        lay_out_cells();
    }
    view_moved();
}

void CardListView::mouseMoveEvent(QMouseEvent* event)
{
    m_hovered_row = card_row_at(event->position().toPoint());
    update_live_card();
    QListView::mouseMoveEvent(event);
}

void CardListView::leaveEvent(QEvent* event)
{
    // Into the real card is no leaving.
    if (!(m_live && m_live->isVisible() && m_live->underMouse())) {
        m_hovered_row = -1;
        update_live_card();
    }
    QListView::leaveEvent(event);
}

void CardListView::mousePressEvent(QMouseEvent* event)
{
    const int row = card_row_at(event->position().toPoint());
    // A card pressed is where the pointer is: the page does not move under it.
    m_revealing = false;
    QListView::mousePressEvent(event);
    if (row >= 0 && event->button() == Qt::LeftButton) {
        setCurrentIndex(m_model->index(row));
    }
    m_revealing = true;
    if (row >= 0 && event->button() == Qt::LeftButton) {
        emit select_requested(m_model->row_at(row).id());
    }
}

void CardListView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
}

void CardListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click already selected the video.
    const int row = card_row_at(event->position().toPoint());
    if (row >= 0 && event->button() == Qt::LeftButton) {
        emit play_requested(m_model->row_at(row).id());
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

bool CardListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_live && event->type() == QEvent::Leave) {
        // Out of the real card: onto another card, a gap or out of the view; the view's own
        // move or leave says which.
        const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
        m_hovered_row = viewport()->rect().contains(pos) ? card_row_at(pos) : -1;
        QTimer::singleShot(0, this, [this] {
            if (!(m_live && m_live->underMouse())) {
                update_live_card();
            }
        });
    }
    if (watched == m_live && event->type() == QEvent::Enter) {
        m_hovered_row = m_live_row;
    }
    return QListView::eventFilter(watched, event);
}

void CardListView::wheelEvent(QWheelEvent* event)
{
    if (!m_single_line) {
        QListView::wheelEvent(event);
        return;
    }
    // The wheel moves the page, never the line under the pointer; a sideways wheel, or the
    // wheel with Shift held, moves the line.
    const QPoint delta = event->angleDelta();
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    if (std::abs(delta.x()) >= std::abs(delta.y()) && !shift) {
        QListView::wheelEvent(event);
        return;
    }
    if (shift) {
        QWheelEvent sideways(event->position(), event->globalPosition(), QPoint(), QPoint(0, delta.y()),
                             event->buttons(), Qt::NoModifier, event->phase(), event->inverted());
        QCoreApplication::sendEvent(horizontalScrollBar(), &sideways);
    } else if (QScrollArea* area = page_area_of(this)) {
        QCoreApplication::sendEvent(area->verticalScrollBar(), event);
    }
    event->accept();
}

void CardListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    if (m_single_line && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const int key = event->key();
        const int direction = key == Qt::Key_Up || key == Qt::Key_PageUp       ? -1
                              : key == Qt::Key_Down || key == Qt::Key_PageDown ? 1
                                                                               : 0;
        if (direction != 0) {
            const QRect card = current.isValid() ? card_rect(current.row()) : viewport()->rect();
            emit line_left(direction, key == Qt::Key_PageUp || key == Qt::Key_PageDown,
                           viewport()->mapToGlobal(card.center()).x());
            event->accept();
            return;
        }
    }
    if (current.isValid() && event->modifiers() == Qt::NoModifier) {
        const qint64 id = m_model->row_at(current.row()).id();
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit play_requested(id);
            event->accept();
            return;
        case Qt::Key_Space:
            emit select_requested(id);
            event->accept();
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

QModelIndex CardListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int count = m_model->rowCount();
    if (count == 0) {
        return {};
    }
    const int current = currentIndex().isValid() ? currentIndex().row() : 0;
    // A page is the part of the page of cards in view, not the whole view: the view is as
    // tall as all its rows.
    const int page_rows = std::max(1, part_in_view().height() / std::max(1, m_cell_height));
    switch (action) {
    case MovePageDown:
        return m_model->index(std::min(count - 1, current + page_rows * m_columns));
    case MovePageUp:
        return m_model->index(std::max(0, current - page_rows * m_columns));
    case MoveHome:
        return m_model->index(0);
    case MoveEnd:
        return m_model->index(count - 1);
    default:
        return QListView::moveCursor(action, modifiers);
    }
}

void CardListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || !m_revealing) {
        return;
    }
    // A line scrolls along itself.
    if (m_single_line) {
        QListView::scrollTo(index, hint);
    }
    // The view is as tall as its rows: the scrolling area around it brings the card in.
    if (QScrollArea* area = page_area_of(this)) {
        // A line comes in with its owner's box (its heading) when that fits, then the card.
        if (m_single_line && parentWidget() && parentWidget() != area->widget()) {
            area->ensureWidgetVisible(parentWidget(), 0, 0);
        }
        const QRect rect = card_rect(index.row());
        const QPoint centre = viewport()->mapTo(area->widget(), rect.center());
        area->ensureVisible(centre.x(), centre.y(), rect.width() / 2 + 8, rect.height() / 2 + 8);
    }
}

void CardListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    if (m_hovered_row < 0) {
        update_live_card();
    } else if (m_live) {
        m_live->set_focused(hasFocus() && current.row() == m_live_row);
    }
}

void CardListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // A press says itself which card it is on.
    if (!currentIndex().isValid() && m_model->rowCount() > 0 && event->reason() != Qt::MouseFocusReason) {
        // The selected video's card, else the first.
        const QModelIndex selected =
            m_model->selected_id() ? m_model->index_of(*m_model->selected_id()) : QModelIndex();
        setCurrentIndex(selected.isValid() ? selected : m_model->index(0));
    }
    update_live_card();
}

void CardListView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    // Focus going to the real card's own buttons keeps it where it is.
    if (m_live && m_live->isAncestorOf(QApplication::focusWidget())) {
        return;
    }
    if (m_live) {
        m_live->set_focused(false);
    }
    // The view still has the focus while it is told it loses it.
    place_live_card(m_hovered_row);
}

QRect CardListView::part_in_view() const
{
    const QRect seen = viewport()->visibleRegion().boundingRect();
    if (m_single_line) {
        // A line out of view: none of its cards are seen.
        return seen;
    }
    return seen.isEmpty() ? QRect(0, 0, viewport()->width(), 1080) : seen;
}

QRect CardListView::part_to_compose() const
{
    if (!m_single_line) {
        const QRect seen = part_in_view();
        return seen.adjusted(0, -seen.height(), 0, seen.height());
    }
    // A line within half a screenful of the page's view: its cards in view across, and half a
    // view on each side. Half a screen is two or three turns of the wheel ahead of the view, and
    // keeps the idle home view of a full-HD window about 8 MB lighter than a whole screenful.
    const QScrollArea* area = page_area_of(this);
    if (!area || !testAttribute(Qt::WA_Resized) || !isVisible()) {
        return {};
    }
    const QWidget* page = area->viewport();
    const QRect page_view(viewport()->mapFrom(page, QPoint(0, 0)), page->size());
    const QRect near = page_view.adjusted(0, -page->height() / 2, 0, page->height() / 2);
    const QRect line = viewport()->rect();
    if (!near.intersects(line)) {
        return {};
    }
    return line.adjusted(-line.width() / 2, 0, line.width() / 2, 0);
}

void CardListView::view_moved()
{
    if (m_model->rowCount() > 0 && !m_ahead_timer->isActive()) {
        m_ahead_timer->start();
    }
}

bool CardListView::filling() const
{
    return m_ahead_timer->isActive();
}

void CardListView::compose_ahead()
{
    const QRect seen = part_in_view();
    const QRect ahead = part_to_compose();
    QList<int> rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QRect cell = visualRect(m_model->index(row));
        if (cell.intersects(ahead) && !cell.intersects(seen)) {
            rows << row;
        }
    }
    const auto distance = [&](int row) {
        const QRect cell = visualRect(m_model->index(row));
        const int across = std::max({0, seen.left() - cell.right(), cell.left() - seen.right()});
        const int down = std::max({0, seen.top() - cell.bottom(), cell.top() - seen.bottom()});
        return across + down;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return distance(a) < distance(b); });
    QElapsedTimer clock;
    clock.start();
    for (int row : std::as_const(rows)) {
        m_delegate->prepare(m_model->index(row), card_rect(row).size());
        if (clock.elapsed() >= kAheadBudgetMs && row != rows.last()) {
            m_ahead_timer->start();
            return;
        }
    }
}

QGridLayout* set_up_cards_view(QScrollArea& area)
{
    area.setWidgetResizable(true);
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("CardsRoot"));
    root->setStyleSheet(QStringLiteral("QWidget#CardsRoot { background:#0f0f10; }"));
    auto* grid = new QGridLayout(root);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(18);
    area.setWidget(root);
    area.viewport()->setStyleSheet(QStringLiteral("QWidget#qt_scrollarea_viewport { background:#0f0f10; }"));
    return grid;
}

} // namespace orvela
