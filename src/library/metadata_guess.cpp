#include "library/metadata_guess.h"

#include <optional>
#include <utility>

#include <QChar>
#include <QDir>
#include <QRegularExpression>
#include <QList>
#include <QStringList>

#include "library/release_vocabulary.h"

namespace orvela {

namespace {

// Every pattern below runs with Unicode properties: \b, \w and \d then treat letters of any
// alphabet (accented ones included) and every script's decimal digits as word characters, so
// "Été1999" holds no year and "éMulti" keeps its "Multi".
constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto kUnicodeNoCase =
    QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;

const QRegularExpression& white_space_re()
{
    static const QRegularExpression re(QStringLiteral("\\s+"), kUnicode);
    return re;
}

const QRegularExpression& year_re()
{
    static const QRegularExpression re(QStringLiteral("\\b(19\\d{2}|20\\d{2})\\b"), kUnicode);
    return re;
}

// The saga key works on lower-cased text, so its patterns need no case folding.
// A bracket pair left holding only separators once the year or the episode went: "Amélie ( )".
const QRegularExpression& empty_brackets_re()
{
    static const QRegularExpression re(QStringLiteral("\\([\\s._-]*\\)|\\[[\\s._-]*\\]|\\{[\\s._-]*\\}"),
                                       kUnicode);
    return re;
}

// "Doctor Who - - Title" once the episode token between the two dashes went.
const QRegularExpression& dash_run_re()
{
    static const QRegularExpression re(QStringLiteral("-(?:\\s*-)+"), kUnicode);
    return re;
}

const QRegularExpression& key_episode_re()
{
    static const QRegularExpression re(QStringLiteral("\\b(?:s\\d{1,2}e\\d{1,2}|\\d{1,2}x\\d{1,2})\\b"),
                                       kUnicode);
    return re;
}

const QRegularExpression& key_roman_re()
{
    static const QRegularExpression re(QStringLiteral("\\b(?:i|ii|iii|iv|v|vi|vii|viii|ix|x)\\b"), kUnicode);
    return re;
}

const QRegularExpression& key_number_re()
{
    static const QRegularExpression re(QStringLiteral("\\b\\d+\\b"), kUnicode);
    return re;
}

const QRegularExpression& key_separator_re()
{
    static const QRegularExpression re(QStringLiteral("[^a-z0-9àâäéèêëîïôöùûüç]+"), kUnicode);
    return re;
}

// A path split the way the library reads it: separators of the platform, repeated separators
// and "." components ignored, a trailing separator dropped.
QStringList path_components(const QString& path)
{
    QStringList parts = QDir::fromNativeSeparators(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return parts;
}

QString file_name(const QString& path)
{
    const QStringList parts = path_components(path);
    return parts.isEmpty() ? QString() : parts.constLast();
}

// Only the last suffix goes: Movie.Part.1.avi keeps "Movie.Part.1". A name that merely starts
// with a dot (".mkv") has no suffix, so the stem is never empty for a real file name.
QString file_stem(const QString& path)
{
    const QString name = file_name(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString parent_folder_name(const QString& path)
{
    const QStringList parts = path_components(path);
    if (parts.size() < 2) {
        return {};
    }
    const QString parent = parts.at(parts.size() - 2);
#ifdef Q_OS_WIN
    // A file at the root of a drive has no folder name.
    if (parts.size() == 2 && parent.size() == 2 && parent.at(1) == QLatin1Char(':')) {
        return {};
    }
#endif
    return parent;
}

// Digits of any script count, so their value is read one character at a time
// (QString::toInt knows only 0 to 9).
int decimal_value(const QString& digits)
{
    int value = 0;
    for (const QChar c : digits) {
        value = value * 10 + qMax(0, c.digitValue());
    }
    return value;
}

QString trim_title_ends(const QString& text)
{
    const auto is_trimmed = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
               c == QLatin1Char('_');
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_trimmed(text.at(begin))) {
        ++begin;
    }
    while (end > begin && is_trimmed(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

// Upper-cases the first character (a whole code point, even outside the BMP) and leaves the rest.
QString capitalize_first(const QString& text)
{
    if (text.isEmpty()) {
        return text;
    }
    const qsizetype first =
        (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate()) ? 2 : 1;
    return text.left(first).toUpper() + text.mid(first);
}

// Splits lower-cased text into words made of a to z, 0 to 9 and the accented letters of French.
QStringList key_words(const QString& lowered)
{
    QString text = lowered;
    text.replace(key_separator_re(), QStringLiteral(" "));
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// ---- Reading a release name ----------------------------------------------------------------

enum class TokenKind {
    Word,
    Dash,         // a "-" standing alone between words
    BracketNoise, // "[1080p]", "(BD 1080p FLAC)", "[A1B2C3D4]": release information in brackets
    BracketYear,  // "(2010)", "[1979]"
    BracketText,  // "(2)", "(US)": a bracket that belongs to the words around it
};

struct Token {
    QString text;
    TokenKind kind = TokenKind::Word;
};

enum class MarkKind { Noise, Year, Date, Episode, Season, Country };

// A structural mark: where the title stops.
struct Mark {
    MarkKind kind = MarkKind::Noise;
    qsizetype at = 0;  // first token
    qsizetype end = 0; // one past the last token
    int season = -1;
    int episode = -1;
    bool cross_form = false; // 3x07, which wins over S03E07 when a name holds both
    QString year;
    QString date;           // yyyy-MM-dd
    bool show_date = false; // 2015.07.22, the form of shows named by their date
};

Mark simple_mark(MarkKind kind, qsizetype at)
{
    Mark mark;
    mark.kind = kind;
    mark.at = at;
    mark.end = at + 1;
    return mark;
}

struct NameReading {
    QList<Token> tokens;
    QList<Mark> marks; // in the order of the name
};

const QRegularExpression& se_token_re()
{
    // S01E02, s1e2, S01E01E02, S01E01-E03, S01E01+02.
    static const QRegularExpression re(QStringLiteral("^S(\\d{1,2})E(\\d{1,2})(?:(?:[-+]?E|[-+])\\d{1,2})*$"),
                                       kUnicodeNoCase);
    return re;
}

const QRegularExpression& cross_token_re()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})x(\\d{1,2})$"), kUnicodeNoCase);
    return re;
}

const QRegularExpression& of_token_re()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})of\\d{1,2}$"), kUnicodeNoCase);
    return re;
}

const QRegularExpression& episode_token_re()
{
    static const QRegularExpression re(QStringLiteral("^(?:E|Ep)(\\d{1,4})(?:v\\d)?$"), kUnicodeNoCase);
    return re;
}

const QRegularExpression& episode_word_re()
{
    static const QRegularExpression re(QStringLiteral("^(?:Ep|Eps|Episode|Épisode)$"), kUnicodeNoCase);
    return re;
}

const QRegularExpression& season_token_re()
{
    static const QRegularExpression re(QStringLiteral("^S(\\d{1,2})$"), kUnicodeNoCase);
    return re;
}

const QRegularExpression& season_word_re()
{
    static const QRegularExpression re(QStringLiteral("^(?:Saison|Season|Series|Livre|Book)$"),
                                       kUnicodeNoCase);
    return re;
}

// A folder of one season: "Saison 2", "Season 02", "S02", "Series 4", "Livre III".
const QRegularExpression& season_folder_re()
{
    static const QRegularExpression re(
        QStringLiteral(
            "^\\s*(?:Saison|Season|Series|Série|Serie|S|Livre|Book)[\\s._-]*(\\d{1,2}|[IVX]{1,5})\\s*$"),
        kUnicodeNoCase);
    return re;
}

const QRegularExpression& number_token_re()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,4})(?:v\\d)?$"), kUnicodeNoCase);
    return re;
}

