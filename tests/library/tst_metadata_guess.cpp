#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>

#include "library/metadata_guess.h"

using namespace orvela;

namespace {

const QVariant kNull;

QSet<QString> word_set(const QStringList& words)
{
    return QSet<QString>(words.cbegin(), words.cend());
}

} // namespace

class TestMetadataGuess : public QObject {
    Q_OBJECT

private slots:
    void guesses_metadata_data();
    void guesses_metadata();
    void cleans_video_titles_data();
    void cleans_video_titles();
    void folder_is_parent_name_only_data();
    void folder_is_parent_name_only();
    void builds_smart_title_keys_data();
    void builds_smart_title_keys();
    void finds_smart_common_words_data();
    void finds_smart_common_words();
    void null_and_empty_titles();
    void stopwords();
};

void TestMetadataGuess::guesses_metadata_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("clean_title");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("media_type");
    QTest::addColumn<QVariant>("season");
    QTest::addColumn<QVariant>("episode");

    const QString dir = QStringLiteral("/home/user/Vidéos/");
    const QString film = QStringLiteral("Film");
    const QString serie = QStringLiteral("Série");

    // The reference table of file names.
    QTest::newRow("film with release noise") << dir + "The.Matrix.1999.1080p.BluRay.x264.mkv"
                                             << "The Matrix"
                                             << "the matrix"
                                             << "1999" << film << kNull << kNull;
    QTest::newRow("SxxEyy with underscores") << dir + "breaking_bad_S02E05_720p.mkv"
                                             << "Breaking bad"
                                             << "breaking bad"
                                             << "" << serie << QVariant(2) << QVariant(5);
    QTest::newRow("NxNN form") << dir + "Dr.House.3x07.FRENCH.mkv"
                               << "Dr House"
                               << "dr house"
                               << "" << serie << QVariant(3) << QVariant(7);
    QTest::newRow("second form wins") << dir + "The.Office.s03e12.1x05.mkv"
                                      << "The Office"
                                      << "the office"
                                      << "" << serie << QVariant(1) << QVariant(5);
    QTest::newRow("only a year gives the stem") << dir + "1917.mkv"
                                                << "1917"
                                                << "1917"
                                                << "1917" << film << kNull << kNull;
    QTest::newRow("first year-like word is the year") << dir + "2001.A.Space.Odyssey.1968.mkv"
                                                      << "A Space Odyssey 1968"
                                                      << "a space odyssey 1968"
                                                      << "2001" << film << kNull << kNull;
    QTest::newRow("every copy of the year removed") << dir + "Film.2020.2020.mkv"
                                                    << "Film"
                                                    << "film"
                                                    << "2020" << film << kNull << kNull;
    QTest::newRow("three-digit episode not recognised") << dir + "Série.S1E100.mkv"
                                                        << "Série S1E100"
                                                        << "série s1e100"
                                                        << "" << film << kNull << kNull;
    QTest::newRow("only separators gives the raw stem") << dir + "___.mkv"
                                                        << "___"
                                                        << "___"
                                                        << "" << film << kNull << kNull;

    // Whole words in the Unicode sense: an accented letter glued to a token keeps it a word.
    QTest::newRow("year glued to an accented letter") << dir + "Été1999.mkv"
                                                      << "Été1999"
                                                      << "été1999"
                                                      << "" << film << kNull << kNull;
    QTest::newRow("token glued to an accented letter") << dir + "Frenché.éMulti.Multi.mkv"
                                                       << "Frenché éMulti"
                                                       << "frenché émulti"
                                                       << "" << film << kNull << kNull;
    QTest::newRow("token glued to a Greek letter") << dir + "Ωmulti.DTS.mkv"
                                                   << "Ωmulti"
                                                   << "ωmulti"
                                                   << "" << film << kNull << kNull;

    // Release tokens: any case, whole words only.
    QTest::newRow("tokens inside longer words kept") << dir + "Multiplicity.1996.Properly.Aachen.mkv"
                                                     << "Multiplicity Properly Aachen"
                                                     << "multiplicity properly aachen"
                                                     << "1996" << film << kNull << kNull;
    QTest::newRow("tokens in mixed case")
        << dir + "Inception.2010.MULTi.TrueFrench.WEB-DL.H265.aAc.4K.RePack.mkv"
        << "Inception"
        << "inception"
        << "2010" << film << kNull << kNull;

    // Year, season and episode details.
    QTest::newRow("year removed inside a longer number") << dir + "Heat.1995.199512.mkv"
                                                         << "Heat 12"
                                                         << "heat 12"
                                                         << "1995" << film << kNull << kNull;
    QTest::newRow("year out of range") << dir + "Metropolis.2100.1899.mkv"
                                       << "Metropolis 2100 1899"
                                       << "metropolis 2100 1899"
                                       << "" << film << kNull << kNull;
    QTest::newRow("lower-case s1e2") << dir + "lost.s1e2.mkv"
                                     << "Lost"
                                     << "lost"
                                     << "" << serie << QVariant(1) << QVariant(2);
    QTest::newRow("upper-case X") << dir + "Dr.House.3X07.mkv"
                                  << "Dr House"
                                  << "dr house"
                                  << "" << serie << QVariant(3) << QVariant(7);
    QTest::newRow("season and episode zero are not null") << dir + "Pilot.S00E00.mkv"
                                                          << "Pilot"
                                                          << "pilot"
                                                          << "" << serie << QVariant(0) << QVariant(0);
    QTest::newRow("glued SxxEyy not a whole word") << dir + "ShowS01E02.mkv"
                                                   << "ShowS01E02"
                                                   << "shows01e02"
                                                   << "" << film << kNull << kNull;
    QTest::newRow("digits of another script") << dir + "Show.S٠١E٠٢.mkv"
                                              << "Show"
                                              << "show"
                                              << "" << serie << QVariant(1) << QVariant(2);
    QTest::newRow("year and episode together") << dir + "Doctor.Who.2005.S01E13.mkv"
                                               << "Doctor Who"
                                               << "doctor who"
                                               << "2005" << serie << QVariant(1) << QVariant(13);

    // Title shaping.
    QTest::newRow("first character upper, rest unchanged") << dir + "iPhone.STORY.mkv"
                                                           << "IPhone STORY"
                                                           << "iphone story"
                                                           << "" << film << kNull << kNull;
    QTest::newRow("accented first letter upper-cased") << dir + "élise.mkv"
                                                       << "Élise"
                                                       << "élise"
                                                       << "" << film << kNull << kNull;
    QTest::newRow("dashes trimmed from the ends") << dir + "-_Alien_-.-.mkv"
                                                  << "Alien"
                                                  << "alien"
                                                  << "" << film << kNull << kNull;
    QTest::newRow("dash inside kept") << dir + "Alien.-.Le.8e.passager.mkv"
                                      << "Alien - Le 8e passager"
                                      << "alien - le 8e passager"
                                      << "" << film << kNull << kNull;

    // Brackets and dashes left behind by the year and episode steps.
    QTest::newRow("Title (Year)") << dir + "Amélie (2001).mp4"
                                  << "Amélie"
                                  << "amélie"
                                  << "2001" << film << kNull << kNull;
    QTest::newRow("Title (Year) with a number in the title") << dir + "OSS 117 (2006).mkv"
                                                             << "OSS 117"
                                                             << "oss 117"
                                                             << "2006" << film << kNull << kNull;
    QTest::newRow("series with year and two dashes")
        << dir + "Doctor Who (2005) - S06E13 - The Wedding of River Song.mkv"
        << "Doctor Who - The Wedding of River Song"
        << "doctor who - the wedding of river song"
        << "2005" << serie << QVariant(6) << QVariant(13);
    QTest::newRow("only a bracketed year gives the stem") << dir + "(1920).mkv"
                                                          << "(1920)"
                                                          << "(1920)"
                                                          << "1920" << film << kNull << kNull;
    QTest::newRow("nested empty brackets") << dir + "Heat ( [ ] ) 1995.mkv"
                                           << "Heat"
                                           << "heat"
                                           << "1995" << film << kNull << kNull;
    QTest::newRow("square and curly brackets around separators")
        << dir + "Alien [1979] {_-_} Director's Cut.mkv"
        << "Alien Director's Cut"
        << "alien director's cut"
        << "1979" << film << kNull << kNull;
    QTest::newRow("brackets of another kind are not a pair") << dir + "Heat (1995].mkv"
                                                             << "Heat ( ]"
                                                             << "heat ( ]"
                                                             << "1995" << film << kNull << kNull;
    QTest::newRow("brackets holding a word kept") << dir + "Heat (Director's Cut) (1995).mkv"
                                                  << "Heat (Director's Cut)"
                                                  << "heat (director's cut)"
                                                  << "1995" << film << kNull << kNull;
    QTest::newRow("episode in brackets") << dir + "Lost [1x05] White Rabbit.mkv"
                                         << "Lost White Rabbit"
                                         << "lost white rabbit"
                                         << "" << serie << QVariant(1) << QVariant(5);
    QTest::newRow("three dashes become one") << dir + "Dark - S01E01 - - Secrets.mkv"
                                             << "Dark - Secrets"
                                             << "dark - secrets"
                                             << "" << serie << QVariant(1) << QVariant(1);
    QTest::newRow("hyphen inside a word untouched") << dir + "Spider-Man (2002).mkv"
                                                    << "Spider-Man"
                                                    << "spider-man"
                                                    << "2002" << film << kNull << kNull;
    QTest::newRow("hyphen next to an emptied bracket") << dir + "Spider-Man - (2002) - Far-From-Home.mkv"
                                                       << "Spider-Man - Far-From-Home"
                                                       << "spider-man - far-from-home"
                                                       << "2002" << film << kNull << kNull;

    // The stem is the name without its last suffix only.
    QTest::newRow("only the last suffix goes") << dir + "Kill.Bill.Vol.1.avi"
                                               << "Kill Bill Vol 1"
                                               << "kill bill vol 1"
                                               << "" << film << kNull << kNull;
    QTest::newRow("dot and year in a folder name") << "/media/Films.2020.Collection/Alien.mkv"
                                                   << "Alien"
                                                   << "alien"
                                                   << "" << film << kNull << kNull;
    QTest::newRow("no suffix, dotted folder") << "/media/my.videos/Heat"
                                              << "Heat"
                                              << "heat"
                                              << "" << film << kNull << kNull;
    QTest::newRow("name starting with a dot") << dir + ".mkv"
                                              << "Mkv"
                                              << "mkv"
                                              << "" << film << kNull << kNull;
}

