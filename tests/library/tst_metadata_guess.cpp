// SPDX-License-Identifier: GPL-3.0-or-later
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>

#include "library/metadata_guess.h"
#include "library/release_vocabulary.h"

using namespace orvela;

namespace {

// A default-constructed QVariant is null, which the tables use for "no season" or "no episode". It
// has to stay distinct from QVariant(0), since S00E00 is a real season and episode.
const QVariant kNull;

// The rows list expected words in reading order, but smart_common_words() gives a set. Converting
// the list first makes the comparison independent of order.
QSet<QString> word_set(const QStringList& words)
{
    return QSet<QString>(words.cbegin(), words.cend());
}

} // namespace

// Table-driven checks of the name parser and of the helpers built around it. Qt Test pairs each
// slot with the one of the same name plus _data: the _data slot fills a table, then the test slot
// runs once per row and reads that row with QFETCH or QTEST. Most tables feed a made-up path to
// guess_metadata() and compare the fields of the result; no video file has to exist. The saga key
// table chains two steps, passing the guessed title on to smart_title_key(). A change to a parsing
// rule usually shows up in several tables, so a row should be read together with its neighbours.
class TestMetadataGuess : public QObject {
    Q_OBJECT

private slots:
    void guesses_metadata_data();
    void guesses_metadata();
    void knows_release_words_data();
    void knows_release_words();
    void reads_episode_titles_data();
    void reads_episode_titles();
    void cleans_video_titles_data();
    void cleans_video_titles();
    void folder_is_parent_name_only_data();
    void folder_is_parent_name_only();
    void builds_smart_title_keys_data();
    void builds_smart_title_keys();
    void release_names_share_the_saga_key_data();
    void release_names_share_the_saga_key();
    void finds_smart_common_words_data();
    void finds_smart_common_words();
    void null_and_empty_titles();
    void stopwords();
};