const QRegularExpression& year_token_re()
{
    static const QRegularExpression re(QStringLiteral("^(?:19|20)\\d{2}$"), kUnicode);
    return re;
}

const QRegularExpression& dashed_date_re()
{
    static const QRegularExpression re(QStringLiteral("^((?:19|20)\\d{2})-(\\d{2})-(\\d{2})$"), kUnicode);
    return re;
}

const QRegularExpression& checksum_re()
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{8}$"), kUnicode);
    return re;
}

const QRegularExpression& frame_size_re()
{
    static const QRegularExpression re(QStringLiteral("^\\d{3,4}x\\d{3,4}$"), kUnicodeNoCase);
    return re;
}

const QRegularExpression& has_letter_re()
{
    static const QRegularExpression re(QStringLiteral("\\p{L}"), kUnicode);
    return re;
}

int roman_value(const QString& text)
{
    static const QStringList numerals{
        QStringLiteral("i"),    QStringLiteral("ii"),  QStringLiteral("iii"), QStringLiteral("iv"),
        QStringLiteral("v"),    QStringLiteral("vi"),  QStringLiteral("vii"), QStringLiteral("viii"),
        QStringLiteral("ix"),   QStringLiteral("x"),   QStringLiteral("xi"),  QStringLiteral("xii"),
        QStringLiteral("xiii"), QStringLiteral("xiv"), QStringLiteral("xv"),
    };
    return int(numerals.indexOf(text.toLower())) + 1; // 0 when it is no numeral
}

