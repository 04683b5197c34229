#include "library/metadata_guess.h"

#include <QChar>
#include <QDir>
#include <QRegularExpression>
#include <QStringList>

namespace orvela {

namespace {

// Every pattern below runs with Unicode properties: \b, \w and \d then treat letters of any
// alphabet (accented ones included) and every script's decimal digits as word characters, so
// "Été1999" holds no year and "éMulti" keeps its "Multi".
constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto kUnicodeNoCase =
    QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;

const QRegularExpression& release_tokens_re()
{
    static const QRegularExpression re(
        QStringLiteral("\\b(?:1080p|720p|2160p|4k|bluray|brrip|webrip|web-dl|x264|x265|h264|h265|dvdrip|"
                       "hdrip|aac|dts|truefrench|french|multi|vostfr|proper|repack)\\b"),
        kUnicodeNoCase);
    return re;
}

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

const QRegularExpression& season_episode_re()
{
    static const QRegularExpression re(QStringLiteral("\\bS(\\d{1,2})E(\\d{1,2})\\b"), kUnicodeNoCase);
    return re;
}

const QRegularExpression& cross_episode_re()
{
    static const QRegularExpression re(QStringLiteral("\\b(\\d{1,2})x(\\d{1,2})\\b"), kUnicodeNoCase);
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

QString collapse_white_space(const QString& text)
{
    QString out = text;
    out.replace(white_space_re(), QStringLiteral(" "));
    return out.trimmed();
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
    QString text = file_stem(path);
    text.replace(QLatin1Char('.'), QLatin1Char(' '));
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    text.replace(release_tokens_re(), QStringLiteral(" "));
    return collapse_white_space(text);
}

GuessedMetadata guess_metadata(const QString& path)
{
    GuessedMetadata meta;
    QString text = clean_video_title(path);

    // The first year-like word is the year; every copy of it goes, even inside a longer number.
    const QRegularExpressionMatch year = year_re().match(text);
    if (year.hasMatch()) {
        meta.year = year.captured(1);
        text.replace(meta.year, QStringLiteral(" "));
        text = text.trimmed();
    }

    const QRegularExpressionMatch se = season_episode_re().match(text);
    if (se.hasMatch()) {
        meta.season = decimal_value(se.captured(1));
        meta.episode = decimal_value(se.captured(2));
        text.replace(season_episode_re(), QStringLiteral(" "));
        text = text.trimmed();
    }

    // Tried even after an SxxEyy token, and wins over it.
    const QRegularExpressionMatch cross = cross_episode_re().match(text);
    if (cross.hasMatch()) {
        meta.season = decimal_value(cross.captured(1));
        meta.episode = decimal_value(cross.captured(2));
        text.replace(cross_episode_re(), QStringLiteral(" "));
        text = text.trimmed();
    }

    // Emptying a pair can leave its outer pair empty too: "( [ ] )".
    while (text.contains(empty_brackets_re())) {
        text.replace(empty_brackets_re(), QStringLiteral(" "));
    }
    text.replace(dash_run_re(), QStringLiteral("-"));

    text.replace(white_space_re(), QStringLiteral(" "));
    text = trim_title_ends(text);

    // Nothing left (a name that was only a year, or only separators): show the file's own stem.
    meta.title = text.isEmpty() ? file_stem(path) : capitalize_first(text);
    meta.clean_title = meta.title.toLower();
    meta.media_type = meta.season.isNull() ? QStringLiteral("Film") : QStringLiteral("Série");
    meta.folder = parent_folder_name(path);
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
