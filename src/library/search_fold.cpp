// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/search_fold.h"

#include <QList>
#include <QVariant>

#include <cstring>

#include "library/metadata_guess.h"
#include "library/video_display_title.h"

#include <sqlite3.h>

namespace orvela {

namespace {

bool is_mark(char32_t code_point)
{
    switch (QChar::category(code_point)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

QString decompose_without_marks(const QString& text)
{
    QString out;
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    for (const char32_t code_point : decomposed.toUcs4()) {
        if (!is_mark(code_point)) {
            out.append(QString::fromUcs4(&code_point, 1));
        }
    }
    return out;
}

// One code point's fold. QString::toCaseFolded folds one letter to one letter; going through
// the upper case first gives the full folding ("ß" to "SS" to "ss"). Folding can give back a
// letter that decomposes again, so the marks are dropped once more after it.
QString fold_one(char32_t code_point)
{
    const QString once = decompose_without_marks(QString::fromUcs4(&code_point, 1)).toUpper().toCaseFolded();
    return decompose_without_marks(once);
}

// Reads one code point of UTF-8 at text[i] and moves i past it. A malformed byte comes back
// as itself with valid false, so that it is copied and compared unchanged.
char32_t next_code_point(const unsigned char* text, int size, int& i, bool& valid)
{
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    const unsigned char lead = text[i];
    int extra = 0;
    char32_t code_point = 0;
    if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        code_point = lead & 0x07;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        code_point = lead & 0x0F;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        code_point = lead & 0x1F;
    }
    valid = extra > 0 && i + extra < size;
    for (int k = 1; valid && k <= extra; ++k) {
        valid = (text[i + k] & 0xC0) == 0x80;
        code_point = (code_point << 6) | (text[i + k] & 0x3F);
    }
    valid = valid && code_point >= kSmallest[extra] && code_point <= 0x10FFFF &&
            !(code_point >= 0xD800 && code_point <= 0xDFFF);
    if (!valid) {
        ++i;
        return lead;
    }
    i += extra + 1;
    return code_point;
}

void folded_like(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[1]) == SQLITE_NULL || sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The same guard as LIKE's: a pattern past the connection's limit is an error, not a search.
    if (sqlite3_value_bytes(args[0]) >
        sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
    const int size = sqlite3_value_bytes(args[1]);
    if (!pattern || !text) {
        sqlite3_result_error_nomem(context);
        return;
    }

    // ASCII text folds to its own lower case, which sqlite3_strlike already ignores.
    bool ascii = true;
    for (int i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        sqlite3_result_int(context, sqlite3_strlike(pattern, text, 0) == 0);
        return;
    }

    auto* folder = static_cast<SearchFolder*>(sqlite3_user_data(context));
    thread_local std::string folded;
    folder->fold_utf8(text, size, folded);
    sqlite3_result_int(context, sqlite3_strlike(pattern, folded.c_str(), 0) == 0);
}

// The stored search text of a row: what folded_like sees of each column, in one text.
void folded_search_text(sqlite3_context* context, int count, sqlite3_value** args)
{
    auto* folder = static_cast<SearchFolder*>(sqlite3_user_data(context));
    thread_local std::string folded;
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            out.push_back(SEARCH_TEXT_SEPARATOR);
        }
        if (sqlite3_value_type(args[i]) == SQLITE_NULL) {
            continue;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[i]));
        if (!text) {
            sqlite3_result_error_nomem(context);
            return;
        }
        // LIKE stops at a NUL: what follows one is never matched.
        const int size = int(strnlen(text, size_t(sqlite3_value_bytes(args[i]))));
        folder->fold_utf8(text, size, folded);
        out += folded;
    }
    sqlite3_result_text(context, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

// A value as a row reads it and a list turns it into text: null as the null string.
QString text_of(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(value)).toString();
    case SQLITE_BLOB:
        return QString::fromUtf8(static_cast<const char*>(sqlite3_value_blob(value)),
                                 sqlite3_value_bytes(value));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                 sqlite3_value_bytes(value));
    }
}