// A season number written in digits or in Roman numerals; -1 for anything else.
int season_number(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,2}$"), kUnicode);
    if (digits.match(text).hasMatch()) {
        return decimal_value(text);
    }
    const int roman = roman_value(text);
    return roman > 0 ? roman : -1;
}

int folder_season(const QString& folder)
{
    const QRegularExpressionMatch m = season_folder_re().match(folder);
    return m.hasMatch() ? season_number(m.captured(1)) : -1;
}

bool is_separator_only(const QString& text)
{
    for (const QChar c : text) {
        if (!c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('_') &&
            c != QLatin1Char('[') && c != QLatin1Char(']') && c != QLatin1Char('(') &&
            c != QLatin1Char(')') && c != QLatin1Char('{') && c != QLatin1Char('}')) {
            return false;
        }
    }
    return true;
}

bool is_dash(const QString& text)
{
    return text == QLatin1String("-") || text == QString(QChar(0x2013)) || text == QString(QChar(0x2014));
}

QList<Token> tokenize(const QString& text);

// How many tokens from i make one vocabulary entry, and its kind. The last token may carry
// a release group after a dash ("x264-LOST", "H.264-FLUX" once dots are spaces).
std::pair<int, ReleaseWordKind> release_word_at(const QList<Token>& tokens, qsizetype i)
{
    if (i >= tokens.size() || tokens.at(i).kind != TokenKind::Word) {
        return {0, ReleaseWordKind::None};
    }
    QString joined;
    for (int parts = 1; parts <= RELEASE_WORD_MAX_PARTS && i + parts - 1 < tokens.size(); ++parts) {
        const Token& last = tokens.at(i + parts - 1);
        if (last.kind != TokenKind::Word) {
            break;
        }
        const QString key = joined + release_word_key(last.text);
        ReleaseWordKind kind = release_word_kind(key);
        if (kind == ReleaseWordKind::None) {
            const qsizetype dash = last.text.lastIndexOf(QLatin1Char('-'));
            if (dash > 0) {
                kind = release_word_kind(joined + release_word_key(last.text.left(dash)));
            }
        }
        if (kind != ReleaseWordKind::None) {
            return {parts, kind};
        }
        joined = key;
    }
    return {0, ReleaseWordKind::None};
}

// Release noise starts at i: a bracket of release information, a noise word, or tail and
// weak words that lead into noise (tail words may also end the name).
bool noise_starts(const QList<Token>& tokens, qsizetype i)
{
    if (i >= tokens.size()) {
        return false;
    }
    if (tokens.at(i).kind == TokenKind::BracketNoise) {
        return true;
    }
    const auto [parts, kind] = release_word_at(tokens, i);
    switch (kind) {
    case ReleaseWordKind::Noise:
        return true;
    case ReleaseWordKind::TailNoise:
        return i + parts >= tokens.size() || noise_starts(tokens, i + parts);
    case ReleaseWordKind::WeakNoise:
        return noise_starts(tokens, i + parts);
    default:
        return false;
    }
}

bool holds_episode(const QList<Token>& tokens)
{
    for (const Token& token : tokens) {
        if (se_token_re().match(token.text).hasMatch() || cross_token_re().match(token.text).hasMatch()) {
            return true;
        }
    }
    return false;
}

