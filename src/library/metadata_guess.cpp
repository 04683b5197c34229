// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/metadata_guess.h"

#include "library/search_fold.h"

#include <optional>
#include <utility>

#include <QChar>
#include <QDir>
#include <QRegularExpression>
#include <QList>
#include <QStringList>

#include "library/release_name_reading.h"
#include "library/release_vocabulary.h"

namespace orvela {

using namespace release_name;

namespace {

constexpr auto kUnicode = PATTERN_OPTIONS;

// The saga key works on lower-cased text, so its patterns need no case folding.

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

    if (!text.isEmpty()) {
        // "Le.Bureau.des.Legendes.S01E01.mkv" in "Le Bureau des Légendes/Saison 1/": the folder
        // names the same title with its accents; its spelling wins.
        const QStringList parts = path_components(path);
        const QString folded = search_fold(text);
        for (qsizetype up = 2; up <= 3 && up <= parts.size(); ++up) {
            const QString folder_title = title_of_name(parts.at(parts.size() - up));
            if (folder_title != text && search_fold(folder_title) == folded) {
                text = folder_title;
                break;
            }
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