void TestMetadataGuess::guesses_metadata()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(QString, clean_title);
    QFETCH(QString, year);
    QFETCH(QString, media_type);
    QFETCH(QVariant, season);
    QFETCH(QVariant, episode);

    const GuessedMetadata meta = guess_metadata(path);
    QCOMPARE(meta.title, title);
    QCOMPARE(meta.clean_title, clean_title);
    QCOMPARE(meta.year, year);
    QCOMPARE(meta.media_type, media_type);
    QCOMPARE(meta.season.isNull(), season.isNull());
    QCOMPARE(meta.episode.isNull(), episode.isNull());
    if (!season.isNull()) {
        QCOMPARE(meta.season.typeId(), QMetaType::Int);
        QCOMPARE(meta.season.toInt(), season.toInt());
        QCOMPARE(meta.episode.typeId(), QMetaType::Int);
        QCOMPARE(meta.episode.toInt(), episode.toInt());
    }
    QVERIFY(!meta.title.isEmpty());
}

void TestMetadataGuess::cleans_video_titles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("cleaned");

    QTest::newRow("release noise") << "/v/The.Matrix.1999.1080p.BluRay.x264.mkv"
                                   << "The Matrix 1999";
    QTest::newRow("all tokens") << "/v/a.1080p.720p.2160p.4k.bluray.brrip.webrip.web-dl.x264.x265.h264.h265."
                                   "dvdrip.hdrip.aac.dts.truefrench.french.multi.vostfr.proper.repack.b.mkv"
                                << "a b";
    QTest::newRow("last suffix only") << "/v/archive.tar.gz"
                                      << "archive tar";
    QTest::newRow("runs of separators") << "/v/a__b..c   d.mkv"
                                        << "a b c d";
    QTest::newRow("token inside a word kept") << "/v/Multiplicity.mkv"
                                              << "Multiplicity";
    QTest::newRow("token after an accented letter kept") << "/v/éMulti.mkv"
                                                         << "éMulti";
    QTest::newRow("token before an accented letter kept") << "/v/Frenché.mkv"
                                                          << "Frenché";
    QTest::newRow("upper-case token") << "/v/Amélie.FRENCH.DVDRIP.mkv"
                                      << "Amélie";
    QTest::newRow("nothing left") << "/v/1080p.mkv"
                                  << "";
}