// What a bracket pair stands for, from the words inside it (tokenized once: brackets nest).
Token bracket_token(QChar open, const QString& inner, const QList<Token>& inside)
{
    const QString trimmed = inner.trimmed();
    if (year_token_re().match(trimmed).hasMatch()) {
        return {trimmed, TokenKind::BracketYear};
    }
    bool noise = open != QLatin1Char('(');
    for (qsizetype i = 0; i < inside.size() && !noise; ++i) {
        const QString& word = inside.at(i).text;
        noise = release_word_at(inside, i).second != ReleaseWordKind::None ||
                checksum_re().match(word).hasMatch() || frame_size_re().match(word).hasMatch();
    }
    if (noise) {
        return {trimmed, TokenKind::BracketNoise};
    }
    return {QStringLiteral("(") + trimmed + QStringLiteral(")"), TokenKind::BracketText};
}

QChar closing_bracket(QChar open)
{
    if (open == QLatin1Char('(')) {
        return QLatin1Char(')');
    }
    if (open == QLatin1Char('[')) {
        return QLatin1Char(']');
    }
    if (open == QLatin1Char('{')) {
        return QLatin1Char('}');
    }
    return {};
}

// Splits text whose dots and underscores are already spaces into words, dashes and
// brackets. A bracket pair holding only separators disappears; one holding an episode
// ("[1x05]") gives its words back.
QList<Token> tokenize(const QString& text)
{
    QList<Token> tokens;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty()) {
            tokens.append({word, is_dash(word) ? TokenKind::Dash : TokenKind::Word});
            word.clear();
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            flush();
            continue;
        }
        const QChar close = closing_bracket(c);
        const qsizetype close_at = close.isNull() ? -1 : text.indexOf(close, i + 1);
        if (close_at > i) {
            flush();
            const QString inner = text.mid(i + 1, close_at - i - 1);
            const QList<Token> inside = tokenize(inner);
            if (holds_episode(inside)) {
                tokens.append(inside);
            } else if (!is_separator_only(inner)) {
                tokens.append(bracket_token(c, inner, inside));
            }
            i = close_at;
            continue;
        }
        word += c;
    }
    flush();
    return tokens;
}

bool is_number(const Token& token)
{
    return token.kind == TokenKind::Word && number_token_re().match(token.text).hasMatch();
}

bool is_year_like(const Token& token)
{
    return token.kind == TokenKind::Word && year_token_re().match(token.text).hasMatch();
}

int number_value(const Token& token)
{
    return decimal_value(number_token_re().match(token.text).captured(1));
}

qsizetype skip_dashes(const QList<Token>& tokens, qsizetype i)
{
    while (i < tokens.size() && tokens.at(i).kind == TokenKind::Dash) {
        ++i;
    }
    return i;
}

// Where an absolute episode number may stand: the end of the name, a dash before the
// episode's title, or release noise.
bool ends_episode_number(const QList<Token>& tokens, qsizetype i)
{
    return i >= tokens.size() || tokens.at(i).kind == TokenKind::Dash || noise_starts(tokens, i);
}

// An episode that carries its own number at i: S01E02, 3x07, E05, Ep. 02, Episode 12, 1of6.
std::optional<Mark> episode_at(const QList<Token>& tokens, qsizetype i)
{
    if (i >= tokens.size() || tokens.at(i).kind != TokenKind::Word) {
        return std::nullopt;
    }
    const QString& word = tokens.at(i).text;
    Mark mark;
    mark.kind = MarkKind::Episode;
    mark.at = i;
    mark.end = i + 1;
    if (const auto m = se_token_re().match(word); m.hasMatch()) {
        mark.season = decimal_value(m.captured(1));
        mark.episode = decimal_value(m.captured(2));
        return mark;
    }
    if (const auto m = cross_token_re().match(word); m.hasMatch()) {
        mark.season = decimal_value(m.captured(1));
        mark.episode = decimal_value(m.captured(2));
        mark.cross_form = true;
        return mark;
    }
    if (const auto m = of_token_re().match(word); m.hasMatch()) {
        mark.episode = decimal_value(m.captured(1));
        return mark;
    }
    if (const auto m = episode_token_re().match(word); m.hasMatch()) {
        mark.episode = decimal_value(m.captured(1));
        return mark;
    }
    if (episode_word_re().match(word).hasMatch() && i + 1 < tokens.size() && is_number(tokens.at(i + 1))) {
        mark.episode = number_value(tokens.at(i + 1));
        mark.end = i + 2;
        return mark;
    }
    return std::nullopt;
}

