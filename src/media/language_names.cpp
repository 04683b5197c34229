// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/language_names.h"

#include <QHash>
#include <QLocale>

namespace orvela {

namespace {

// Turns the many spellings of a language found in media tags and file names into one short code,
// and a code or QLocale language into its French name. A hand-written word list is flattened into
// a hash on first use, and language_code() asks that hash first, then QLocale for short ISO codes.
// The naming function that takes a word goes through language_code() and hands the result to the
// one that takes a QLocale language, which scans its own table. An empty string means "no
// language" all along this path.
struct KnownLanguage {
    const char* code;
    // Other ways files write it, besides the ISO codes QLocale knows: the English and French
    // names, and the release habits ("VF", "VFF", "VFQ" for French dubs).
    QList<const char*> words;
};

// Words must be written here in lower case, because language_code() lowers its input before the
// lookup and an entry with a capital would never match. A regional form such as "pt-br" has to be
// listed, since it is too long for the ISO step that follows. A word put under two languages would
// go to the later row.
const QList<KnownLanguage>& known_languages()
{
    static const QList<KnownLanguage> languages = {
        {"fr", {"french", "français", "francais", "vf", "vff", "vfq", "vfi", "fr-fr", "fr-ca"}},
        {"en", {"english", "anglais", "en-us", "en-gb"}},
        {"es", {"spanish", "espagnol", "español", "espanol", "castellano"}},
        {"de", {"german", "allemand", "deutsch"}},
        {"it", {"italian", "italien", "italiano"}},
        {"pt", {"portuguese", "portugais", "português", "portugues", "pt-br"}},
        {"nl", {"dutch", "néerlandais", "neerlandais", "nederlands"}},
        {"ja", {"japanese", "japonais"}},
        {"zh", {"chinese", "chinois", "mandarin"}},
        {"ko", {"korean", "coréen", "coreen"}},
        {"ru", {"russian", "russe"}},
        {"ar", {"arabic", "arabe"}},
        {"pl", {"polish", "polonais"}},
        {"sv", {"swedish", "suédois", "suedois"}},
        {"da", {"danish", "danois"}},
        {"nb", {"norwegian", "norvégien", "norvegien"}},
        {"fi", {"finnish", "finnois"}},
        {"tr", {"turkish", "turc"}},
        {"el", {"greek", "grec"}},
        {"he", {"hebrew", "hébreu", "hebreu"}},
        {"hi", {"hindi"}},
        {"cs", {"czech", "tchèque", "tcheque"}},
        {"hu", {"hungarian", "hongrois"}},
        {"ro", {"romanian", "roumain"}},
        {"uk", {"ukrainian", "ukrainien"}},
        {"ca", {"catalan"}},
        {"eu", {"basque"}},
        {"br", {"breton"}},
        {"vi", {"vietnamese", "vietnamien"}},
        {"th", {"thai", "thaï"}},
        {"id", {"indonesian", "indonésien"}},
        {"fa", {"persian", "persan", "farsi"}},
    };
    return languages;
}

struct Lookup {
    QHash<QString, QString> code_of_word;
};

// The hash is built on the first call; C++ makes concurrent first callers wait for that one build,
// and afterwards it is only read.
const Lookup& lookup()
{
    static const Lookup table = [] {
        Lookup t;
        for (const KnownLanguage& l : known_languages()) {
            const QString code = QString::fromLatin1(l.code);
            // The code is a key to itself, so "fr" is answered here without asking QLocale.
            t.code_of_word.insert(code, code);
            for (const char* w : l.words) {
                // The words hold accented letters in UTF-8, so reading them as Latin-1 would
                // garble "français" and it would never be found.
                t.code_of_word.insert(QString::fromUtf8(w), code);
            }
        }
        return t;
    }();
    return table;
}

} // namespace

// The order of the steps matters: the listed words come first, so "VF" becomes "vf" and gives "fr"
// before its two letters can be tried as an ISO code. "fre" is not listed, passes the length and
// letter tests, and reaches "fr" through QLocale.
QString language_code(const QString& word)
{
    const QString w = word.trimmed().toLower();
    if (w.isEmpty()) {
        return QString();
    }
    const auto known = lookup().code_of_word.constFind(w);
    if (known != lookup().code_of_word.constEnd()) {
        return *known;
    }
    // The ISO codes of two and three letters ("fre" and "fra", "ger" and "deu"): QLocale
    // knows them all. Longer words are names, and only the ones listed above are read.
    if (w.size() < 2 || w.size() > 3) {
        return QString();
    }
    // Three characters may still be something like "5.1"; whatever is not plain a to z is refused
    // before QLocale is asked.
    for (const QChar c : w) {
        if (c < QLatin1Char('a') || c > QLatin1Char('z')) {
            return QString();
        }
    }
    // Not ISO 639-3: its thousands of codes would read words like "sdh" as a language.
    const QLocale::Language language =
        QLocale::codeToLanguage(w, QLocale::ISO639Part1 | QLocale::ISO639Part2);
    if (language == QLocale::AnyLanguage || language == QLocale::C) {
        return QString();
    }
    // Some languages have no two-letter code, Filipino for one: the three-letter code is then
    // returned ("fil"), so callers must not count on a length of two.
    const QString code = QLocale::languageToCode(language, QLocale::ISO639Part1);
    return code.isEmpty() ? QLocale::languageToCode(language, QLocale::ISO639Part2) : code;
}

QString french_language_name(QLocale::Language language)
{
    struct Name {
        QLocale::Language language;
        const char* name;
    };
    // The languages films and series are dubbed or subtitled in most often.
    static constexpr Name kNames[] = {
        {QLocale::Afrikaans, "Afrikaans"},
        {QLocale::Albanian, "Albanais"},
        {QLocale::Arabic, "Arabe"},
        {QLocale::Armenian, "Arménien"},
        {QLocale::Basque, "Basque"},
        {QLocale::Bengali, "Bengali"},
        {QLocale::Breton, "Breton"},
        {QLocale::Bulgarian, "Bulgare"},
        {QLocale::Cantonese, "Cantonais"},
        {QLocale::Catalan, "Catalan"},
        {QLocale::Chinese, "Chinois"},
        {QLocale::Corsican, "Corse"},
        {QLocale::Croatian, "Croate"},
        {QLocale::Czech, "Tchèque"},
        {QLocale::Danish, "Danois"},
        {QLocale::Dutch, "Néerlandais"},
        {QLocale::English, "Anglais"},
        {QLocale::Esperanto, "Espéranto"},
        {QLocale::Estonian, "Estonien"},
        {QLocale::Filipino, "Filipino"},
        {QLocale::Finnish, "Finnois"},
        {QLocale::French, "Français"},
        {QLocale::Galician, "Galicien"},
        {QLocale::Georgian, "Géorgien"},
        {QLocale::German, "Allemand"},
        {QLocale::Greek, "Grec"},
        {QLocale::Hebrew, "Hébreu"},
        {QLocale::Hindi, "Hindi"},
        {QLocale::Hungarian, "Hongrois"},
        {QLocale::Icelandic, "Islandais"},
        {QLocale::Indonesian, "Indonésien"},
        {QLocale::Irish, "Irlandais"},
        {QLocale::Italian, "Italien"},
        {QLocale::Japanese, "Japonais"},
        {QLocale::Korean, "Coréen"},
        {QLocale::Latin, "Latin"},
        {QLocale::Latvian, "Letton"},
        {QLocale::Lithuanian, "Lituanien"},
        {QLocale::Luxembourgish, "Luxembourgeois"},
        {QLocale::Malay, "Malais"},

        {QLocale::NorwegianBokmal, "Norvégien"},
        {QLocale::NorwegianNynorsk, "Norvégien"},
        {QLocale::Occitan, "Occitan"},
        {QLocale::Persian, "Persan"},
        {QLocale::Polish, "Polonais"},
        {QLocale::Portuguese, "Portugais"},
        {QLocale::Romanian, "Roumain"},
        {QLocale::Russian, "Russe"},
        {QLocale::Serbian, "Serbe"},
        {QLocale::Slovak, "Slovaque"},
        {QLocale::Slovenian, "Slovène"},
        {QLocale::Spanish, "Espagnol"},
        {QLocale::Swedish, "Suédois"},
        {QLocale::Tamil, "Tamoul"},
        {QLocale::Thai, "Thaï"},
        {QLocale::Turkish, "Turc"},
        {QLocale::Ukrainian, "Ukrainien"},
        {QLocale::Urdu, "Ourdou"},
        {QLocale::Vietnamese, "Vietnamien"},
        {QLocale::Welsh, "Gallois"},
    };
    // Tested before the table, because the fallback at the end would otherwise return QLocale's
    // own label for the C locale.
    if (language == QLocale::AnyLanguage || language == QLocale::C) {
        return QString();
    }
    for (const Name& entry : kNames) {
        if (entry.language == language) {
            return QString::fromUtf8(entry.name);
        }
    }
    return QLocale::languageToString(language);
}

// "ger" becomes "de", then QLocale::German, then "Allemand". The code may have three letters,
// which codeToLanguage() accepts here as no code type is imposed on it.
QString french_language_name(const QString& word)
{
    const QString code = language_code(word);
    return code.isEmpty() ? QString() : french_language_name(QLocale::codeToLanguage(code));
}

} // namespace orvela