// Each row gives a path and the six fields expected from it. Season and episode travel as
// QVariant, not int, so that a row can ask for null. Many rows come in pairs that look alike but
// expect opposite results; together they fix where a rule stops, so loosening a rule for one row
// tends to break its partner.
void TestMetadataGuess::guesses_metadata_data()
{
    // The column names must match the variable names given to QFETCH in guesses_metadata(), and
    // each row must stream its values in this order with these exact types. That is why the rows
    // write QVariant(2) and not a plain 2.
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
    // An underscore is a word character for \b in a regular expression, so S02E05 between two
    // underscores is a whole word only if underscores count as separators. The title also shows
    // that just the first letter is raised: "Breaking bad", not "Breaking Bad".
    QTest::newRow("SxxEyy with underscores") << dir + "breaking_bad_S02E05_720p.mkv"
                                             << "Breaking bad"
                                             << "breaking bad"
                                             << "" << serie << QVariant(2) << QVariant(5);
    QTest::newRow("NxNN form") << dir + "Dr.House.3x07.FRENCH.mkv"
                               << "Dr House"
                               << "dr house"
                               << "" << serie << QVariant(3) << QVariant(7);
    // Both episode forms are present and disagree: s03e12 against 1x05. The NxNN form decides the
    // numbers, giving season 1 and episode 5, while the title still ends before the earlier form.
    QTest::newRow("second form wins") << dir + "The.Office.s03e12.1x05.mkv"
                                      << "The Office"
                                      << "the office"
                                      << "" << serie << QVariant(1) << QVariant(5);
    // Taking the year out would leave nothing to show, so the title falls back to the stem. The
    // year is reported all the same, so 1917 appears in both fields.
    QTest::newRow("only a year gives the stem") << dir + "1917.mkv"
                                                << "1917"
                                                << "1917"
                                                << "1917" << film << kNull << kNull;
    // With no release noise in the name, the first year-like word is taken, 2001, and 1968 stays
    // in the title. Compare the Blade Runner row, where a year standing right before noise is
    // preferred over an earlier one.
    QTest::newRow("first year-like word is the year") << dir + "2001.A.Space.Odyssey.1968.mkv"
                                                      << "A Space Odyssey 1968"
                                                      << "a space odyssey 1968"
                                                      << "2001" << film << kNull << kNull;
    QTest::newRow("every copy of the year removed") << dir + "Film.2020.2020.mkv"
                                                    << "Film"
                                                    << "film"
                                                    << "2020" << film << kNull << kNull;
    // The episode part takes fewer than three digits here. S1E100 must not be cut down to episode
    // 10 with a stray 0 either: the whole token stays in the title and the file remains a film.
    QTest::newRow("three-digit episode not recognised") << dir + "Série.S1E100.mkv"
                                                        << "Série S1E100"
                                                        << "série s1e100"
                                                        << "" << film << kNull << kNull;
    // Once separators are turned into spaces and trimmed, nothing is left, so the stem comes back
    // untouched, underscores included. This is one of the cases behind the check that a title is
    // not empty.
    QTest::newRow("only separators gives the raw stem") << dir + "___.mkv"
                                                        << "___"
                                                        << "___"
                                                        << "" << film << kNull << kNull;

    // Whole words in the Unicode sense: an accented letter glued to a token keeps it a word.
    QTest::newRow("year glued to an accented letter") << dir + "Été1999.mkv"
                                                      << "Été1999"
                                                      << "été1999"
                                                      << "" << film << kNull << kNull;
    // Only the last word, a plain Multi, is removed. With ASCII-only word boundaries the é would
    // count as a break, and both "French" in Frenché and "Multi" in éMulti would be cut out.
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
    // The tokens are written in odd case on purpose, so matching has to ignore case. The
    // lower-cased clean title must not be the only place where that happens, since the displayed
    // title is checked too.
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
    // Marks both ends of the accepted range from outside: 1899 is too early and 2100 too late.
    // Neither is taken as the year, so both stay in the title in the order they were written.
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
    // Zero is a valid number for both parts. Code that tests the value for truth, or uses 0 to
    // mean "not found", would turn this series into a film.
    QTest::newRow("season and episode zero are not null") << dir + "Pilot.S00E00.mkv"
                                                          << "Pilot"
                                                          << "pilot"
                                                          << "" << serie << QVariant(0) << QVariant(0);
    // There is no word boundary between "Show" and S01E02, so the token is not an episode mark.
    // The name stays whole and the type stays film.
    QTest::newRow("glued SxxEyy not a whole word") << dir + "ShowS01E02.mkv"
                                                   << "ShowS01E02"
                                                   << "shows01e02"
                                                   << "" << film << kNull << kNull;
    // The digits are Arabic-Indic and read 01 and 02. They match as Unicode digits and must then
    // be converted by value, giving season 1 and episode 2 as ordinary integers.
    QTest::newRow("digits of another script") << dir + "Show.S٠١E٠٢.mkv"
                                              << "Show"
                                              << "show"
                                              << "" << serie << QVariant(1) << QVariant(2);
    // Mixes ASCII 19 with Arabic-Indic 01. The stored year is expected in ASCII digits, "1901", so
    // the matched text cannot be copied into the field as it stands.
    QTest::newRow("year ending in digits of another script") << dir + "Film.19٠١.mkv"
                                                             << "Film"
                                                             << "film"
                                                             << "1901" << film << kNull << kNull;
    QTest::newRow("year and episode together") << dir + "Doctor.Who.2005.S01E13.mkv"
                                               << "Doctor Who"
                                               << "doctor who"
                                               << "2005" << serie << QVariant(1) << QVariant(13);

    // Title shaping.
    QTest::newRow("first character upper, rest unchanged") << dir + "iPhone.STORY.mkv"
                                                           << "IPhone STORY"
                                                           << "iphone story"
                                                           << "" << film << kNull << kNull;
    // The first letter is not ASCII, so raising it needs Unicode case mapping. The clean title
    // goes the other way, back to a lower-case é.
    QTest::newRow("accented first letter upper-cased") << dir + "élise.mkv"
                                                       << "Élise"
                                                       << "élise"
                                                       << "" << film << kNull << kNull;
    QTest::newRow("dashes trimmed from the ends") << dir + "-_Alien_-.-.mkv"
                                                  << "Alien"
                                                  << "alien"
                                                  << "" << film << kNull << kNull;
    // A dash standing between words is part of the title, unlike one at either end. The 8 in "8e"
    // is glued to a letter and must not be read as a number of its own.
    QTest::newRow("dash inside kept") << dir + "Alien.-.Le.8e.passager.mkv"
                                      << "Alien - Le 8e passager"
                                      << "alien - le 8e passager"
                                      << "" << film << kNull << kNull;

    // Brackets and dashes left behind by the year and episode steps.
    QTest::newRow("Title (Year)") << dir + "Amélie (2001).mp4"
                                  << "Amélie"
                                  << "amélie"
                                  << "2001" << film << kNull << kNull;
    // Shows that 117 stays in the title when a bracketed year follows. A number at the end of a
    // title can be an absolute episode elsewhere in this table, so the year counts as a sign of a
    // film here.
    QTest::newRow("Title (Year) with a number in the title") << dir + "OSS 117 (2006).mkv"
                                                             << "OSS 117"
                                                             << "oss 117"
                                                             << "2006" << film << kNull << kNull;
    // Taking out 2005 leaves an empty pair of brackets, and the episode leaves a dash on each
    // side. All of these go, and the words after the episode belong to episode_title rather than
    // to the title.
    QTest::newRow("series with year and two dashes")
        << dir + "Doctor Who (2005) - S06E13 - The Wedding of River Song.mkv"
        << "Doctor Who"
        << "doctor who"
        << "2005" << serie << QVariant(6) << QVariant(13);
    // Removing the year empties the brackets, removing the brackets empties the title, and the
    // stem "(1920)" is then used with its brackets.
    QTest::newRow("only a bracketed year gives the stem") << dir + "(1920).mkv"
                                                          << "(1920)"
                                                          << "(1920)"
                                                          << "1920" << film << kNull << kNull;
    // The inner pair is empty from the start, but the outer one becomes empty only after the inner
    // pair is gone. A single pass over the brackets would leave "( )" behind.
    QTest::newRow("nested empty brackets") << dir + "Heat ( [ ] ) 1995.mkv"
                                           << "Heat"
                                           << "heat"
                                           << "1995" << film << kNull << kNull;
    // Brackets that hold nothing but separators are dropped like empty ones, here {_-_}. The
    // edition that follows is noise at the end of the name, so only "Alien" remains.
    QTest::newRow("square and curly brackets around separators")
        << dir + "Alien [1979] {_-_} Director's Cut.mkv"
        << "Alien"
        << "alien"
        << "1979" << film << kNull << kNull;
    // An opening ( and a closing ] do not make a pair, so they are not cleaned up once the year is
    // gone. The space between them in "Heat ( ]" is where 1995 stood.
    QTest::newRow("brackets of another kind are not a pair") << dir + "Heat (1995].mkv"
                                                             << "Heat ( ]"
                                                             << "heat ( ]"
                                                             << "1995" << film << kNull << kNull;
    // Brackets go because of what they hold, not because they are brackets. "(Part 2)" has words
    // of the title and stays, while the next row has the same shape around an edition and loses
    // it.
    QTest::newRow("brackets holding a word kept") << dir + "Heat (Part 2) (1995).mkv"
                                                  << "Heat (Part 2)"
                                                  << "heat (part 2)"
                                                  << "1995" << film << kNull << kNull;
    QTest::newRow("bracketed edition is release noise") << dir + "Heat (Director's Cut) (1995).mkv"
                                                        << "Heat"
                                                        << "heat"
                                                        << "1995" << film << kNull << kNull;
    // The title ends at the episode, which lies inside a bracket. The opening [ in front of it
    // must go as well, or the title would end in a lone bracket.
    QTest::newRow("episode in brackets") << dir + "Lost [1x05] White Rabbit.mkv"
                                         << "Lost"
                                         << "lost"
                                         << "" << serie << QVariant(1) << QVariant(5);
    QTest::newRow("three dashes become one") << dir + "Dark - S01E01 - - Secrets.mkv"
                                             << "Dark"
                                             << "dark"
                                             << "" << serie << QVariant(1) << QVariant(1);
    QTest::newRow("hyphen inside a word untouched") << dir + "Spider-Man (2002).mkv"
                                                    << "Spider-Man"
                                                    << "spider-man"
                                                    << "2002" << film << kNull << kNull;
    // Both spaced dashes next to the emptied bracket go, but the hyphen in Spider-Man has no
    // spaces around it and stays. The text after the bracketed year is left out of the title,
    // unlike a subtitle that comes before the year.
    QTest::newRow("hyphen next to an emptied bracket") << dir + "Spider-Man - (2002) - Far-From-Home.mkv"
                                                       << "Spider-Man"
                                                       << "spider-man"
                                                       << "2002" << film << kNull << kNull;

    // Release names as they are found in video folders: the title stops at the first mark
    // (episode, year before noise, resolution, source, codec...), noise and groups go.
    QTest::newRow("French release") << dir + "Le.Grand.Bleu.1988.TRUEFRENCH.1080p.BluRay.x264-LOST.mkv"
                                    << "Le Grand Bleu"
                                    << "le grand bleu"
                                    << "1988" << film << kNull << kNull;
    // The title ends at S01E02, so nothing after it can leak in: language, resolution, service,
    // source, audio and the group glued to the codec by a hyphen.
    QTest::newRow("streaming release of a series")
        << dir + "Lupin.S01E02.MULTi.1080p.NF.WEB-DL.DDP5.1.x264-FRATERNiTY.mkv"
        << "Lupin"
        << "lupin"
        << "" << serie << QVariant(1) << QVariant(2);
    QTest::newRow("episode title out of the title")
        << dir + "Breaking.Bad.S01E03.And.the.Bags.in.the.River.720p.BluRay.x264-DEMAND.mkv"
        << "Breaking Bad"
        << "breaking bad"
        << "" << serie << QVariant(1) << QVariant(3);
    // A bracketed group may open the name. It has to be skipped before looking for the mark that
    // ends the title, because ending at the first bracket would give an empty title.
    QTest::newRow("bracketed group at the start") << dir + "[YTS.MX] Inception (2010) [720p] [BluRay].mp4"
                                                  << "Inception"
                                                  << "inception"
                                                  << "2010" << film << kNull << kNull;
    // A number after a spaced dash, in a name with a bracketed group and a resolution, is an
    // episode counted from the start of the show. The season is therefore null: the name gives
    // none, and 1 would be a guess.
    QTest::newRow("anime with group and checksum") << dir + "[SubsPlease] Frieren - 12 (1080p) [A1B2C3D4].mkv"
                                                   << "Frieren"
                                                   << "frieren"
                                                   << "" << serie << kNull << QVariant(12);
    QTest::newRow("season folder and NxNN") << "/séries/Friends/Saison 10/Friends - 10x17 - The Last One.avi"
                                            << "Friends"
                                            << "friends"
                                            << "" << serie << QVariant(10) << QVariant(17);
    // Two words look like years. 2017 stands right before 1080p, so it is the year, and 2049 goes
    // back to the title. The rule of taking the first one would give the title "Blade Runner" and
    // the year 2049.
    QTest::newRow("year in the title, year before noise")
        << dir + "Blade.Runner.2049.2017.1080p.BluRay.x264-SPARKS.mkv"
        << "Blade Runner 2049"
        << "blade runner 2049"
        << "2017" << film << kNull << kNull;
    // The same rule with nothing but years: 2009 stands before the noise, so 2012 is the title. It
    // is a real title here, not the fallback to the stem.
    QTest::newRow("title that is a year") << dir + "2012.2009.1080p.BluRay.x264-METiS.mkv"
                                          << "2012"
                                          << "2012"
                                          << "2009" << film << kNull << kNull;
    QTest::newRow("number title stays a film") << dir + "1917.2019.1080p.BluRay.x264-AAA.mkv"
                                               << "1917"
                                               << "1917"
                                               << "2019" << film << kNull << kNull;
    // FRENCH is a release word, but here a title word and the year come after it, not noise.
    // Compare the KOREAN row, where the language lies between the year and the resolution and is
    // dropped.
    QTest::newRow("weak noise word inside a title") << dir + "The.French.Dispatch.2021.1080p.WEB-DL.mkv"
                                                    << "The French Dispatch"
                                                    << "the french dispatch"
                                                    << "2021" << film << kNull << kNull;
    // Web alone is weak noise: it counts as a source only when other noise backs it up. The name
    // has none, so the word stays, even though it comes last.
    QTest::newRow("weak noise word ending a title") << dir + "Charlotte's Web.avi"
                                                    << "Charlotte's Web"
                                                    << "charlotte's web"
                                                    << "" << film << kNull << kNull;
    QTest::newRow("weak words before noise") << dir + "Parasite.2019.KOREAN.1080p.BluRay.x264.DTS-FGT.mkv"
                                             << "Parasite"
                                             << "parasite"
                                             << "2019" << film << kNull << kNull;
    // The year is followed by an edition and only then by the resolution. The edition counts as
    // noise, so 1979 still stands before noise, and neither it nor "Directors Cut" reaches the
    // title. The missing apostrophe must make no difference.
    QTest::newRow("edition after the year") << dir + "Alien.1979.Directors.Cut.1080p.BluRay.x264-AMIABLE.mkv"
                                            << "Alien"
                                            << "alien"
                                            << "1979" << film << kNull << kNull;
    QTest::newRow("French edition at the end") << dir + "Le Grand Bleu (1988) - Version Longue.mkv"
                                               << "Le Grand Bleu"
                                               << "le grand bleu"
                                               << "1988" << film << kNull << kNull;
    QTest::newRow("French edition before noise") << dir + "Le.Seigneur.des.Anneaux.La.Communauté.de.l'Anneau."
                                                          "2001.Version.Longue.MULTi.1080p.BluRay.x264.mkv"
                                                 << "Le Seigneur des Anneaux La Communauté de l'Anneau"
                                                 << "le seigneur des anneaux la communauté de l'anneau"
                                                 << "2001" << film << kNull << kNull;
    QTest::newRow("part of a title kept")
        << dir + "Dune.Part.Two.2024.1080p.WEB-DL.DDP5.1.Atmos.H.264-FLUX.mkv"
        << "Dune Part Two"
        << "dune part two"
        << "2024" << film << kNull << kNull;
    // Hyphens and apostrophes inside words survive while the dots around them become spaces.
    // Splitting at any punctuation would break "Qu'est-ce" into three parts.
    QTest::newRow("hyphenated word with an apostrophe")
        << dir + "Qu'est-ce.qu'on.a.fait.au.Bon.Dieu.2014.FRENCH.BDRip.x264.mkv"
        << "Qu'est-ce qu'on a fait au Bon Dieu"
        << "qu'est-ce qu'on a fait au bon dieu"
        << "2014" << film << kNull << kNull;
    // A spaced dash does not end the title by itself, and the 2 before it is a sequel number, not
    // an episode. Only the bracketed year marks the end.
    QTest::newRow("subtitle after a dash kept") << dir + "Les Visiteurs 2 - Les couloirs du temps (1998).avi"
                                                << "Les Visiteurs 2 - Les couloirs du temps"
                                                << "les visiteurs 2 - les couloirs du temps"
                                                << "1998" << film << kNull << kNull;
    QTest::newRow("group glued in brackets") << dir + "Joker.2019.1080p.WEBRip.x264-[YTS.LT].mp4"
                                             << "Joker"
                                             << "joker"
                                             << "2019" << film << kNull << kNull;
    // Each bracket is judged by its content, and all of these are noise, including "[5.1]", whose
    // dot must not split it into two numbers that end up in the title.
    QTest::newRow("bracketed noise after a bracketed year")
        << dir + "Whiplash (2014) [1080p] [BluRay] [5.1] [YTS.MX].mp4"
        << "Whiplash"
        << "whiplash"
        << "2014" << film << kNull << kNull;
    // The first of several rows on one word. Case tells them apart: "Us" is a title word, whether
    // alone or before an episode as in The Last of Us, while "US" before an episode is a country
    // tag and is dropped, with or without brackets.
    QTest::newRow("Us is a word") << dir + "Us.2019.1080p.BluRay.x264.mkv"
                                  << "Us"
                                  << "us"
                                  << "2019" << film << kNull << kNull;
    QTest::newRow("US before an episode is a country") << dir + "Euphoria.US.S02E08.1080p.WEB.H264-GLHF.mkv"
                                                       << "Euphoria"
                                                       << "euphoria"
                                                       << "" << serie << QVariant(2) << QVariant(8);
    QTest::newRow("bracketed country before an episode")
        << dir + "The Office (US) - S05E14 - Stress Relief.mkv"
        << "The Office"
        << "the office"
        << "" << serie << QVariant(5) << QVariant(14);
    QTest::newRow("Us ending a series title")
        << dir + "The.Last.of.Us.S01E03.Long.Long.Time.1080p.HMAX.WEB-DL.mkv"
        << "The Last of Us"
        << "the last of us"
        << "" << serie << QVariant(1) << QVariant(3);
    // The year comes before the episode and the title ends there. Both are kept as fields, so a
    // series can have a year as well as a season and an episode.
    QTest::newRow("year before the episode")
        << dir + "Shogun.2024.S01E01.Anjin.1080p.DSNP.WEB-DL.DDP5.1.H.264-FLUX.mkv"
        << "Shogun"
        << "shogun"
        << "2024" << serie << QVariant(1) << QVariant(1);
    // A file holding two episodes is filed under the first, 17. The next two rows expect the same
    // for a range written with a dash, 23, and with a plus, 1; the second number must not spill
    // into the title.
    QTest::newRow("two episodes") << dir + "Friends.S10E17E18.The.Last.One.720p.BluRay.x264-PSYCHD.mkv"
                                  << "Friends"
                                  << "friends"
                                  << "" << serie << QVariant(10) << QVariant(17);
    QTest::newRow("episode range with a dash") << dir + "Seinfeld.S09E23-E24.The.Finale.1080p.AMZN.WEB-DL.mkv"
                                               << "Seinfeld"
                                               << "seinfeld"
                                               << "" << serie << QVariant(9) << QVariant(23);
    QTest::newRow("episode range with a plus") << dir + "Lost.S01E01+02.Pilot.720p.BluRay.mkv"
                                               << "Lost"
                                               << "lost"
                                               << "" << serie << QVariant(1) << QVariant(1);
    // An episode mark without a season makes the file a series but leaves the season null. The
    // same holds for the Ep., Episode and NofM forms in the rows that follow.
    QTest::newRow("episode without season") << dir + "Band.of.Brothers.E01.Currahee.1080p.BluRay.x264.mkv"
                                            << "Band of Brothers"
                                            << "band of brothers"
                                            << "" << serie << kNull << QVariant(1);
    QTest::newRow("Ep. form") << dir + "Les Revenants Ep. 02.mkv"
                              << "Les Revenants"
                              << "les revenants"
                              << "" << serie << kNull << QVariant(2);
    QTest::newRow("Episode form") << dir + "Planet Earth Episode 12.mp4"
                                  << "Planet Earth"
                                  << "planet earth"
                                  << "" << serie << kNull << QVariant(12);
    // Only the first number of 1of6 is the episode; the total is dropped. The II before it is part
    // of the title and is not read as a season.
    QTest::newRow("NofM form") << dir + "BBC.Planet.Earth.II.1of6.Islands.720p.HDTV.x264.mkv"
                               << "BBC Planet Earth II"
                               << "bbc planet earth ii"
                               << "" << serie << kNull << QVariant(1);
    // A bare number at the end of a title is ambiguous. Here 1071, four digits and too early to be
    // a year, is an episode, while 117, 13 and 3 in the "OSS 117", "Apollo 13" and "Toy Story 3"
    // rows remain part of a film title.
    QTest::newRow("absolute number after a title") << dir + "One Piece 1071.mkv"
                                                   << "One Piece"
                                                   << "one piece"
                                                   << "" << serie << kNull << QVariant(1071);
    QTest::newRow("absolute number after a dash")
        << dir + "[Erai-raws] One Piece - 1071 [1080p][Multiple Subtitle][7F3C2B11].mkv"
        << "One Piece"
        << "one piece"
        << "" << serie << kNull << QVariant(1071);
    // The number has no dash before it, but the group in front and the noise behind give it away.
    // In 1920x1080 the left part looks like a year and the whole like a season and episode; it is
    // a resolution, so the year stays empty and the episode is 1.
    QTest::newRow("fansub release without a dash")
        << dir + "[Coalgirls]_Clannad_After_Story_01_(1920x1080_Blu-Ray_FLAC)_[C0F9E3A5].mkv"
        << "Clannad After Story"
        << "clannad after story"
        << "" << serie << kNull << QVariant(1);
    // The two numbers come from different places: S2 gives the season and the number after the
    // dash gives the episode. S2 also ends the title, which must not read "Vinland Saga S2".
    QTest::newRow("season word then dash number") << dir + "[EMBER] Vinland Saga S2 - 24.mkv"
                                                  << "Vinland Saga"
                                                  << "vinland saga"
                                                  << "" << serie << QVariant(2) << QVariant(24);
    QTest::newRow("number film with no context") << dir + "OSS 117.mkv"
                                                 << "OSS 117"
                                                 << "oss 117"
                                                 << "" << film << kNull << kNull;
    QTest::newRow("two-digit number film") << dir + "Apollo 13.mkv"
                                           << "Apollo 13"
                                           << "apollo 13"
                                           << "" << film << kNull << kNull;
    QTest::newRow("one-digit sequel") << dir + "Toy Story 3.mkv"
                                      << "Toy Story 3"
                                      << "toy story 3"
                                      << "" << film << kNull << kNull;
    // The file name has lost its accents, but a folder above spells the same title with them, so
    // the folder's spelling is used. The direct parent is only a season folder, so the search has
    // to go one level higher.
    QTest::newRow("accents from the series folder")
        << "/séries/Le Bureau des Légendes/Saison 1/Le.Bureau.des.Legendes.S01E02.mkv"
        << "Le Bureau des Légendes"
        << "le bureau des légendes"
        << "" << serie << QVariant(1) << QVariant(2);
    // The folder carries the year too, so it must be cleaned the same way as the file name before
    // the two are compared. Only then does "Amélie" match "Amelie" apart from accents.
    QTest::newRow("accents from the film's folder") << "/films/Amélie (2001)/Amelie.2001.1080p.mkv"
                                                    << "Amélie"
                                                    << "amélie"
                                                    << "2001" << film << kNull << kNull;
    // The folder matches just the first word of the title. Titles must be equal as a whole,
    // accents aside, before the folder's spelling is used; a common beginning is not enough.
    QTest::newRow("a folder of another title changes nothing") << "/films/Éte/Ete.indien.mkv"
                                                               << "Ete indien"
                                                               << "ete indien"
                                                               << "" << film << kNull << kNull;
    // The name is only a number, so the title comes from the folder above the season folder. 106
    // splits into season 1 and episode 06, which agrees with the folder Season 1, so the episode
    // is 6 and not 106.
    QTest::newRow("number under a season folder") << "/séries/The Simpsons/Season 1/106.mkv"
                                                  << "The Simpsons"
                                                  << "the simpsons"
                                                  << "" << serie << QVariant(1) << QVariant(6);
    QTest::newRow("number and episode title under a season folder")
        << "/séries/Futurama/Season 1/106 - A Fishful of Dollars.avi"
        << "Futurama"
        << "futurama"
        << "" << serie << QVariant(1) << QVariant(6);
    // With no season folder, the number alone gives both parts: 106 is season 1, episode 6, and
    // the parent folder gives the title. The next row fixes the limit: 300 would be season 3,
    // episode 0, which is not accepted, so it stays a film.
    QTest::newRow("season and episode number in a series folder")
        << "/séries/The Simpsons/106.mkv"
        << "The Simpsons"
        << "the simpsons"
        << "" << serie << QVariant(1) << QVariant(6);
    QTest::newRow("number with no episode 0 stays a film") << "/films/300.mkv"
                                                           << "300"
                                                           << "300"
                                                           << "" << film << kNull << kNull;
    // Two digits leave no room for a season, so 03 is the episode alone and the season comes from
    // the folder. The title is taken from the folder above it.
    QTest::newRow("bare episode number under Saison") << "/séries/Breaking Bad/Saison 2/03.mkv"
                                                      << "Breaking Bad"
                                                      << "breaking bad"
                                                      << "" << serie << QVariant(2) << QVariant(3);
    // The name has an episode but no season, so the folder S04 fills the gap. The title is in the
    // name this time and ends before the dash.
    QTest::newRow("episode form under an S folder") << "/séries/Dexter/S04/Dexter - Episode 12.mkv"
                                                    << "Dexter"
                                                    << "dexter"
                                                    << "" << serie << QVariant(4) << QVariant(12);
    // The season is the Roman numeral III, written in both the folder and the name, and becomes
    // the integer 3. "Partie 2" comes after E45 and must not replace either number.
    QTest::newRow("Livre folder and Livre in the name")
        << "/séries/Kaamelott/Livre III/Kaamelott.Livre.III.E45.La.Poetique.Partie.2.avi"
        << "Kaamelott"
        << "kaamelott"
        << "" << serie << QVariant(3) << QVariant(45);
    // No folder helps here: "Livre II" in the name gives season 2 and, like an episode mark, ends
    // the title.
    QTest::newRow("Livre in the name only") << dir + "Kaamelott - Livre II - Episode 12 - Le Cas Yvain.avi"
                                            << "Kaamelott"
                                            << "kaamelott"
                                            << "" << serie << QVariant(2) << QVariant(12);
    // Folder and name disagree, season 2 against 3. The name is closer to the file and wins; the
    // folder only fills in what the name leaves out.
    QTest::newRow("SxxEyy in the name wins over the folder")
        << "/séries/The Wire/Season 2/The.Wire.S03E11.Middle.Ground.mkv"
        << "The Wire"
        << "the wire"
        << "" << serie << QVariant(3) << QVariant(11);
    // A full date followed by release noise marks a show named by its broadcast day. It is a
    // series with null season and episode, and 07 and 22 must not be read as either. The two rows
    // after it carry a date without any noise and remain films, with the year taken from the date.
    QTest::newRow("date-stamped show")
        << dir + "The.Daily.Show.2015.07.22.Jon.Stewart.720p.HDTV.x264-BATV.mkv"
        << "The Daily Show"
        << "the daily show"
        << "2015" << serie << kNull << kNull;
    QTest::newRow("dated home video") << dir + "Repas de famille 2010-08-15.avi"
                                      << "Repas de famille"
                                      << "repas de famille"
                                      << "2010" << film << kNull << kNull;
    // The date comes first, so the title has to be read from what follows it. Ending the title at
    // the first mark would leave nothing.
    QTest::newRow("home video named after its date") << dir + "2019-07-14 Feu d'artifice.mp4"
                                                     << "Feu d'artifice"
                                                     << "feu d'artifice"
                                                     << "2019" << film << kNull << kNull;
    // Four digits after a single word, as in the One Piece row, yet this is no episode: IMG with a
    // number is how cameras name their files. The number stays in the title.
    QTest::newRow("camera file name") << dir + "IMG_1234.MOV"
                                      << "IMG 1234"
                                      << "img 1234"
                                      << "" << film << kNull << kNull;

    // The stem is the name without its last suffix only.
    QTest::newRow("only the last suffix goes") << dir + "Kill.Bill.Vol.1.avi"
                                               << "Kill Bill Vol 1"
                                               << "kill bill vol 1"
                                               << "" << film << kNull << kNull;
    // The year is looked for in the file name only. 2020 belongs to the folder, and the year is
    // expected to be empty.
    QTest::newRow("dot and year in a folder name") << "/media/Films.2020.Collection/Alien.mkv"
                                                   << "Alien"
                                                   << "alien"
                                                   << "" << film << kNull << kNull;
    // The name has no suffix but the folder has a dot. Cutting the whole path at its last dot
    // would give "my" instead of "Heat", so the folders must be split off first.
    QTest::newRow("no suffix, dotted folder") << "/media/my.videos/Heat"
                                              << "Heat"
                                              << "heat"
                                              << "" << film << kNull << kNull;
    // A leading dot does not start a suffix, so the stem is the whole name. The dot is then
    // trimmed as a separator and the first letter raised, which gives "Mkv".
    QTest::newRow("name starting with a dot") << dir + ".mkv"
                                              << "Mkv"
                                              << "mkv"
                                              << "" << film << kNull << kNull;
}