// A season without its episode at i (S2, Saison 2, Livre III), joined to the episode that
// follows it, after dashes: "S2 - 24", "Livre I - 01", "Livre III E45".
std::optional<Mark> season_at(const QList<Token>& tokens, qsizetype i)
{
    if (i >= tokens.size() || tokens.at(i).kind != TokenKind::Word) {
        return std::nullopt;
    }
    Mark mark;
    mark.kind = MarkKind::Season;
    mark.at = i;
    if (const auto m = season_token_re().match(tokens.at(i).text); m.hasMatch()) {
        mark.season = decimal_value(m.captured(1));
        mark.end = i + 1;
    } else if (season_word_re().match(tokens.at(i).text).hasMatch() && i + 1 < tokens.size() &&
               tokens.at(i + 1).kind == TokenKind::Word && season_number(tokens.at(i + 1).text) >= 0) {
        mark.season = season_number(tokens.at(i + 1).text);
        mark.end = i + 2;
    } else {
        return std::nullopt;
    }
    const qsizetype next = skip_dashes(tokens, mark.end);
    if (const std::optional<Mark> episode = episode_at(tokens, next); episode && episode->season < 0) {
        mark.kind = MarkKind::Episode;
        mark.episode = episode->episode;
        mark.end = episode->end;
    } else if (next < tokens.size() && is_number(tokens.at(next)) && !is_year_like(tokens.at(next)) &&
               ends_episode_number(tokens, next + 1)) {
        mark.kind = MarkKind::Episode;
        mark.episode = number_value(tokens.at(next));
        mark.end = next + 1;
    }
    return mark;
}

std::optional<Mark> date_at(const QList<Token>& tokens, qsizetype i)
{
    if (i >= tokens.size() || tokens.at(i).kind != TokenKind::Word) {
        return std::nullopt;
    }
    const auto valid = [](int month, int day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; };
    Mark mark;
    mark.kind = MarkKind::Date;
    mark.at = i;
    if (const auto m = dashed_date_re().match(tokens.at(i).text); m.hasMatch()) {
        if (!valid(decimal_value(m.captured(2)), decimal_value(m.captured(3)))) {
            return std::nullopt;
        }
        mark.year = m.captured(1);
        mark.date = m.captured(1) + QLatin1Char('-') + m.captured(2) + QLatin1Char('-') + m.captured(3);
        mark.end = i + 1;
        return mark;
    }
    static const QRegularExpression two_digits(QStringLiteral("^\\d{2}$"), kUnicode);
    if (i + 2 < tokens.size() && is_year_like(tokens.at(i)) && tokens.at(i + 1).kind == TokenKind::Word &&
        tokens.at(i + 2).kind == TokenKind::Word && two_digits.match(tokens.at(i + 1).text).hasMatch() &&
        two_digits.match(tokens.at(i + 2).text).hasMatch() &&
        valid(decimal_value(tokens.at(i + 1).text), decimal_value(tokens.at(i + 2).text))) {
        mark.year = tokens.at(i).text;
        mark.date =
            mark.year + QLatin1Char('-') + tokens.at(i + 1).text + QLatin1Char('-') + tokens.at(i + 2).text;
        mark.show_date = true;
        mark.end = i + 3;
        return mark;
    }
    return std::nullopt;
}

