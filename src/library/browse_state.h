// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela {

// What the browser shows: the side-bar section, the letter, the search text and the
// page size. The main window owns one and passes it to the queries.
struct BrowseState {
    QString active_filter = QStringLiteral("smart");
    QString active_letter;
    QString search_text;
    bool protected_unlocked = false;
    int display_limit = 240;

    bool operator==(const BrowseState&) const = default;
};

} // namespace orvela