// Runs guess_metadata() on one path and compares the fields in turn. A failed QCOMPARE leaves the
// function at once, so the first wrong field is the one reported for the row.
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
    // Nullness is compared before any number, because toInt() on a null QVariant gives 0. Without
    // this step a missing season would pass for season 0.
    QCOMPARE(meta.season.isNull(), season.isNull());
    QCOMPARE(meta.episode.isNull(), episode.isNull());
    if (!season.isNull()) {
        // toInt() would also accept a number stored as text, so the type is checked on its own.
        // The season must be held as an int, not as the matched string.
        QCOMPARE(meta.season.typeId(), QMetaType::Int);
        QCOMPARE(meta.season.toInt(), season.toInt());
        QCOMPARE(meta.episode.typeId(), QMetaType::Int);
        QCOMPARE(meta.episode.toInt(), episode.toInt());
    }
    // Holds for each row whatever the name contains, even "___" or a lone year: falling back to
    // the stem must keep the title from ending up empty.
    QVERIFY(!meta.title.isEmpty());
}

// Checks the vocabulary on its own, apart from the parser. The kinds are turned into int so that a
// failed comparison prints plain numbers. Noise, TailNoise and WeakNoise differ in how far a word
// may be trusted as a release word when it could also belong to a title.
void TestMetadataGuess::knows_release_words_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("country");

    const int noise = int(ReleaseWordKind::Noise);
    const int tail = int(ReleaseWordKind::TailNoise);
    const int weak = int(ReleaseWordKind::WeakNoise);
    const int none = int(ReleaseWordKind::None);
    // This row and the next spell one source in two ways. release_word_key() has to bring "WEB-DL"
    // and "web.dl" to keys of the same kind, whatever the case and the mark between the parts.
    QTest::newRow("source with a dash") << "WEB-DL" << noise << false;
    QTest::newRow("same source dotted") << "web.dl" << noise << false;
    QTest::newRow("audio with channels") << "DDP5.1" << noise << false;
    QTest::newRow("codec with a dot") << "H.264" << noise << false;
    QTest::newRow("French release word") << "TRUEFRENCH" << noise << false;
    // One kind below TRUEFRENCH in the row above: no title is likely to hold that word, but
    // "French" can be in one, so its place in the name has to be weighed.
    QTest::newRow("language that is also a word") << "FRENCH" << tail << false;
    QTest::newRow("edition with an apostrophe") << "Director's Cut" << tail << false;
    QTest::newRow("French edition") << "Version Longue" << tail << false;
    QTest::newRow("source that is also a word") << "Web" << weak << false;
    QTest::newRow("title word") << "Dispatch" << none << false;
    // The country test gets the raw word and not its key, because only case separates "US" from
    // "Us". Neither is a release word by kind, so both rows expect None.
    QTest::newRow("country tag") << "US" << none << true;
    QTest::newRow("the word us") << "Us" << none << false;
}