// An episode numbered from the start of the series, as anime releases count them: the
// number after a dash ("Frieren - 12"), the last number of a fansub release ("[Group]
// Clannad 01"), or a number of three or four digits after a title of two words or more
// ("One Piece 1071"). Under a season folder a name that starts with a number is an episode of
// that season, and 106 is its sixth; in any other folder a name that is three digits and
// nothing else (or three digits and the episode's title) is season and episode: 106 is S01E06,
// while 300 (no episode 0) stays a film.
std::optional<Mark> absolute_episode_at(const QList<Token>& tokens, qsizetype i, bool fansub, int season,
                                        bool in_folder)
{
    if (i >= tokens.size()) {
        return std::nullopt;
    }
    Mark mark;
    mark.kind = MarkKind::Episode;
    mark.at = i;
    qsizetype number_at = -1;
    if (tokens.at(i).kind == TokenKind::Dash) {
        if (i > 0 && i + 1 < tokens.size() && is_number(tokens.at(i + 1)) &&
            !is_year_like(tokens.at(i + 1)) && ends_episode_number(tokens, i + 2)) {
            number_at = i + 1;
        }
    } else if (is_number(tokens.at(i)) && !is_year_like(tokens.at(i))) {
        const bool at_end = i + 1 >= tokens.size() || noise_starts(tokens, i + 1);
        const int digits = int(number_token_re().match(tokens.at(i).text).captured(1).size());
        int words_before = 0;
        for (qsizetype j = 0; j < i; ++j) {
            words_before +=
                tokens.at(j).kind == TokenKind::Word && tokens.at(j).text.contains(has_letter_re());
        }
        const bool opens_name =
            i == 0 && (i + 1 >= tokens.size() || tokens.at(i + 1).kind == TokenKind::Dash);
        const int value = number_value(tokens.at(i));
        if (opens_name && season < 0 && in_folder && digits == 3 && value / 100 >= 1 && value % 100 >= 1) {
            mark.season = value / 100;
            mark.episode = value % 100;
            mark.end = i + 1;
            return mark;
        }
        if ((opens_name && season >= 0) || (at_end && i > 0 && fansub) ||
            (at_end && digits >= 3 && words_before >= 2)) {
            number_at = i;
        }
    }
    if (number_at < 0) {
        return std::nullopt;
    }
    const int number = number_value(tokens.at(number_at));
    mark.end = number_at + 1;
    if (season >= 1 && number >= 100 && number / 100 == season) {
        mark.season = season;
        mark.episode = number % 100;
    } else {
        mark.episode = number;
    }
    return mark;
}

// Strips the fansub groups and other bracketed words that open a name: "[YTS.MX]",
// "[SubsPlease]". A bracket holding a year or an episode stays.
QString strip_leading_groups(const QString& stem, bool* stripped)
{
    QString text = stem;
    for (;;) {
        qsizetype begin = 0;
        while (begin < text.size() && (text.at(begin).isSpace() || text.at(begin) == QLatin1Char('_'))) {
            ++begin;
        }
        if (begin >= text.size() || text.at(begin) != QLatin1Char('[')) {
            return text;
        }
        const qsizetype close = text.indexOf(QLatin1Char(']'), begin + 1);
        if (close < 0) {
            return text;
        }
        const QString inner = text.mid(begin + 1, close - begin - 1);
        if (holds_episode(tokenize(inner)) || year_token_re().match(inner.trimmed()).hasMatch() ||
            close + 1 >= text.size()) {
            return text;
        }
        text = text.mid(close + 1);
        *stripped = true;
    }
}

QString spaced(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('.'), QLatin1Char(' '));
    out.replace(QLatin1Char('_'), QLatin1Char(' '));
    return out;
}

// Finds every structural mark of a name, in order.
NameReading read_name(const QString& stem, int season_of_folder, bool in_folder)
{
    bool fansub = false;
    NameReading reading;
    reading.tokens = tokenize(spaced(strip_leading_groups(stem, &fansub)));
    const QList<Token>& tokens = reading.tokens;
    bool noise_seen = false;
    for (qsizetype i = 0; i < tokens.size();) {
        const Token& token = tokens.at(i);
        std::optional<Mark> mark;
        if (token.kind == TokenKind::BracketNoise) {
            mark = simple_mark(MarkKind::Noise, i);
        } else if (token.kind == TokenKind::BracketYear) {
            mark = simple_mark(MarkKind::Year, i);
            mark->year = token.text;
        } else if ((mark = episode_at(tokens, i)) || (mark = season_at(tokens, i)) ||
                   (mark = date_at(tokens, i))) {
        } else if (!noise_seen &&
                   (mark = absolute_episode_at(tokens, i, fansub, season_of_folder, in_folder))) {
        } else if (is_year_like(token)) {
            const qsizetype next = skip_dashes(tokens, i + 1);
            if (noise_starts(tokens, i + 1) || episode_at(tokens, i + 1) || season_at(tokens, i + 1) ||
                (next > i + 1 && absolute_episode_at(tokens, i + 1, fansub, season_of_folder, in_folder))) {
                mark = simple_mark(MarkKind::Year, i);
                mark->year = token.text;
            }
        } else if (noise_starts(tokens, i)) {
            mark = simple_mark(MarkKind::Noise, i);
        } else if ((token.kind == TokenKind::Word && is_country_tag(token.text)) ||
                   (token.kind == TokenKind::BracketText &&
                    is_country_tag(token.text.mid(1, token.text.size() - 2)))) {
            const qsizetype next = skip_dashes(tokens, i + 1);
            if (episode_at(tokens, next) || season_at(tokens, next)) {
                mark = simple_mark(MarkKind::Country, i);
            }
        }
        if (!mark) {
            ++i;
            continue;
        }
        noise_seen = noise_seen || mark->kind == MarkKind::Noise;
        reading.marks.append(*mark);
        i = mark->end;
    }
    return reading;
}

