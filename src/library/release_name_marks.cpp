// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/release_name_reading.h"

namespace orvela::release_name {

namespace {

// Recognises the episode, season or date written at one position of a tokenized name. Each finder
// returns a Mark covering the tokens from at up to, but not including, end, or nullopt when its
// form is not there; read_name walks the tokens and resumes at that end. It tries the explicit
// forms first, then season_at and date_at, and leaves absolute_episode_at for last, since a bare
// number is the weakest evidence. An unset season or episode stays -1, and season_at relies on
// this to tell which episodes may join it. The patterns are static locals, built on first use and
// then shared.
constexpr auto kUnicode = PATTERN_OPTIONS;
constexpr auto kUnicodeNoCase = PATTERN_OPTIONS_NO_CASE;

// Captures the episode only; the total after "of" is matched and dropped, so 1of6 gives 1.
const QRegularExpression& of_token_re()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})of\\d{1,2}$"), kUnicodeNoCase);
    return re;
}

// The optional v and digit is a release revision, kept out of the capture: E05v2 gives 5.
const QRegularExpression& episode_token_re()
{
    static const QRegularExpression re(QStringLiteral("^(?:E|Ep)(\\d{1,4})(?:v\\d)?$"), kUnicodeNoCase);
    return re;
}

// Matches the word alone. Its number is the next token, because spaced() has already turned the
// dot of "Ep. 02" or "Ep.02" into a space.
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

// Shorter than the list in season_folder_re: Série, Serie and a lone S count in a folder's name
// but not here.
const QRegularExpression& season_word_re()
{
    static const QRegularExpression re(QStringLiteral("^(?:Saison|Season|Series|Livre|Book)$"),
                                       kUnicodeNoCase);
    return re;
}

// A folder of one season: "Saison 2", "Season 02", "S02", "Series 4", "Livre III".
const QRegularExpression& season_folder_re()
{
    // The numeral class is loose and also accepts sequences such as IIII; season_number turns
    // those down afterwards.
    static const QRegularExpression re(
        QStringLiteral(
            "^\\s*(?:Saison|Season|Series|Série|Serie|S|Livre|Book)[\\s._-]*(\\d{1,2}|[IVX]{1,5})\\s*$"),
        kUnicodeNoCase);
    return re;
}

// Four digits at most, with the same optional revision as episode_token_re. Years match too, so
// callers that must not take 2019 for an episode also test is_year_like.
const QRegularExpression& number_token_re()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,4})(?:v\\d)?$"), kUnicodeNoCase);
    return re;
}

const QRegularExpression& dashed_date_re()
{
    static const QRegularExpression re(QStringLiteral("^((?:19|20)\\d{2})-(\\d{2})-(\\d{2})$"), kUnicode);
    return re;
}

const QRegularExpression& has_letter_re()
{
    static const QRegularExpression re(QStringLiteral("\\p{L}"), kUnicode);
    return re;
}

// The value is the position in the list plus one: "III" is lowered to "iii", found at index 2, and
// gives 3. Numerals above xv are not known.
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
    // Two digits at most, so "Season 2019" gives no season. Zero is a valid result, which is why
    // callers compare with 0 or -1 and not with truth.
    if (digits.match(text).hasMatch()) {
        return decimal_value(text);
    }
    const int roman = roman_value(text);
    return roman > 0 ? roman : -1;
}

bool is_number(const Token& token)
{
    return token.kind == TokenKind::Word && number_token_re().match(token.text).hasMatch();
}

// Call only after is_number: without a match the capture is empty and the result is 0, which looks
// like a real number.
int number_value(const Token& token)
{
    return decimal_value(number_token_re().match(token.text).captured(1));
}

// Where an absolute episode number may stand: the end of the name, a dash before the
// episode's title, or release noise.
bool ends_episode_number(const QList<Token>& tokens, qsizetype i)
{
    // An i past the last token counts as the end, so callers may pass the index after a number
    // without checking it.
    return i >= tokens.size() || tokens.at(i).kind == TokenKind::Dash || noise_starts(tokens, i);
}

} // namespace

// A mark of one token. The caller fills in the year where the kind needs one.
Mark simple_mark(MarkKind kind, qsizetype at)
{
    Mark mark;
    mark.kind = kind;
    mark.at = at;
    mark.end = at + 1;
    return mark;
}

// Only the season and the first episode are captured; the rest of a chain is matched so that the
// token is accepted whole. S01E01-E03 gives season 1, episode 1.
const QRegularExpression& se_token_re()
{
    // S01E02, s1e2, S01E01E02, S01E01-E03, S01E01+02.
    static const QRegularExpression re(QStringLiteral("^S(\\d{1,2})E(\\d{1,2})(?:(?:[-+]?E|[-+])\\d{1,2})*$"),
                                       kUnicodeNoCase);
    return re;
}

// At most two digits on each side, so 1920x1080 is not an episode; frame_size_re needs at least
// three and the two never overlap.
const QRegularExpression& cross_token_re()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})x(\\d{1,2})$"), kUnicodeNoCase);
    return re;
}

const QRegularExpression& year_token_re()
{
    static const QRegularExpression re(QStringLiteral("^(?:19|20)\\d{2}$"), kUnicode);
    return re;
}

// ASCII ranges are spelled out because \d would accept digits of other scripts here. The test
// matters for round brackets; bracket_token already takes the other kinds as noise unless they
// hold a year.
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