void TestMetadataGuess::knows_release_words()
{
    QFETCH(QString, word);
    QFETCH(int, kind);
    QFETCH(bool, country);
    QCOMPARE(int(release_word_kind(release_word_key(word))), kind);
    QCOMPARE(is_country_tag(word), country);
}

// Covers the text after the episode mark, which guesses_metadata() does not look at, and the
// broadcast date. Several paths are shared with the main table, so the two halves of one name are
// checked in separate tests.
void TestMetadataGuess::reads_episode_titles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("episode_title");
    QTest::addColumn<QString>("air_date");

    const QString dir = QStringLiteral("/home/user/Vidéos/");
    QTest::newRow("between the episode and the noise")
        << dir + "Breaking.Bad.S01E03.And.the.Bags.in.the.River.720p.BluRay.x264-DEMAND.mkv"
        << "And the Bags in the River"
        << "";
    QTest::newRow("after NxNN and a dash") << "/séries/Friends/Saison 10/Friends - 10x17 - The Last One.avi"
                                           << "The Last One"
                                           << "";
    // The words after the episode are kept and the dash before them is trimmed. The bracketed year
    // before the episode plays no part in this field.
    QTest::newRow("after a dash run") << dir + "Doctor Who (2005) - S06E13 - The Wedding of River Song.mkv"
                                      << "The Wedding of River Song"
                                      << "";
    QTest::newRow("empty dashes skipped") << dir + "Dark - S01E01 - - Secrets.mkv"
                                          << "Secrets"
                                          << "";
    // The closing ] of the episode's bracket comes right after the mark and has to be skipped, or
    // the title would begin with it.
    QTest::newRow("after a bracketed episode") << dir + "Lost [1x05] White Rabbit.mkv"
                                               << "White Rabbit"
                                               << "";
    QTest::newRow("after an absolute number")
        << dir + "Naruto Shippuden - 500 - The Outcome of the Secret Mission.mkv"
        << "The Outcome of the Secret Mission"
        << "";
    QTest::newRow("under a season folder") << "/séries/Futurama/Season 1/106 - A Fishful of Dollars.avi"
                                           << "A Fishful of Dollars"
                                           << "";
    // The episode title ends at 1080p, the first noise word, so the dotted H.264 and the group
    // after it are never reached.
    QTest::newRow("ends at dotted codec")
        << dir + "Game.of.Thrones.S08E03.The.Long.Night.1080p.AMZN.WEB-DL.DDP5.1.H.264-GoT.mkv"
        << "The Long Night"
        << "";
    // MULTi follows the episode at once, so there is nothing between the mark and the noise. The
    // field is empty, and the group at the end of the name must not be taken for a title.
    QTest::newRow("noise right after the episode")
        << dir + "Lupin.S01E02.MULTi.1080p.NF.WEB-DL.DDP5.1.x264-FRATERNiTY.mkv"
        << ""
        << "";
    // Reading starts after the last episode form. Starting after s03e12 would give "1x05" as the
    // episode title.
    QTest::newRow("nothing between two episode forms") << dir + "The.Office.s03e12.1x05.mkv"
                                                       << ""
                                                       << "";
    // The date plays the part of the episode mark: the words between it and the noise are the
    // episode title, and the date itself is stored with dashes, as 2015-07-22.
    QTest::newRow("show named by its date")
        << dir + "The.Daily.Show.2015.07.22.Jon.Stewart.720p.HDTV.x264-BATV.mkv"
        << "Jon Stewart"
        << "2015-07-22";
    // The file counts as a film, so its date gives only a year and air_date stays empty.
    QTest::newRow("date of a home video is no air date") << dir + "Repas de famille 2010-08-15.avi"
                                                         << ""
                                                         << "";
    // Month 13 and day 40 have the shape of a date but are out of range, so a match on digits
    // alone is not enough; the values must form a real day.
    QTest::newRow("impossible date") << dir + "The.Show.2015.13.40.mkv"
                                     << ""
                                     << "";
    QTest::newRow("film") << dir + "The.Matrix.1999.1080p.BluRay.x264.mkv"
                          << ""
                          << "";
}