QString join_tokens(const QList<Token>& tokens, qsizetype begin, qsizetype end)
{
    QStringList words;
    for (qsizetype i = begin; i < end && i < tokens.size(); ++i) {
        words.append(tokens.at(i).text);
    }
    return words.join(QLatin1Char(' '));
}

// The last touches every title gets: emptied brackets and dash runs go, spaces collapse,
// separators leave the ends.
QString tidy_title(const QString& text)
{
    QString out = text;
    // Emptying a pair can leave its outer pair empty too: "( [ ] )".
    while (out.contains(empty_brackets_re())) {
        out.replace(empty_brackets_re(), QStringLiteral(" "));
    }
    out.replace(dash_run_re(), QStringLiteral("-"));
    out.replace(white_space_re(), QStringLiteral(" "));
    return trim_title_ends(out);
}

// The words of a name before its first mark, without its year when the year is a plain
// word inside them: the title a folder gives to the episodes it holds.
QString title_of_name(const QString& name)
{
    const NameReading reading = read_name(name, -1, false);
    const qsizetype end = reading.marks.isEmpty() ? reading.tokens.size() : reading.marks.constFirst().at;
    QString text = join_tokens(reading.tokens, 0, end);
    const QRegularExpressionMatch year = year_re().match(text);
    if (year.hasMatch() && year.capturedStart() > 0) {
        text.replace(year.captured(1), QStringLiteral(" "));
    }
    return tidy_title(text);
}

} // namespace

const QSet<QString>& SMART_STOPWORDS()
{
    static const QSet<QString> words{
        QStringLiteral("a"),        QStringLiteral("d"),       QStringLiteral("an"),
        QStringLiteral("de"),       QStringLiteral("du"),      QStringLiteral("ep"),
        QStringLiteral("et"),       QStringLiteral("la"),      QStringLiteral("le"),
        QStringLiteral("of"),       QStringLiteral("un"),      QStringLiteral("and"),
        QStringLiteral("des"),      QStringLiteral("les"),     QStringLiteral("the"),
        QStringLiteral("une"),      QStringLiteral("film"),    QStringLiteral("part"),
        QStringLiteral("movie"),    QStringLiteral("partie"),  QStringLiteral("saison"),
        QStringLiteral("season"),   QStringLiteral("chapter"), QStringLiteral("episode"),
        QStringLiteral("chapitre"),
    };
    return words;
}

QString clean_video_title(const QString& path)
{
    const QStringList words = spaced(file_stem(path)).split(white_space_re(), Qt::SkipEmptyParts);
    QList<Token> tokens;
    for (const QString& word : words) {
        tokens.append({word, TokenKind::Word});
    }
    QStringList kept;
    for (qsizetype i = 0; i < tokens.size();) {
        // Weak words ("Web", "Atmos") are words of titles as often as they are noise.
        const auto [parts, kind] = release_word_at(tokens, i);
        if (kind == ReleaseWordKind::Noise || kind == ReleaseWordKind::TailNoise) {
            i += parts;
            continue;
        }
        kept.append(tokens.at(i).text);
        ++i;
    }
    return kept.join(QLatin1Char(' '));
}

