// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <deque>
#include <mutex>
#include <optional>

namespace orvela {

// One item handed from the listener to the main thread: a recognised phrase, or the text of
// the listener's failure. session names the switch-on that produced it.
struct VoiceItem {
    enum class Kind { Phrase, Error };
    Kind kind = Kind::Phrase;
    QString text;
    quint64 session = 0;
};

// First in, first out; any number of threads put, one thread takes.
class VoiceQueue {
public:
    void put_phrase(const QString& text, quint64 session = 0);
    void put_error(const QString& text, quint64 session = 0);
    std::optional<VoiceItem> take();
    bool empty() const;

private:
    mutable std::mutex m_mutex;
    std::deque<VoiceItem> m_items;
};

} // namespace orvela