// QTEST compares a value with the column of the given name, so the two expected values need no
// QFETCH of their own.
void TestMetadataGuess::reads_episode_titles()
{
    QFETCH(QString, path);
    const GuessedMetadata meta = guess_metadata(path);
    QTEST(meta.episode_title, "episode_title");
    QTEST(meta.air_date, "air_date");
}

// clean_video_title() is the simpler cleaner. It drops release words but keeps the year and the
// episode token, and it does not raise the first letter, so these results differ from the titles
// of guess_metadata().
void TestMetadataGuess::cleans_video_titles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("cleaned");

    QTest::newRow("release noise") << "/v/The.Matrix.1999.1080p.BluRay.x264.mkv"
                                   << "The Matrix 1999";
    // The noise lies between two plain words and both survive: words are removed where they stand,
    // and the text does not end at the first one. Each listed token must be known, or it would
    // show up between a and b.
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
    // Some release words are spread over several dotted parts, such as DDP5.1 and H.264. They have
    // to be matched as a unit, otherwise a stray 1 or 264 would remain. The group after the codec
    // goes as well.
    QTest::newRow("noise spread over dotted words")
        << "/v/Lupin.S01E02.MULTi.1080p.NF.WEB-DL.DDP5.1.H.264-FRATERNiTY.mkv"
        << "Lupin S01E02";
    // Web and HDR are kept even side by side: two weak words do not back each other up here.
    QTest::newRow("weak words kept") << "/v/Charlotte's.Web.HDR.mkv"
                                     << "Charlotte's Web HDR";
    // Unlike the title of guess_metadata(), this result may be empty. There is no fallback to the
    // stem, so a caller has to cope with an empty string.
    QTest::newRow("nothing left") << "/v/1080p.mkv"
                                  << "";
}

