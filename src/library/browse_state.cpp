// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/browse_state.h"

#include <array>
#include <utility>

namespace orvela {

namespace {

// Translates side-bar sections to and from their text through one table that both functions scan
// in order, so the two directions cannot disagree. A new enumerator needs a pair here and a larger
// array size.
constexpr std::array<std::pair<SectionKey, const char*>, 16> kSectionTexts{{
    {SectionKey::Smart, "smart"},
    {SectionKey::All, "all"},
    {SectionKey::Continue, "continue"},
    {SectionKey::Unwatched, "unwatched"},
    {SectionKey::Favorites, "favorites"},
    {SectionKey::Shorts, "shorts"},
    {SectionKey::Folders, "folders"},
    {SectionKey::Recent, "recent"},
    {SectionKey::NextEpisode, "next_episode"},
    {SectionKey::Sagas, "sagas"},
    {SectionKey::Featured, "featured"},
    {SectionKey::Similar, "similar"},
    {SectionKey::Films, "films"},
    {SectionKey::Series, "series"},
    {SectionKey::Missing, "missing"},
    {SectionKey::Protected, "protected"},
}};

} // namespace

QString section_key_text(SectionKey key)
{
    for (const auto& [section, text] : kSectionTexts) {
        if (section == key) {
            return QString::fromLatin1(text);
        }
    }
    // Reached only by a key without a pair in the table; the null text then maps back to no
    // section.
    return QString();
}

std::optional<SectionKey> section_key_from_text(QStringView text)
{
    for (const auto& [section, name] : kSectionTexts) {
        // The match is exact and case-sensitive: "next_episode" gives NextEpisode, "Next_Episode"
        // gives nothing.
        if (text == QLatin1String(name)) {
            return section;
        }
    }
    return std::nullopt;
}

} // namespace orvela
