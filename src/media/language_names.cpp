#include "media/language_names.h"

#include <QHash>
#include <QLocale>

namespace orvela {

namespace {

struct KnownLanguage {
    const char* code;
    const char* french_name;
    // Other ways files write it, besides the ISO codes QLocale knows: the English and French
    // names, and the release habits ("VF", "VFF", "VFQ" for French dubs).
    QList<const char*> words;
};

const QList<KnownLanguage>& known_languages()
{
    static const QList<KnownLanguage> languages = {
        {"fr", "Français", {"french", "français", "francais", "vf", "vff", "vfq", "vfi", "fr-fr", "fr-ca"}},
        {"en", "Anglais", {"english", "anglais", "en-us", "en-gb"}},
        {"es", "Espagnol", {"spanish", "espagnol", "español", "espanol", "castellano"}},
        {"de", "Allemand", {"german", "allemand", "deutsch"}},
        {"it", "Italien", {"italian", "italien", "italiano"}},
        {"pt", "Portugais", {"portuguese", "portugais", "português", "portugues", "pt-br"}},
        {"nl", "Néerlandais", {"dutch", "néerlandais", "neerlandais", "nederlands"}},
        {"ja", "Japonais", {"japanese", "japonais"}},
        {"zh", "Chinois", {"chinese", "chinois", "mandarin"}},
        {"ko", "Coréen", {"korean", "coréen", "coreen"}},
        {"ru", "Russe", {"russian", "russe"}},
        {"ar", "Arabe", {"arabic", "arabe"}},
        {"pl", "Polonais", {"polish", "polonais"}},
        {"sv", "Suédois", {"swedish", "suédois", "suedois"}},
        {"da", "Danois", {"danish", "danois"}},
        {"nb", "Norvégien", {"norwegian", "norvégien", "norvegien"}},
        {"fi", "Finnois", {"finnish", "finnois"}},
        {"tr", "Turc", {"turkish", "turc"}},
        {"el", "Grec", {"greek", "grec"}},
        {"he", "Hébreu", {"hebrew", "hébreu", "hebreu"}},
        {"hi", "Hindi", {"hindi"}},
        {"cs", "Tchèque", {"czech", "tchèque", "tcheque"}},
        {"hu", "Hongrois", {"hungarian", "hongrois"}},
        {"ro", "Roumain", {"romanian", "roumain"}},
        {"uk", "Ukrainien", {"ukrainian", "ukrainien"}},
        {"ca", "Catalan", {"catalan"}},
        {"eu", "Basque", {"basque"}},
        {"br", "Breton", {"breton"}},
        {"vi", "Vietnamien", {"vietnamese", "vietnamien"}},
        {"th", "Thaï", {"thai", "thaï"}},
        {"id", "Indonésien", {"indonesian", "indonésien"}},
        {"fa", "Persan", {"persian", "persan", "farsi"}},
    };
    return languages;
}

struct Lookup {
    QHash<QString, QString> code_of_word;
    QHash<QString, QString> french_of_code;
};

const Lookup& lookup()
{
    static const Lookup table = [] {
        Lookup t;
        for (const KnownLanguage& l : known_languages()) {
            const QString code = QString::fromLatin1(l.code);
            t.code_of_word.insert(code, code);
            t.french_of_code.insert(code, QString::fromUtf8(l.french_name));
            for (const char* w : l.words) {
                t.code_of_word.insert(QString::fromUtf8(w), code);
            }
        }
        return t;
    }();
    return table;
}

} // namespace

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
    const QString code = QLocale::languageToCode(language, QLocale::ISO639Part1);
    return code.isEmpty() ? QLocale::languageToCode(language, QLocale::ISO639Part2) : code;
}

QString french_language_name(const QString& word)
{
    const QString code = language_code(word);
    if (code.isEmpty()) {
        return QString();
    }
    const auto french = lookup().french_of_code.constFind(code);
    if (french != lookup().french_of_code.constEnd()) {
        return *french;
    }
    return QLocale::languageToString(QLocale::codeToLanguage(code));
}

} // namespace orvela
