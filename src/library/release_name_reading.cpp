// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/release_name_reading.h"

#include <QChar>
#include <QDir>

namespace orvela::release_name {

namespace {

constexpr auto kUnicode = PATTERN_OPTIONS;
constexpr auto kUnicodeNoCase = PATTERN_OPTIONS_NO_CASE;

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

QString file_name(const QString& path)
{
    const QStringList parts = path_components(path);
    return parts.isEmpty() ? QString() : parts.constLast();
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

} // namespace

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

// A path split the way the library reads it: separators of the platform, repeated separators
// and "." components ignored, a trailing separator dropped.
QStringList path_components(const QString& path)
{
    QStringList parts = QDir::fromNativeSeparators(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return parts;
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

qsizetype skip_dashes(const QList<Token>& tokens, qsizetype i)
{
    while (i < tokens.size() && tokens.at(i).kind == TokenKind::Dash) {
        ++i;
    }
    return i;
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

} // namespace orvela::release_name