void TestMetadataGuess::cleans_video_titles()
{
    QFETCH(QString, path);
    QFETCH(QString, cleaned);
    QCOMPARE(clean_video_title(path), cleaned);
}

// The folder field is the name of the direct parent, taken as it is: no cleaning, no climbing past
// a season folder, and no path in front of it.
void TestMetadataGuess::folder_is_parent_name_only_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");

    QTest::newRow("deep path") << "/home/user/Séries/Dr House/Saison 3/Dr.House.3x07.mkv"
                               << "Saison 3";
    // A folder name has no suffix to remove, so the text after its last dot must stay.
    QTest::newRow("dotted folder") << "/media/Films.2020.Collection/Alien.mkv"
                                   << "Films.2020.Collection";
    // Repeated slashes and, in the next row, a "." component are not folders. Splitting at each
    // slash and taking the last part but one would give an empty name or a dot.
    QTest::newRow("repeated separators") << "/media//Films///Alien.mkv"
                                         << "Films";
    QTest::newRow("current-folder component") << "/media/Films/./Alien.mkv"
                                              << "Films";
    // The root has no name, so the result is empty, the same as for a bare file name without any
    // folder.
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

// The key groups titles of one saga. Stopwords and numbers go, then the first word left is the
// key; in these rows a first word of two or three letters takes the next one along, while one of
// five or more stands alone. So "Toy Story 3" gives "toy story" but "Harry Potter" gives "harry".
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
    // La and Partie are stopwords and the 2 is a number, so nothing is left. An empty key is a
    // valid result and means that the title offers nothing to group by.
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
    // The underscore is a word character, so II is not a whole word when numerals are removed. The
    // title is split at the underscore only later, which leaves "up ii". Splitting first would
    // change the key to "up".
    QTest::newRow("numeral glued by underscore") << "Up_II"
                                                 << "up ii";
    // IX would be a Roman numeral if é were taken for a word break. It is a letter, so Ixé stays
    // whole, and with three letters it takes "story" along.
    QTest::newRow("roman numeral glued to an accented letter") << "Ixé Story"
                                                               << "ixé story";
    QTest::newRow("year glued to an accented letter") << "Été1999 Plage"
                                                      << "été1999";
    // ñ is not among the letters kept, so "Señor" falls apart into "se" and "or". The short first
    // word takes the second, and the rest of the title is not used.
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

