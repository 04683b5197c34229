// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/ui/dashboard_row_block.h"

#include <algorithm>
#include <cstdlib>

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "library/ui/card_delegate.h"
#include "library/ui/video_card.h"
#include "library/video_presentation.h"

namespace orvela {

namespace {

// The sideways strip of a row: as tall as its cards plus the scroll bar that appears under
// them when the row is wider than the window, so that the bar never covers a card's buttons.
class CardStrip : public QScrollArea {
public:
    CardStrip(int cards_height, QWidget* parent) : QScrollArea(parent), m_cards_height(cards_height)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), strip_height()}; }
    QSize minimumSizeHint() const override
    {
        return {QScrollArea::minimumSizeHint().width(), strip_height()};
    }

private:
    int strip_height() const
    {
        const QScrollBar* bar = horizontalScrollBar();
        bar->ensurePolished();
        return m_cards_height + qMax(bar->sizeHint().height(), bar->minimumSizeHint().height()) +
               2 * frameWidth();
    }

    int m_cards_height;
};

} // namespace

QString DashboardRowBlock::badge_text(int cards)
{
    return QStringLiteral("%1 sélection%2").arg(cards).arg(cards > 1 ? QStringLiteral("s") : QString());
}

DashboardRowBlock::DashboardRowBlock(const QString& title, const QString& subtitle,
                                     const QList<VideoRow>& rows, CardMaker maker, QWidget* parent,
                                     bool make_now)
    : QFrame(parent), m_rows(rows), m_maker(std::move(maker)), m_make_now(make_now)
{
    // Its look, and that of its labels and strip, comes from the application's sheet by the
    // object names: a sheet of its own would make every row and card under it styled apart.
    setObjectName(QStringLiteral("DashboardRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->setSpacing(10);

    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    title_label = new QLabel(title, this);
    title_label->setObjectName(QStringLiteral("DashboardRowTitle"));
    texts->addWidget(title_label);
    if (!subtitle.isEmpty()) {
        subtitle_label = new QLabel(subtitle, this);
        subtitle_label->setWordWrap(true);
        subtitle_label->setObjectName(QStringLiteral("DashboardRowSubtitle"));
        texts->addWidget(subtitle_label);
    }
    head->addLayout(texts, 1);
    badge = new QLabel(badge_text(int(m_rows.size())), this);
    badge->setObjectName(QStringLiteral("DashboardRowBadge"));
    head->addWidget(badge, 0, Qt::AlignTop);
    layout->addLayout(head);

    // Every card of the row has the height of the tallest kind among its videos.
    const bool any_short = std::any_of(m_rows.cbegin(), m_rows.cend(), is_short_video);
    m_card_height = CardDelegate::card_height(any_short);
    m_card_width = std::clamp(CardDelegate::card_width_hint(), CARD_MIN_WIDTH, CARD_MAX_WIDTH);

    auto* strip = new CardStrip(m_card_height, this);
    m_strip = strip;
    strip->setObjectName(QStringLiteral("DashboardRowStrip"));
    strip->setWidgetResizable(false);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip's widget is in place before any card comes: a widget moved under another
    // parent is styled again, with everything in it.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("DashboardRowContent"));
    const int count = int(m_rows.size());
    m_content->setFixedSize(std::max(0, count * m_card_width + (count - 1) * CARD_SPACING), m_card_height);
    strip->setWidget(m_content);
    strip->viewport()->installEventFilter(this);
    connect(strip->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &DashboardRowBlock::make_cards_in_view);
    layout->addWidget(strip);

    // The scrolling page the row sits on: a row that comes near its view makes its cards.
    for (QWidget* above = parent; above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above)) {
            m_page_area = area;
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                    &DashboardRowBlock::make_cards_in_view);
            break;
        }
    }

    m_cards.resize(count);
    make_cards_in_view();
}