// Also -1 when the folder matches but its numeral is unknown, as in "Livre IIII".
int folder_season(const QString& folder)
{
    const QRegularExpressionMatch m = season_folder_re().match(folder);
    return m.hasMatch() ? season_number(m.captured(1)) : -1;
}

// A year in brackets has its own token kind and is not counted here.
bool is_year_like(const Token& token)
{
    return token.kind == TokenKind::Word && year_token_re().match(token.text).hasMatch();
}

// An episode that carries its own number at i: S01E02, 3x07, E05, Ep. 02, Episode 12, 1of6.
std::optional<Mark> episode_at(const QList<Token>& tokens, qsizetype i)
{
    if (i >= tokens.size() || tokens.at(i).kind != TokenKind::Word) {
        return std::nullopt;
    }
    const QString& word = tokens.at(i).text;
    // One token is assumed; only the form with a separate number, below, extends the end. The
    // token patterns exclude one another, so their order does not affect the result.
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
    // The word counts only with a number right after it; otherwise it remains an ordinary word of
    // the title.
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
        // The season pattern is anchored, so S01E02 cannot be cut short to S01 here.
        mark.end = i + 1;
    } else if (season_word_re().match(tokens.at(i).text).hasMatch() && i + 1 < tokens.size() &&
               tokens.at(i + 1).kind == TokenKind::Word && season_number(tokens.at(i + 1).text) >= 0) {
        // The number is required, so a title containing "Book" is not mistaken for a season.
        // "Livre III" gives season 3 and spans two tokens.
        mark.season = season_number(tokens.at(i + 1).text);
        mark.end = i + 2;
    } else {
        return std::nullopt;
    }
    // May be one past the last token; the tests below allow for that.
    const qsizetype next = skip_dashes(tokens, mark.end);
    // An episode with its own season is not absorbed: in "Saison 2 - 2x05" the season mark ends
    // before the dash and 2x05 later gets its own mark.
    if (const std::optional<Mark> episode = episode_at(tokens, next); episode && episode->season < 0) {
        mark.kind = MarkKind::Episode;
        mark.episode = episode->episode;
        mark.end = episode->end;
    } else if (next < tokens.size() && is_number(tokens.at(next)) && !is_year_like(tokens.at(next)) &&
               ends_episode_number(tokens, next + 1)) {
        // A bare number joins only when nothing but a dash, noise or the end follows: "S2 - 24" is
        // episode 24, while in "S2 24 Hours" the number is left to the title. A year is refused as
        // well.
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
    // Checks ranges only, without regard to the length of each month.
    const auto valid = [](int month, int day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; };
    Mark mark;
    mark.kind = MarkKind::Date;
    mark.at = i;
    // The tokenizer splits at spaces, so a dashed date arrives as a single word. show_date stays
    // false for this form.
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
    // The dots have become spaces by now, so 2015.07.22 arrives as three words. When month or day
    // is out of range no date is returned, and read_name can still consider the first word as a
    // year.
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
    // Kept apart from mark.at because the dash form starts the mark at the dash and finds its
    // number one token later.
    qsizetype number_at = -1;
    if (tokens.at(i).kind == TokenKind::Dash) {
        // A title must stand before the dash. "Frieren - 12" has its dash at 1 and its number at
        // 2, so the mark covers 1 up to 3 and the dash leaves the title too.
        if (i > 0 && i + 1 < tokens.size() && is_number(tokens.at(i + 1)) &&
            !is_year_like(tokens.at(i + 1)) && ends_episode_number(tokens, i + 2)) {
            number_at = i + 1;
        }
    } else if (is_number(tokens.at(i)) && !is_year_like(tokens.at(i))) {
        // Stricter than ends_episode_number: a dash after the number does not count as the end
        // here.
        const bool at_end = i + 1 >= tokens.size() || noise_starts(tokens, i + 1);
        // Counts written digits, leading zeros included and revision excluded: 007 has three, 12v2
        // has two.
        const int digits = int(number_token_re().match(tokens.at(i).text).captured(1).size());
        int words_before = 0;
        for (qsizetype j = 0; j < i; ++j) {
            // Adds one for each word holding a letter, so dashes and other numbers do not make a
            // title look longer.
            words_before +=
                tokens.at(j).kind == TokenKind::Word && tokens.at(j).text.contains(has_letter_re());
        }
        const bool opens_name =
            i == 0 && (i + 1 >= tokens.size() || tokens.at(i + 1).kind == TokenKind::Dash);
        const int value = number_value(tokens.at(i));
        // 106 splits into season 1, episode 6. 007 fails the hundreds test and 300 the remainder
        // test. title_of_name passes in_folder as false, so a folder named 106 keeps its number as
        // a title.
        if (opens_name && season < 0 && in_folder && digits == 3 && value / 100 >= 1 && value % 100 >= 1) {
            mark.season = value / 100;
            mark.episode = value % 100;
            mark.end = i + 1;
            return mark;
        }
        // Without a fansub group or a season folder, three digits and two words are needed, so
        // "Apollo 13" keeps its number. "Blade Runner 2049" was already excluded as year-like.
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
    // The hundreds are dropped only when they agree with the folder: under season 1, 106 is
    // episode 6, but under season 2 it stays 106 and the mark carries no season.
    if (season >= 1 && number >= 100 && number / 100 == season) {
        mark.season = season;
        mark.episode = number % 100;
    } else {
        mark.episode = number;
    }
    return mark;
}

} // namespace orvela::release_name