// The saga key works on the cleaned title, so releases of one work meet under one key
// whatever group, source or episode their names carry.
void TestMetadataGuess::release_names_share_the_saga_key_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("key");

    QTest::newRow("anime episodes of two groups")
        << QStringList{"[SubsPlease] Frieren - 12 (1080p) [A1B2C3D4].mkv",
                       "[Erai-raws] Frieren - 13 [1080p].mkv", "Frieren.S01E14.1080p.WEB.H264.mkv"}
        << "frieren";
    // Group in front, group behind and no group at all, with differing sources and languages. Were
    // any of them left in the title, the key could still hide it behind a long first word, but not
    // at the front.
    QTest::newRow("a film from three sources")
        << QStringList{"[YTS.MX] Inception (2010) [720p] [BluRay].mp4",
                       "Inception.2010.1080p.BluRay.x264-SPARKS.mkv",
                       "Inception.2010.MULTi.TRUEFRENCH.1080p.WEB-DL.mkv"}
        << "inception";
    // The country tag is bare, in brackets and absent. All three names must meet under "office",
    // with the leading article dropped as a stopword.
    QTest::newRow("a series with its country tag")
        << QStringList{"The.Office.US.S02E01.The.Dundies.720p.NF.WEB-DL.DDP5.1.x264-NTb.mkv",
                       "The Office (US) - S05E14 - Stress Relief.mkv", "The.Office.S03E12.720p.HDTV.x264.mkv"}
        << "office";
}