bool DashboardRowBlock::near_the_view() const
{
    if (!testAttribute(Qt::WA_Resized) || !m_page_area) {
        return m_make_now;
    }
    const QWidget* view = m_page_area->viewport();
    const QRect here(mapTo(view, QPoint(0, 0)), size());
    return here.intersects(view->rect().adjusted(0, -view->height(), 0, view->height()));
}

void DashboardRowBlock::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    make_cards_in_view();
}

QScrollArea* DashboardRowBlock::strip() const
{
    return m_strip;
}

QRect DashboardRowBlock::card_rect(int index) const
{
    return {index * (m_card_width + CARD_SPACING), 0, m_card_width, m_card_height};
}

VideoCard* DashboardRowBlock::card_at(int index) const
{
    return m_cards.value(index);
}

QList<VideoCard*> DashboardRowBlock::cards() const
{
    QList<VideoCard*> made;
    for (const QPointer<VideoCard>& card : m_cards) {
        if (card) {
            made << card.data();
        }
    }
    return made;
}

void DashboardRowBlock::make_cards_in_view()
{
    make_cards(false);
}

void DashboardRowBlock::make_cards(bool ahead)
{
    if (!near_the_view()) {
        return;
    }
    // Before the strip is laid out, the window's width stands for the view's.
    const QWidget* viewport = m_strip->viewport();
    const int view_width = viewport->testAttribute(Qt::WA_Resized) && viewport->width() > 0
                               ? viewport->width()
                               : std::max(window()->width(), 1);
    // The cards in view at once; those half a screenful on each side on the next turn of the
    // event loop, so that a row coming into view costs its visible cards only.
    const int margin = ahead ? view_width / 2 : 0;
    const int left = m_strip->horizontalScrollBar()->value() - margin;
    const int right = m_strip->horizontalScrollBar()->value() + view_width + margin;
    bool missing_ahead = false;
    for (int i = 0; i < m_cards.size(); ++i) {
        if (m_cards[i]) {
            continue;
        }
        const QRect rect = card_rect(i);
        if (rect.right() < left - view_width / 2 || rect.left() > right + view_width / 2) {
            continue;
        }
        if (rect.right() < left || rect.left() > right) {
            missing_ahead = true;
            continue;
        }
        VideoCard* card = m_maker(m_rows.at(i), m_content);
        card->setMinimumWidth(CARD_MIN_WIDTH);
        card->setMaximumWidth(CARD_MAX_WIDTH);
        card->setGeometry(rect);
        if (m_content->isVisible()) {
            card->show();
        }
        m_cards[i] = card;
    }
    // Once: the pass ahead makes what this one left for it, and leaves the farther cards to
    // the scroll that brings them near (posting itself again would spin the event loop).
    if (missing_ahead && !ahead && !m_ahead_posted) {
        m_ahead_posted = true;
        QTimer::singleShot(0, this, [this] {
            m_ahead_posted = false;
            make_cards(true);
        });
    }
}

bool DashboardRowBlock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_strip->viewport() && event->type() == QEvent::Resize) {
        make_cards_in_view();
    }
    if (watched == m_strip->viewport() && event->type() == QEvent::Wheel) {
        // The wheel moves the page, never the row under the pointer; a sideways wheel, or the
        // wheel with Shift held, moves the row.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        const bool shift = wheel->modifiers().testFlag(Qt::ShiftModifier);
        if (std::abs(delta.x()) >= std::abs(delta.y()) && !shift) {
            return QFrame::eventFilter(watched, event);
        }
        if (shift) {
            QWheelEvent sideways(wheel->position(), wheel->globalPosition(), QPoint(), QPoint(0, delta.y()),
                                 wheel->buttons(), Qt::NoModifier, wheel->phase(), wheel->inverted());
            QCoreApplication::sendEvent(m_strip->horizontalScrollBar(), &sideways);
        } else if (m_page_area) {
            QCoreApplication::sendEvent(m_page_area->verticalScrollBar(), wheel);
        }
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace orvela
