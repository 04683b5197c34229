// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace orvela {

// The form in which the search compares texts: compatibility decomposition, combining marks
// dropped, case folded. "Amélie", "AMELIE" and "ａｍｅｌｉｅ" all give "amelie".
QString search_fold(const QString& text);

// Folds UTF-8 text a code point at a time, remembering each code point's fold, so that
// the common case (ASCII, a handful of accented letters) costs a table look-up.
class SearchFolder {
public:
    SearchFolder();

    // Appends the fold of the UTF-8 text to out (cleared first).
    void fold_utf8(const char* text, int size, std::string& out);

private:
    const std::string& fold_code_point(char32_t code_point);

    std::vector<std::string> m_small; // code points below 0x800, filled as they are met
    std::vector<bool> m_small_known;
    std::unordered_map<char32_t, std::string> m_large;
};

// Put between the folded columns of a stored search text, so that a plain piece of a search
// (no "%" or "_", no separator) found in it lies inside one column.
inline constexpr char SEARCH_TEXT_SEPARATOR = '\x1f';

// Registers on the connection:
// - folded_like(pattern, text): true when the folded text matches the pattern with LIKE's "%"
//   and "_"; the pattern must already be folded. Null text gives null, as LIKE does.
// - folded_search_text(column, ...): the folds of its arguments joined by
//   SEARCH_TEXT_SEPARATOR, a null one as empty, each read up to its first NUL as LIKE reads it.
// - display_title_key(title, path): smart_title_key of the video's display title, the text
//   its rows are grouped by in the sagas, the next episodes and the similar list.
// - title_letter(title): the letter bar's letter of the title, "A" to "Z" after accents and
//   case are folded, else "#".
// - page_order_key(media_type, title, id): the row's number in video_page_search, which
//   follows the default page order (media type, then title without ASCII case) in steps
//   (PAGE_ORDER_STEP_BITS below it hold the id); null for an id beyond 32 bits.
void register_search_functions(sqlite3* db);

// The low bits of a page_order_key: the row's id.
inline constexpr int PAGE_ORDER_STEP_BITS = 32;

} // namespace orvela
