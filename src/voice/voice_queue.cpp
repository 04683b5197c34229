// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice/voice_queue.h"

namespace orvela {

// Hands phrases and errors from one thread to another through a single deque guarded by a mutex.
// Both kinds share it, so take() returns them in the order they were put, each with its session
// number.
void VoiceQueue::put_phrase(const QString& text, quint64 session)
{
    const std::lock_guard lock(m_mutex);
    m_items.push_back(VoiceItem{VoiceItem::Kind::Phrase, text, session});
}

void VoiceQueue::put_error(const QString& text, quint64 session)
{
    const std::lock_guard lock(m_mutex);
    m_items.push_back(VoiceItem{VoiceItem::Kind::Error, text, session});
}

std::optional<VoiceItem> VoiceQueue::take()
{
    const std::lock_guard lock(m_mutex);
    // Does not wait for an item.
    if (m_items.empty()) {
        return std::nullopt;
    }
    VoiceItem item = std::move(m_items.front());
    m_items.pop_front();
    return item;
}

bool VoiceQueue::empty() const
{
    const std::lock_guard lock(m_mutex);
    return m_items.empty();
}

} // namespace orvela
