#include "dashboard/ui/dashboard_row_block.h"

#include "browser/ui/video_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvela {

namespace {

// The sideways strip of a row: as tall as its tallest card at the narrowest width the row
// may give it, plus the scroll bar that appears under the cards when the row is wider than
// the window, so that the bar never covers a card's buttons. Asked when the row is laid
// out, after the style sheets have set the cards' fonts and paddings.
class CardStrip : public QScrollArea {
public:
    // cards is the row's own list, which grows as cards are added.
    CardStrip(const QList<QPointer<VideoCard>>& cards, QWidget* parent) : QScrollArea(parent), m_cards(cards)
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
        int cards_height = 0;
        for (VideoCard* card : m_cards) {
            if (!card) {
                continue; // a card shown again elsewhere and gone since
            }
            card->ensurePolished();
            const int narrowest = qMax(card->minimumWidth(), card->minimumSizeHint().width());
            const int wrapped = card->hasHeightForWidth() ? card->heightForWidth(narrowest) : -1;
            cards_height = qMax(cards_height, qMax(wrapped, card->sizeHint().height()));
        }
        const QScrollBar* bar = horizontalScrollBar();
        bar->ensurePolished();
        return cards_height + qMax(bar->sizeHint().height(), bar->minimumSizeHint().height()) +
               2 * frameWidth();
    }

    const QList<QPointer<VideoCard>>& m_cards;
};

} // namespace

QString DashboardRowBlock::badge_text(int cards)
{
    return QStringLiteral("%1 sélection%2").arg(cards).arg(cards > 1 ? QStringLiteral("s") : QString());
}

DashboardRowBlock::DashboardRowBlock(const QString& title, const QString& subtitle, int card_count,
                                     QWidget* parent)
    : QFrame(parent)
{
    // The frame rule is scoped by name: a bare QFrame rule would reach the cards inside
    // (they are frames too) and override their own look.
    setObjectName(QStringLiteral("DashboardRow"));
    setStyleSheet(
        QStringLiteral("QFrame#DashboardRow { background: rgba(255,255,255,0.018); border: 1px solid "
                       "rgba(122,60,255,0.10); border-radius: 18px; } QLabel { border: none; "
                       "background: transparent; } QScrollArea { border: none; background: transparent; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->setSpacing(10);

    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    title_label = new QLabel(title, this);
    title_label->setStyleSheet(QStringLiteral("font-size:15pt; font-weight:950; color:#ffffff;"));
    texts->addWidget(title_label);
    if (!subtitle.isEmpty()) {
        subtitle_label = new QLabel(subtitle, this);
        subtitle_label->setWordWrap(true);
        subtitle_label->setStyleSheet(QStringLiteral("font-size:9pt; color:#b9a8e8; font-weight:650;"));
        texts->addWidget(subtitle_label);
    }
    head->addLayout(texts, 1);
    badge = new QLabel(badge_text(card_count), this);
    badge->setStyleSheet(QStringLiteral("background:rgba(122,60,255,0.18); color:#dcc8ff; border-radius:9px; "
                                        "padding:5px 10px; font-size:8.5pt; font-weight:800;"));
    head->addWidget(badge, 0, Qt::AlignTop);
    layout->addLayout(head);

    auto* strip = new CardStrip(m_cards, this);
    m_strip = strip;
    strip->setWidgetResizable(true);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->viewport()->setStyleSheet(
        QStringLiteral("QWidget#qt_scrollarea_viewport { background:transparent; }"));
    // The strip's widget is in place before any card comes: a widget moved under another
    // parent is styled again, with everything in it.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("DashboardRowContent"));
    m_content->setStyleSheet(QStringLiteral("QWidget#DashboardRowContent { background:transparent; }"));
    m_strip_layout = new QHBoxLayout(m_content);
    m_strip_layout->setContentsMargins(0, 0, 0, 0);
    m_strip_layout->setSpacing(14);
    m_strip_layout->addStretch(1);
    strip->setWidget(m_content);
    layout->addWidget(strip);
}

void DashboardRowBlock::add_card(VideoCard* card)
{
    card->setMinimumWidth(260);
    card->setMaximumWidth(300);
    // Before the closing stretch.
    m_strip_layout->insertWidget(m_strip_layout->count() - 1, card);
    m_cards.append(card);
    m_strip->updateGeometry();
}

} // namespace orvela