void TestMetadataGuess::cleans_video_titles()
{
    QFETCH(QString, path);
    QFETCH(QString, cleaned);
    QCOMPARE(clean_video_title(path), cleaned);
}

void TestMetadataGuess::folder_is_parent_name_only_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");

    QTest::newRow("deep path") << "/home/user/Séries/Dr House/Saison 3/Dr.House.3x07.mkv"
                               << "Saison 3";
    QTest::newRow("dotted folder") << "/media/Films.2020.Collection/Alien.mkv"
                                   << "Films.2020.Collection";
    QTest::newRow("repeated separators") << "/media//Films///Alien.mkv"
                                         << "Films";
    QTest::newRow("current-folder component") << "/media/Films/./Alien.mkv"
                                              << "Films";
    QTest::newRow("file at the root") << "/Alien.mkv"
                                      << "";
    QTest::newRow("bare file name") << "Alien.mkv"
                                    << "";
    QTest::newRow("relative path") << "Films/Alien.mkv"
                                   << "Films";
}

void TestMetadataGuess::folder_is_parent_name_only()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(guess_metadata(path).folder, folder);
}

void TestMetadataGuess::builds_smart_title_keys_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");

    // The reference table of titles.
    QTest::newRow("Toy Story 3") << "Toy Story 3"
                                 << "toy story";
    QTest::newRow("Le Seigneur des Anneaux 2") << "Le Seigneur des Anneaux 2"
                                               << "seigneur";
    QTest::newRow("Rocky II") << "Rocky II"
                              << "rocky";
    QTest::newRow("L'Âge de glace 2") << "L'Âge de glace 2"
                                      << "âge glace";
    QTest::newRow("Up") << "Up"
                        << "up";
    QTest::newRow("La Partie 2") << "La Partie 2"
                                 << "";
    QTest::newRow("Harry Potter 1999 Édition") << "Harry Potter 1999 Édition"
                                               << "harry";
    QTest::newRow("Mad Max") << "Mad Max"
                             << "mad max";

    QTest::newRow("episode tokens removed") << "Dr House S03E07 3x08"
                                            << "dr house";
    QTest::newRow("roman numeral x") << "Malcolm X"
                                     << "malcolm";
    QTest::newRow("every year and number removed") << "Ali 2001 42 Baba"
                                                   << "ali baba";
    QTest::newRow("numeral glued by underscore") << "Up_II"
                                                 << "up ii";
    QTest::newRow("roman numeral glued to an accented letter") << "Ixé Story"
                                                               << "ixé story";
    QTest::newRow("year glued to an accented letter") << "Été1999 Plage"
                                                      << "été1999";
    QTest::newRow("letters outside the kept set split words") << "Señor Ñandú"
                                                              << "se or";
    QTest::newRow("apostrophe splits") << "Ocean's Eleven"
                                       << "ocean";
}

