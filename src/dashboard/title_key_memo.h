// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace orvela {

// Remembers smart_title_key and smart_common_words of the titles already seen. Both are pure
// and cost a handful of regular expressions each, while the episodes of one series share
// their title, so one gathering of lists computes each distinct title once. Lives for one
// gathering only: nothing is kept between rebuilds.
class TitleKeyMemo {
public:
    // Values, not references: a QHash may move its entries when it grows.
    QString key(const QString& display_title);
    QSet<QString> common_words(const QString& display_title);

private:
    QHash<QString, QString> m_keys;
    QHash<QString, QSet<QString>> m_words;
};

} // namespace orvela