GuessedMetadata guess_metadata(const QString& path)
{
    GuessedMetadata meta;
    meta.folder = parent_folder_name(path);
    const int season_of_folder = folder_season(meta.folder);
    const QString stem = file_stem(path);
    const NameReading reading = read_name(stem, season_of_folder, !meta.folder.isEmpty());
    const QList<Token>& tokens = reading.tokens;
    const QList<Mark>& marks = reading.marks;

    const qsizetype title_end = marks.isEmpty() ? tokens.size() : marks.constFirst().at;
    QString text = join_tokens(tokens, 0, title_end);

    // The year: one standing before release noise, an episode or in brackets; failing that,
    // the first year-like word, every copy of it removed, even inside a longer number.
    for (const Mark& mark : marks) {
        if (!mark.year.isEmpty()) {
            meta.year = mark.year;
            break;
        }
    }
    if (meta.year.isEmpty()) {
        const QRegularExpressionMatch year = year_re().match(text);
        if (year.hasMatch()) {
            meta.year = year.captured(1);
            text.replace(meta.year, QStringLiteral(" "));
        }
    }
    // Digits of any script count as digits, but the year is kept in ASCII digits ("١٩٩٩" is 1999).
    if (!meta.year.isEmpty()) {
        meta.year = QString::number(decimal_value(meta.year));
    }

    // The episode: 3x07 wins over S03E07 when a name holds both; a season the name leaves
    // out comes from the folder.
    const Mark* episode = nullptr;
    const Mark* date = nullptr;
    for (const Mark& mark : marks) {
        if (mark.kind == MarkKind::Episode && mark.episode >= 0 &&
            (!episode || (mark.cross_form && !episode->cross_form))) {
            episode = &mark;
        }
        if (mark.kind == MarkKind::Date && !date) {
            date = &mark;
        }
    }
    const Mark* episode_mark = episode ? episode : (date && date->show_date ? date : nullptr);
    if (episode) {
        meta.episode = episode->episode;
        if (episode->season >= 0) {
            meta.season = episode->season;
        } else if (season_of_folder >= 0) {
            meta.season = season_of_folder;
        }
    }
    if (episode_mark) {
        // What follows the episode up to the next mark is the episode's own title.
        const qsizetype begin = skip_dashes(tokens, episode_mark->end);
        qsizetype end = tokens.size();
        for (const Mark& mark : marks) {
            if (mark.at >= begin) {
                end = mark.at;
                break;
            }
        }
        meta.episode_title = tidy_title(join_tokens(tokens, begin, end));
    }
    if (date && date->show_date) {
        meta.air_date = date->date;
    }

    text = tidy_title(text);
    if (text.isEmpty() && episode_mark) {
        // "Season 1/106.mkv": the series is named by the folder above the season's.
        const QStringList parts = path_components(path);
        const qsizetype up = season_of_folder >= 0 ? 3 : 2;
        if (parts.size() >= up) {
            text = title_of_name(parts.at(parts.size() - up));
        }
    }
    if (text.isEmpty() && date) {
        // "2019-07-14 Feu d'artifice": the words after the date name the video.
        const qsizetype begin = skip_dashes(tokens, date->end);
        qsizetype end = tokens.size();
        for (const Mark& mark : marks) {
            if (mark.at >= begin) {
                end = mark.at;
                break;
            }
        }
        text = tidy_title(join_tokens(tokens, begin, end));
        if (date->show_date) {
            meta.episode_title.clear();
        }
    }

    // Nothing left (a name that was only a year, or only separators): show the file's own stem.
    meta.title = text.isEmpty() ? stem : capitalize_first(text);
    meta.clean_title = meta.title.toLower();
    const bool series = !meta.episode.isNull() || !meta.air_date.isEmpty();
    meta.media_type = series ? QStringLiteral("Série") : QStringLiteral("Film");
    return meta;
}

QString smart_title_key(const QString& title)
{
    QString text = title.toLower();
    text.replace(year_re(), QStringLiteral(" "));
    text.replace(key_episode_re(), QStringLiteral(" "));
    text.replace(key_roman_re(), QStringLiteral(" "));
    text.replace(key_number_re(), QStringLiteral(" "));

    const QSet<QString>& stopwords = SMART_STOPWORDS();
    QStringList kept;
    for (const QString& word : key_words(text)) {
        if (word.size() > 1 && !stopwords.contains(word)) {
            kept.append(word);
        }
    }
    if (kept.isEmpty()) {
        return {};
    }
    // A short first word ("toy", "mad", "âge") says too little alone to name a saga.
    if (kept.constFirst().size() <= 3 && kept.size() > 1) {
        return kept.at(0) + QLatin1Char(' ') + kept.at(1);
    }
    return kept.constFirst();
}

QSet<QString> smart_common_words(const QString& title)
{
    const QSet<QString>& stopwords = SMART_STOPWORDS();
    QSet<QString> words;
    for (const QString& word : key_words(title.toLower())) {
        if (word.size() >= 4 && !stopwords.contains(word)) {
            words.insert(word);
        }
    }
    return words;
}

} // namespace orvela
