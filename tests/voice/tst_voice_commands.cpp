// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include "voice/voice_commands.h"

using namespace orvela;
using Kind = VoiceAction::Kind;

// Must stay outside any namespace. It lets the enum travel in a QVariant, which is how addColumn
// and QFETCH carry the kind column.
Q_DECLARE_METATYPE(VoiceAction::Kind)

class TestVoiceCommands : public QObject {
    Q_OBJECT

private slots:
    // QtTest pairs slots by name: a slot ending in _data fills the table, and the slot without the
    // suffix then runs once per row. Renaming one of a pair without the other breaks the link.
    // custom_wake_list has no table and runs once.
    void wake_forms_data();
    void wake_forms();
    void command_table_data();
    void command_table();
    void custom_wake_list();
};

// Each row feeds its values in the order of the columns. QtTest turns the bare literals into
// QString, reading them as UTF-8, so the accented rows need this source saved in that encoding.
void TestVoiceCommands::wake_forms_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<bool>("addressed");
    QTest::addColumn<QString>("command");

    // Being addressed without a command is a result of its own: an optional that is set and holds
    // an empty string, not an unset one.
    QTest::newRow("wake word alone") << "orvela" << true << "";
    QTest::newRow("wake word alone, spaces around") << "  orvela  " << true << "";
    QTest::newRow("wake word then command") << "orvela pause" << true << "pause";
    QTest::newRow("inner spaces trimmed") << "orvela    cherche alien  " << true << "cherche alien";
    // Lowering applies to the command as well as to the wake word, so "Cherche Alien" comes back
    // as "cherche alien".
    QTest::newRow("capitals lowered") << "Orvela Cherche Alien" << true << "cherche alien";
    // Lowering has to cover letters beyond ASCII: "ORVÉLA" becomes "orvéla", which is accepted in
    // its own row below.
    QTest::newRow("accented capitals lowered") << "ORVÉLA PAUSE" << true << "pause";
    // From here to "orvéa alone", the rows pin spellings accepted when the caller passes no list
    // of its own. Dropping one of them from the defaults fails its row.
    QTest::newRow("orvla") << "orvla pause" << true << "pause";
    QTest::newRow("orvea") << "orvea pause" << true << "pause";
    QTest::newRow("orvala") << "orvala pause" << true << "pause";
    QTest::newRow("orvelja") << "orvelja pause" << true << "pause";
    QTest::newRow("orvéla") << "orvéla pause" << true << "pause";
    QTest::newRow("orvëa") << "orvëa pause" << true << "pause";
    QTest::newRow("orvéa") << "orvéa pause" << true << "pause";
    QTest::newRow("orvéa alone") << "orvéa" << true << "";
    // The rows marked false expect an unset optional. Their command column is only filler, since
    // wake_forms skips it when the phrase is not addressed.
    QTest::newRow("not the first word") << "bonjour orvela pause" << false << "";
    // Starting with the wake word is not enough: a space or the end of the phrase must follow it.
    QTest::newRow("no space after the wake word") << "orvelapause" << false << "";
    QTest::newRow("tab is not the separator") << "orvela\tpause" << false << "";
    QTest::newRow("empty phrase") << "" << false << "";
    QTest::newRow("blank phrase") << "   " << false << "";
    QTest::newRow("other word") << "bonjour" << false << "";
    // Forms are matched exactly, not by likeness: "orvel" is one letter short of "orvela" and is
    // refused.
    QTest::newRow("near miss") << "orvel pause" << false << "";
}

void TestVoiceCommands::wake_forms()
{
    QFETCH(QString, phrase);
    QFETCH(bool, addressed);
    QFETCH(QString, command);

    const std::optional<QString> got = extract_wake_command(phrase);
    // Compared first because QCOMPARE leaves the function on a mismatch, so the dereference below
    // is reached only when a value is there.
    QCOMPARE(got.has_value(), addressed);
    if (addressed) {
        QCOMPARE(*got, command);
    }
}