// Each name goes through guess_metadata() first and only its title reaches smart_title_key(). The
// /v/ in front makes it a path whose folder matches none of the titles.
void TestMetadataGuess::release_names_share_the_saga_key()
{
    QFETCH(QStringList, names);
    QFETCH(QString, key);
    for (const QString& name : names) {
        QCOMPARE(smart_title_key(guess_metadata(QStringLiteral("/v/") + name).title), key);
    }
}

// These are the words two titles can have in common. Unlike the key, all long enough words count,
// not just the first: in these rows words of four letters or more are kept, and shorter ones such
// as "toy", "âge" and "mad" are dropped.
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
    // A year has four characters and counts as a word here, and so does "édition". The key of the
    // same title is only "harry".
    QTest::newRow("Harry Potter 1999 Édition")
        << "Harry Potter 1999 Édition" << QStringList{"harry", "potter", "1999", "édition"};
    QTest::newRow("Mad Max") << "Mad Max" << QStringList{};

    // The episode token is not filtered out, so "s01e02" is a word like any other.
    QTest::newRow("episode token kept as a word") << "Lost S01E02" << QStringList{"lost", "s01e02"};
    // All but the last are stopwords, in English and French, and they are recognised despite their
    // capitals.
    QTest::newRow("stopwords dropped") << "The Movie Chapter Episode Saison Dune" << QStringList{"dune"};
    // Words are lower-cased before they enter the set, so three spellings become one entry.
    QTest::newRow("repeated words once") << "Dune DUNE dune" << QStringList{"dune"};
}

void TestMetadataGuess::finds_smart_common_words()
{
    QFETCH(QString, title);
    QFETCH(QStringList, words);
    QCOMPARE(smart_common_words(title), word_set(words));
}

// A null QString compares equal to an empty one, so these checks accept either as the key. Blank
// text must behave like no text and give no words, not one made of spaces.
void TestMetadataGuess::null_and_empty_titles()
{
    QCOMPARE(smart_title_key(QString()), QString());
    QCOMPARE(smart_title_key(QStringLiteral("")), QString());
    QVERIFY(smart_common_words(QString()).isEmpty());
    QVERIFY(smart_common_words(QStringLiteral("   ")).isEmpty());
}

// Pins the size of the list, so adding or removing a stopword has to be done here as well. Such a
// change alters saga keys and common words, as the tables above show.
void TestMetadataGuess::stopwords()
{
    const QSet<QString>& words = SMART_STOPWORDS();
    QCOMPARE(words.size(), 25);
    for (const QString& word : words) {
        // Titles are lower-cased before they are compared with the list, so a stopword written
        // with a capital would never match.
        QCOMPARE(word, word.toLower());
    }
    QVERIFY(words.contains(QStringLiteral("chapitre")));
    // A single letter is listed because an apostrophe splits words: "d'artifice" leaves a "d" that
    // must not become the start of a key.
    QVERIFY(words.contains(QStringLiteral("d")));
}

// Runs on a QCoreApplication, so the tests need no display. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMetadataGuess)
#include "tst_metadata_guess.moc"
