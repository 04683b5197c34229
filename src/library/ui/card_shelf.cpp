// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/ui/card_shelf.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QTimer>

#include "library/ui/card_context.h"
#include "library/ui/video_card.h"

namespace orvela {

// Hands out video cards and reuses the ones a view has just let go, so that rebuilding a view with
// the same videos creates few new widgets. keep_spare() parks a card under its video id and posts
// one drop_spares(); make_card() looks among the parked cards before it builds a new one. What
// nobody took back is deleted by drop_spares(), which puts itself off while a view is still being
// built.
CardShelf::CardShelf(CardContext& context, QObject* parent) : QObject(parent), m_context(context)
{
}

bool CardShelf::keep_spare(VideoCard* card)
{
    if (!card->reusable()) {
        return false;
    }
    m_spares.insert(card->video_id(), card);
    if (!m_drop_spares_posted) {
        m_drop_spares_posted = true;
        QMetaObject::invokeMethod(this, &CardShelf::drop_spares, Qt::QueuedConnection);
    }
    return true;
}

VideoCard* CardShelf::take_spare(const VideoRow& row)
{
    // Several cards can wait under one id, so every entry with this key is tried; a card destroyed
    // meanwhile reads as null and is passed over.
    for (auto it = m_spares.find(row.id()); it != m_spares.end() && it.key() == row.id(); ++it) {
        VideoCard* card = it.value();
        if (card && card->shows_unchanged(row, m_context)) {
            m_spares.erase(it);
            return card;
        }
    }
    return nullptr;
}

void CardShelf::drop_spares()
{
    m_drop_spares_posted = false;
    if (m_spares.isEmpty()) {
        return;
    }
    // A view making its cards over several turns may still ask for them.
    if (m_building && m_building()) {
        // Set again so that a keep_spare() before the next try doesn't post a second drop.
        m_drop_spares_posted = true;
        QTimer::singleShot(0, this, &CardShelf::drop_spares);
        return;
    }
    for (const QPointer<VideoCard>& card : std::as_const(m_spares)) {
        if (card) {
            card->deleteLater();
        }
    }
    m_spares.clear();
}

VideoCard* CardShelf::make_card(const VideoRow& row, QWidget* parent)
{
    // A spare keeps the connections from when it was made; connecting it again would send each
    // request twice.
    if (VideoCard* card = take_spare(row)) {
        if (card->parentWidget() != parent) {
            card->setParent(parent);
        }
        card->setMinimumWidth(VideoCard::MIN_WIDTH);
        card->setMaximumWidth(VideoCard::MAX_WIDTH);
        // setParent() hides a widget, so a card moved to another parent must be shown explicitly.
        card->show();
        return card;
    }
    auto* card = new VideoCard(row, m_context, parent);
    connect(card, &VideoCard::select_requested, this, &CardShelf::select_requested);
    connect(card, &VideoCard::play_requested, this, &CardShelf::play_requested);
    connect(card, &VideoCard::external_requested, this, &CardShelf::external_requested);
    connect(card, &VideoCard::shorts_requested, this, &CardShelf::shorts_requested);
    connect(card, &VideoCard::favorite_requested, this, &CardShelf::favorite_requested);
    connect(card, &VideoCard::watched_requested, this, &CardShelf::watched_requested);
    connect(card, &VideoCard::protect_requested, this, &CardShelf::protect_requested);
    return card;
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
    // The scroll area takes ownership of root, which must already have its layout at this point.
    area.setWidget(root);
    area.viewport()->setStyleSheet(QStringLiteral("QWidget#qt_scrollarea_viewport { background:#0f0f10; }"));
    return grid;
}

} // namespace orvela