void display_title_key(sqlite3_context* context, int, sqlite3_value** args)
{
    const QByteArray key = smart_title_key(video_display_title(text_of(args[0]), text_of(args[1]))).toUtf8();
    sqlite3_result_text(context, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

// The letter bar's letter of a title: its first letter once accents and case are folded
// ("Ça" under C, "école" under E), "#" for anything else and for no title.
void title_letter(sqlite3_context* context, int, sqlite3_value** args)
{
    const QString title = text_of(args[0]).trimmed();
    QString letter = QStringLiteral("#");
    if (!title.isEmpty()) {
        const int width = title.at(0).isHighSurrogate() && title.size() > 1 ? 2 : 1;
        const QString folded = search_fold(title.left(width));
        if (!folded.isEmpty() && folded.at(0) >= QLatin1Char('a') && folded.at(0) <= QLatin1Char('z')) {
            letter = folded.left(1).toUpper();
        }
    }
    const QByteArray utf8 = letter.toUtf8();
    sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Where a row falls in the default page order (media_type, then title without ASCII case):
// the media type's place around "Film" and "Série", then the first three bytes of the title
// with ASCII letters lowered, as the NOCASE comparison reads them. A row before another in
// that order never has a larger key; rows with one key are ordered by the statement that
// reads them. The key, shifted up 32 bits, with the row's id below it, numbers the row in
// video_page_search; null for an id that does not fit in 32 bits.
void page_order_key(sqlite3_context* context, int, sqlite3_value** args)
{
    const sqlite3_int64 id = sqlite3_value_int64(args[2]);
    if (sqlite3_value_type(args[2]) != SQLITE_INTEGER || id < 0 || id > 0xFFFFFFFFLL) {
        sqlite3_result_null(context);
        return;
    }
    // NULL, then numbers, then texts, then blobs, as SQLite orders values.
    const auto text_of_value = [](sqlite3_value* value, std::string& out) {
        const int type = sqlite3_value_type(value);
        if (type == SQLITE_NULL) {
            return 0;
        }
        if (type == SQLITE_BLOB) {
            return 3;
        }
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            return 1;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        out.assign(text ? text : "", text ? size_t(sqlite3_value_bytes(value)) : 0);
        return 2;
    };
    std::string media_type;
    sqlite3_int64 type_class = 0;
    switch (text_of_value(args[0], media_type)) {
    case 0:
        type_class = 0;
        break;
    case 1:
        type_class = 1;
        break;
    case 3:
        type_class = 7;
        break;
    default: {
        static const std::string film = "Film";
        static const std::string series = "S\xc3\xa9rie";
        const int to_film = media_type.compare(film);
        const int to_series = media_type.compare(series);
        type_class = to_film < 0 ? 2 : to_film == 0 ? 3 : to_series < 0 ? 4 : to_series == 0 ? 5 : 6;
        break;
    }
    }
    std::string title;
    sqlite3_int64 title_part = 0;
    switch (text_of_value(args[1], title)) {
    case 0:
        title_part = 0;
        break;
    case 1:
        title_part = 1;
        break;
    case 3:
        title_part = (sqlite3_int64(1) << 24) + 2;
        break;
    default: {
        sqlite3_int64 bytes = 0;
        for (size_t i = 0; i < 3; ++i) {
            unsigned char byte = i < title.size() ? static_cast<unsigned char>(title[i]) : 0;
            if (byte >= 'A' && byte <= 'Z') {
                byte = static_cast<unsigned char>(byte - 'A' + 'a');
            }
            bytes = (bytes << 8) | byte;
        }
        title_part = 2 + bytes;
        break;
    }
    }
    // Only the types "Film" and "Série" are told apart by title; any other type's rows share
    // one key.
    if (type_class != 3 && type_class != 5) {
        title_part = 0;
    }
    const sqlite3_int64 key = (type_class << 25) | title_part;
    sqlite3_result_int64(context, (key << 32) | id);
}

} // namespace

QString search_fold(const QString& text)
{
    thread_local SearchFolder folder;
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    folder.fold_utf8(utf8.constData(), int(utf8.size()), out);
    return QString::fromStdString(out);
}

SearchFolder::SearchFolder() : m_small(0x800), m_small_known(0x800, false)
{
}

const std::string& SearchFolder::fold_code_point(char32_t code_point)
{
    if (code_point < 0x800) {
        if (!m_small_known[code_point]) {
            m_small[code_point] = fold_one(code_point).toStdString();
            m_small_known[code_point] = true;
        }
        return m_small[code_point];
    }
    const auto found = m_large.find(code_point);
    if (found != m_large.end()) {
        return found->second;
    }
    return m_large.emplace(code_point, fold_one(code_point).toStdString()).first->second;
}

void SearchFolder::fold_utf8(const char* text, int size, std::string& out)
{
    out.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(char(lead >= 'A' && lead <= 'Z' ? lead + ('a' - 'A') : lead));
            ++i;
            continue;
        }
        bool valid = false;
        const char32_t code_point = next_code_point(bytes, size, i, valid);
        if (valid) {
            out += fold_code_point(code_point);
        } else {
            out.push_back(char(code_point));
        }
    }
}

void register_search_functions(sqlite3* db)
{
    sqlite3_create_function_v2(db, "folded_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               new SearchFolder, folded_like, nullptr, nullptr,
                               [](void* folder) { delete static_cast<SearchFolder*>(folder); });
    sqlite3_create_function_v2(db, "folded_search_text", -1,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, new SearchFolder,
                               folded_search_text, nullptr, nullptr,
                               [](void* folder) { delete static_cast<SearchFolder*>(folder); });
    sqlite3_create_function_v2(db, "display_title_key", 2,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               display_title_key, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "title_letter", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, title_letter, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "page_order_key", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, page_order_key, nullptr, nullptr, nullptr);
}

} // namespace orvela
