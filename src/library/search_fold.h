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

// Registers folded_like(pattern, text) on the connection: true when the folded text matches
// the pattern with LIKE's "%" and "_"; the pattern must already be folded. Null text gives
// null, as LIKE does.
void register_search_functions(sqlite3* db);

} // namespace orvela
