#include "dashboard/title_key_memo.h"

#include "library/metadata_guess.h"

namespace orvela {

QString TitleKeyMemo::key(const QString& displayTitle)
{
    auto it = m_keys.find(displayTitle);
    if (it == m_keys.end()) {
        it = m_keys.insert(displayTitle, smart_title_key(displayTitle));
    }
    return it.value();
}

QSet<QString> TitleKeyMemo::commonWords(const QString& displayTitle)
{
    auto it = m_words.find(displayTitle);
    if (it == m_words.end()) {
        it = m_words.insert(displayTitle, smart_common_words(displayTitle));
    }
    return it.value();
}

} // namespace orvela
