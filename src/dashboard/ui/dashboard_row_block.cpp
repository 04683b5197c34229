#include "dashboard/ui/dashboard_row_block.h"

#include "browser/ui/video_card.h"

#include <QHBoxLayout>
#include <QLabel>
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
    CardStrip(const QList<VideoCard*>& cards, QWidget* parent) : QScrollArea(parent), m_cards(cards)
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

    QList<VideoCard*> m_cards;
};

} // namespace

QString DashboardRowBlock::badge_text(int cards)
{
    return QStringLiteral("%1 sélection%2").arg(cards).arg(cards > 1 ? QStringLiteral("s") : QString());
}

DashboardRowBlock::DashboardRowBlock(const QString& title, const QString& subtitle,
                                     const QList<VideoCard*>& cards, QWidget* parent)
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
    badge = new QLabel(badge_text(int(cards.size())), this);
    badge->setStyleSheet(QStringLiteral("background:rgba(122,60,255,0.18); color:#dcc8ff; border-radius:9px; "
                                        "padding:5px 10px; font-size:8.5pt; font-weight:800;"));
    head->addWidget(badge, 0, Qt::AlignTop);
    layout->addLayout(head);

    auto* strip = new CardStrip(cards, this);
    strip->setWidgetResizable(true);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->viewport()->setStyleSheet(
        QStringLiteral("QWidget#qt_scrollarea_viewport { background:transparent; }"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("DashboardRowContent"));
    content->setStyleSheet(QStringLiteral("QWidget#DashboardRowContent { background:transparent; }"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    for (VideoCard* card : cards) {
        card->setMinimumWidth(260);
        card->setMaximumWidth(300);
        row->addWidget(card);
    }
    row->addStretch(1);
    strip->setWidget(content);
    layout->addWidget(strip);
}

} // namespace orvela
