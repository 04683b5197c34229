// SPDX-License-Identifier: GPL-3.0-or-later
#include "dashboard/title_key_memo.h"

#include "library/metadata_guess.h"

namespace orvela {

// Computes a title's key and word set through smart_title_key and smart_common_words on first
// request, then answers from two hashes indexed by the exact display title, each filled
// independently of the other.
QString TitleKeyMemo::key(const QString& display_title)
{
    auto it = m_keys.find(display_title);
    if (it == m_keys.end()) {
        it = m_keys.insert(display_title, smart_title_key(display_title));
    }
    return it.value();
}

QSet<QString> TitleKeyMemo::common_words(const QString& display_title)
{
    auto it = m_words.find(display_title);
    if (it == m_words.end()) {
        it = m_words.insert(display_title, smart_common_words(display_title));
    }
    return it.value();
}

} // namespace orvela