// Rows hold the whole spoken phrase, wake word included. Several of them contain the words of two
// rules and so fix which rule is tried first; reordering the rules shows up here.
void TestVoiceCommands::command_table_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("open_shorts");

    // The defaults are expectations too: a row that names no argument requires an empty one, and a
    // row that leaves out the flag requires it to be false.
    auto row = [](const char* name, const char* phrase, Kind kind, const char* argument = "",
                  bool open_shorts = false) {
        QTest::newRow(name) << QString::fromUtf8(phrase) << kind << QString::fromUtf8(argument)
                            << open_shorts;
    };

    // Rule 1.
    row("pause", "orvela pause", Kind::Pause);
    row("pose", "orvela pose", Kind::Pause);
    row("orvla pause", "orvla pause", Kind::Pause);
    row("orvéa pause", "orvéa pause", Kind::Pause);
    // Rule 2, and the "tout" exception.
    row("lecture", "orvela lecture", Kind::Play);
    row("lis", "orvela lis", Kind::Play);
    row("joue", "orvela joue", Kind::Play);
    row("play", "orvela play", Kind::Play);
    row("reprends", "orvela reprends", Kind::Play);
    row("reprendre", "orvela reprendre", Kind::Play);
    // "lecture" belongs to rule 2 and "continue" to the later filters, so the earlier rule wins.
    // "continue" alone, further down, does reach its filter.
    row("continue la lecture plays before continue", "orvela continue la lecture", Kind::Play);
    // Keywords are found inside longer words: "liste" contains "lis", so rule 2 answers before the
    // search rule can take "cherche".
    row("cherche la liste plays: liste holds lis", "orvela cherche la liste", Kind::Play);
    // "lis" alone plays, but with "tout" rule 2 stands aside, and no later rule picks the phrase
    // up.
    row("lis tout is not recognised", "orvela lis tout", Kind::NotRecognised);
    // Rule 3.
    row("stop", "orvela stop", Kind::Stop);
    row("arrête", "orvela arrête", Kind::Stop);
    row("arrete", "orvela arrete", Kind::Stop);
    row("stoppe", "orvela stoppe", Kind::Stop);
    // Rule 4.
    row("suivant", "orvela suivant", Kind::Next);
    row("suivante", "orvela suivante", Kind::Next);
    row("prochain", "orvela prochain", Kind::Next);
    row("prochaine", "orvela prochaine", Kind::Next);
    row("next", "orvela next", Kind::Next);
    // Rule 5.
    row("précédent", "orvela précédent", Kind::Previous);
    row("precedent", "orvela precedent", Kind::Previous);
    row("avant", "orvela avant", Kind::Previous);
    row("retour", "orvela retour", Kind::Previous);
    row("previous", "orvela previous", Kind::Previous);
    // Rules 6 and 7.
    row("quitte plein écran", "orvela quitte plein écran", Kind::ExitFullscreen);
    row("quitter plein écran", "orvela quitter plein écran", Kind::ExitFullscreen);
    row("sort plein écran", "orvela sort plein écran", Kind::ExitFullscreen);
    row("sort plein ecran", "orvela sort plein ecran", Kind::ExitFullscreen);
    // The "du" separates "sort" from "plein écran", so the leaving phrase is not found and the
    // plain "plein écran" rule answers.
    row("sort du plein écran enters", "orvela sort du plein écran", Kind::Fullscreen);
    row("plein écran", "orvela plein écran", Kind::Fullscreen);
    row("plein ecran", "orvela plein ecran", Kind::Fullscreen);
    row("fullscreen", "orvela fullscreen", Kind::Fullscreen);
    // Rule 8.
    row("cherche", "orvela cherche alien", Kind::Search, "alien");
    row("cherche, spoken with capitals", "Orvela Cherche Alien", Kind::Search, "alien");
    row("recherche", "orvela recherche le seigneur des anneaux", Kind::Search, "le seigneur des anneaux");
    row("trouve", "orvela trouve matrix", Kind::Search, "matrix");
    row("cherche with extra spaces", "orvela cherche    alien  ", Kind::Search, "alien");
    // A search needs text after its verb. With nothing left to look for, the phrase is not turned
    // into a search with an empty argument.
    row("cherche alone is not a search", "orvela cherche", Kind::NotRecognised);
    // Rule 9.
    row("efface recherche", "orvela efface recherche", Kind::ClearSearch);
    row("annule recherche", "orvela annule recherche", Kind::ClearSearch);
    // Rules 10 to 17.
    row("accueil shows all videos", "orvela accueil", Kind::Filter, "all");
    row("continuer", "orvela continuer", Kind::Filter, "continue");
    row("continue", "orvela continue", Kind::Filter, "continue");
    row("récent", "orvela récent", Kind::Filter, "recent");
    row("recent", "orvela les recents", Kind::Filter, "recent");
    row("favori", "orvela mes favoris", Kind::Filter, "favorites");
    row("non vu", "orvela non vu", Kind::Filter, "unwatched");
    row("non vus", "orvela non vus", Kind::Filter, "unwatched");
    row("film", "orvela films", Kind::Filter, "films");
    // Both filter words are present; films is tried before series, so "films" is the argument.
    row("films before série", "orvela les films de la série", Kind::Filter, "films");
    row("série", "orvela séries", Kind::Filter, "series");
    row("serie", "orvela serie", Kind::Filter, "series");
    // The argument is "shorts" in this row and the next three; only open_shorts tells switching
    // section from opening the window.
    row("shorts only switches section", "orvela shorts", Kind::Filter, "shorts");
    row("lance les shorts opens the Shorts window", "orvela lance les shorts", Kind::Filter, "shorts", true);
    row("ouvre les shorts", "orvela ouvre les shorts", Kind::Filter, "shorts", true);
    row("mode short", "orvela mode short", Kind::Filter, "shorts", true);
    // Rules 18 to 20.
    row("diagnostic", "orvela diagnostic", Kind::Diagnose);
    // "ouvre" also appears in "ouvre les shorts"; without the word for shorts it must not lead to
    // that filter.
    row("dossier", "orvela ouvre le dossier", Kind::OpenFolder);
    row("externe", "orvela lecteur externe", Kind::OpenExternal);
    row("vlc", "orvela vlc", Kind::OpenExternal);
    // Anything else.
    row("unknown", "orvela bonjour", Kind::NotRecognised);
    // Extraction succeeds with an empty command, so this row checks that voice_action_for_command
    // accepts an empty string and recognises nothing in it.
    row("wake word alone matches nothing", "orvela", Kind::NotRecognised);
}

