// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "library/release_vocabulary.h"

// How guess_metadata (metadata_guess.h) reads a release name: its words as tokens, and the
// marks where the title stops. Only the guesser's own files use it.
namespace orvela::release_name {

// Every pattern runs with Unicode properties: \b, \w and \d then treat letters of any
// alphabet (accented ones included) and every script's decimal digits as word characters, so
// "Été1999" holds no year and "éMulti" keeps its "Multi".
inline constexpr auto PATTERN_OPTIONS = QRegularExpression::UseUnicodePropertiesOption;
inline constexpr auto PATTERN_OPTIONS_NO_CASE =
    QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;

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

struct NameReading {
    QList<Token> tokens;
    QList<Mark> marks; // in the order of the name
};

// ---- Text and paths (release_name_reading.cpp) ----

const QRegularExpression& white_space_re();
const QRegularExpression& year_re();
// A path split the way the library reads it: separators of the platform, repeated separators
// and "." components ignored, a trailing separator dropped.
QStringList path_components(const QString& path);
// Only the last suffix goes: Movie.Part.1.avi keeps "Movie.Part.1". A name that merely starts
// with a dot (".mkv") has no suffix, so the stem is never empty for a real file name.
QString file_stem(const QString& path);
QString parent_folder_name(const QString& path);
// Digits of any script count, so their value is read one character at a time
// (QString::toInt knows only 0 to 9).
int decimal_value(const QString& digits);
// Upper-cases the first character (a whole code point, even outside the BMP) and leaves the rest.
QString capitalize_first(const QString& text);

// ---- Tokens (release_name_reading.cpp) ----

// How many tokens from i make one vocabulary entry, and its kind. The last token may carry
// a release group after a dash ("x264-LOST", "H.264-FLUX" once dots are spaces).
std::pair<int, ReleaseWordKind> release_word_at(const QList<Token>& tokens, qsizetype i);
// Release noise starts at i: a bracket of release information, a noise word, or tail and
// weak words that lead into noise (tail words may also end the name).
bool noise_starts(const QList<Token>& tokens, qsizetype i);
// Splits text whose dots and underscores are already spaces into words, dashes and
// brackets. A bracket pair holding only separators disappears; one holding an episode
// ("[1x05]") gives its words back.
QList<Token> tokenize(const QString& text);
qsizetype skip_dashes(const QList<Token>& tokens, qsizetype i);
// Dots and underscores as spaces.
QString spaced(const QString& text);
// Finds every structural mark of a name, in order.
NameReading read_name(const QString& stem, int season_of_folder, bool in_folder);
QString join_tokens(const QList<Token>& tokens, qsizetype begin, qsizetype end);
// The last touches every title gets: emptied brackets and dash runs go, spaces collapse,
// separators leave the ends.
QString tidy_title(const QString& text);
// The words of a name before its first mark, without its year when the year is a plain
// word inside them: the title a folder gives to the episodes it holds.
QString title_of_name(const QString& name);

// ---- Marks: episodes, seasons, dates (release_name_marks.cpp) ----

const QRegularExpression& se_token_re();
const QRegularExpression& cross_token_re();
const QRegularExpression& year_token_re();
const QRegularExpression& checksum_re();
const QRegularExpression& frame_size_re();
Mark simple_mark(MarkKind kind, qsizetype at);
// The season a folder of one season stands for ("Saison 2", "Livre III"); -1 for any other.
int folder_season(const QString& folder);
bool is_year_like(const Token& token);
// An episode that carries its own number at i: S01E02, 3x07, E05, Ep. 02, Episode 12, 1of6.
std::optional<Mark> episode_at(const QList<Token>& tokens, qsizetype i);
// A season without its episode at i (S2, Saison 2, Livre III), joined to the episode that
// follows it, after dashes: "S2 - 24", "Livre I - 01", "Livre III E45".
std::optional<Mark> season_at(const QList<Token>& tokens, qsizetype i);
// A date at i: "2019-07-14", or 2015.07.22, the form of shows named by their date.
std::optional<Mark> date_at(const QList<Token>& tokens, qsizetype i);
// An episode numbered from the start of the series, as anime releases count them: the
// number after a dash ("Frieren - 12"), the last number of a fansub release ("[Group]
// Clannad 01"), or a number of three or four digits after a title of two words or more
// ("One Piece 1071"). Under a season folder a name that starts with a number is an episode of
// that season, and 106 is its sixth; in any other folder a name that is three digits and
// nothing else (or three digits and the episode's title) is season and episode: 106 is S01E06,
// while 300 (no episode 0) stays a film.
std::optional<Mark> absolute_episode_at(const QList<Token>& tokens, qsizetype i, bool fansub, int season,
                                        bool in_folder);

} // namespace orvela::release_name
