// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvela {

// The sections of the side bar, in its order.
enum class SectionKey {
    Smart,
    All,
    Continue,
    Unwatched,
    Favorites,
    Shorts,
    Folders,
    Recent,
    NextEpisode,
    Sagas,
    Featured,
    Similar,
    Films,
    Series,
    Missing,
    Protected,
};

// A section's text where one is written or read: "smart", "all", "next_episode"... (the side
// bar's buttons, the voice commands, the logs). Never throws.
QString section_key_text(SectionKey key);
// The section of such a text, or nothing for a text that names none. Never throws.
std::optional<SectionKey> section_key_from_text(QStringView text);

// What the browser shows: the side-bar section, the letter, the search text and the
// page size. The main window owns one and passes it to the queries.
struct BrowseState {
    SectionKey active_filter = SectionKey::Smart;
    QString active_letter;
    QString search_text;
    bool protected_unlocked = false;
    int display_limit = 240;

    bool operator==(const BrowseState&) const = default;
};

} // namespace orvela