void TestMetadataGuess::builds_smart_title_keys()
{
    QFETCH(QString, title);
    QFETCH(QString, key);
    QCOMPARE(smart_title_key(title), key);
}

void TestMetadataGuess::finds_smart_common_words_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("words");

    // The reference table of titles.
    QTest::newRow("Toy Story 3") << "Toy Story 3" << QStringList{"story"};
    QTest::newRow("Le Seigneur des Anneaux 2")
        << "Le Seigneur des Anneaux 2" << QStringList{"seigneur", "anneaux"};
    QTest::newRow("Rocky II") << "Rocky II" << QStringList{"rocky"};
    QTest::newRow("L'Âge de glace 2") << "L'Âge de glace 2" << QStringList{"glace"};
    QTest::newRow("Up") << "Up" << QStringList{};
    QTest::newRow("La Partie 2") << "La Partie 2" << QStringList{};
    QTest::newRow("Harry Potter 1999 Édition")
        << "Harry Potter 1999 Édition" << QStringList{"harry", "potter", "1999", "édition"};
    QTest::newRow("Mad Max") << "Mad Max" << QStringList{};

    QTest::newRow("episode token kept as a word") << "Lost S01E02" << QStringList{"lost", "s01e02"};
    QTest::newRow("stopwords dropped") << "The Movie Chapter Episode Saison Dune" << QStringList{"dune"};
    QTest::newRow("repeated words once") << "Dune DUNE dune" << QStringList{"dune"};
}

void TestMetadataGuess::finds_smart_common_words()
{
    QFETCH(QString, title);
    QFETCH(QStringList, words);
    QCOMPARE(smart_common_words(title), word_set(words));
}

void TestMetadataGuess::null_and_empty_titles()
{
    QCOMPARE(smart_title_key(QString()), QString());
    QCOMPARE(smart_title_key(QStringLiteral("")), QString());
    QVERIFY(smart_common_words(QString()).isEmpty());
    QVERIFY(smart_common_words(QStringLiteral("   ")).isEmpty());
}

void TestMetadataGuess::stopwords()
{
    const QSet<QString>& words = SMART_STOPWORDS();
    QCOMPARE(words.size(), 25);
    for (const QString& word : words) {
        QCOMPARE(word, word.toLower());
    }
    QVERIFY(words.contains(QStringLiteral("chapitre")));
    QVERIFY(words.contains(QStringLiteral("d")));
}

QTEST_GUILESS_MAIN(TestMetadataGuess)
#include "tst_metadata_guess.moc"