// Runs the two steps in a chain: extract_wake_command strips the wake word, then
// voice_action_for_command classifies what remains. All three fields of the action are compared,
// so a stray argument or flag fails the row even when the kind is right.
void TestVoiceCommands::command_table()
{
    QFETCH(QString, phrase);
    QFETCH(Kind, kind);
    QFETCH(QString, argument);
    QFETCH(bool, open_shorts);

    const std::optional<QString> command = extract_wake_command(phrase);
    // Guards the dereference below, and reports a refused wake word as such instead of as a wrong
    // action.
    QVERIFY(command.has_value());
    const VoiceAction action = voice_action_for_command(*command);
    QCOMPARE(action.kind, kind);
    QCOMPARE(action.argument, argument);
    QCOMPARE(action.open_shorts_mode, open_shorts);
}

void TestVoiceCommands::custom_wake_list()
{
    // Forms are tried in the given order and the first that fits wins.
    const QStringList shorter_first{QStringLiteral("orvela"), QStringLiteral("orvela pause")};
    // "orvela" fits first and leaves "pause" as the command, although the longer form would fit
    // too.
    QCOMPARE(extract_wake_command(QStringLiteral("orvela pause"), shorter_first),
             std::optional<QString>(QStringLiteral("pause")));
    // With the order reversed, "orvela pause" uses up the whole phrase. The expected value is
    // therefore a set optional around an empty string, not an unset one.
    const QStringList longer_first{QStringLiteral("orvela pause"), QStringLiteral("orvela")};
    QCOMPARE(extract_wake_command(QStringLiteral("orvela pause"), longer_first),
             std::optional<QString>(QString()));
}

QTEST_GUILESS_MAIN(TestVoiceCommands)
#include "tst_voice_commands.moc"
