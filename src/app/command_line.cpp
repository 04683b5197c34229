// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include "app/app_paths.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace orvela {

namespace {

// The toolkit's own options, which QApplication takes from the same command line: they are
// accepted here and left to it.
const QStringList& toolkit_options_with_value()
{
    // Names are given without dashes. They have to be declared as taking a value: otherwise, in
    // "-platform offscreen", the second word would be left over and end up in paths as a file to
    // open.
    static const QStringList names{QStringLiteral("platform"),
                                   QStringLiteral("platformpluginpath"),
                                   QStringLiteral("platformtheme"),
                                   QStringLiteral("plugin"),
                                   QStringLiteral("qwindowgeometry"),
                                   QStringLiteral("qwindowicon"),
                                   QStringLiteral("qwindowtitle"),
                                   QStringLiteral("session"),
                                   QStringLiteral("display"),
                                   QStringLiteral("name"),
                                   QStringLiteral("geometry"),
                                   QStringLiteral("style"),
                                   QStringLiteral("stylesheet"),
                                   QStringLiteral("title"),
                                   QStringLiteral("icon"),
                                   QStringLiteral("qmljsdebugger")};
    return names;
}

// These take no value, so the next word stays a path: "-sync film.mkv" still opens film.mkv. A
// name put in the wrong one of the two lists would swallow a file or leave a stray one.
const QStringList& toolkit_flags()
{
    static const QStringList names{QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                   QStringLiteral("nograb"), QStringLiteral("dograb"),
                                   QStringLiteral("sync")};
    return names;
}

QString help_text(const QString& program)
{
    // Both values go in through one arg() call, which replaces the markers in a single pass: a
    // program name that itself contains "%2" is printed as it stands.
    return QStringLiteral(
               "Utilisation : %1 [option] [fichier ou dossier…]\n"
               "Vidéothèque locale : catalogue les vidéos des dossiers qu'on lui montre, les présente\n"
               "et les lit dans ses propres lecteurs.\n"
               "\n"
               "Chaque vidéo donnée est ajoutée à la vidéothèque puis lue ; chaque dossier donné est\n"
               "analysé. Quand le programme est déjà ouvert, il reçoit ces fichiers et ces dossiers\n"
               "et sa fenêtre passe au premier plan.\n"
               "\n"
               "Options :\n"
               "  -h, --help       affiche cette aide et quitte\n"
               "  -v, --version    affiche la version et quitte\n"
               "  --               la suite n'est faite que de fichiers et de dossiers\n"
               "\n"
               "La vidéothèque est rangée dans ~/.local/share/%2/ ; voir man %2.\n")
        .arg(program, APP_ID);
}

QString refusal(const QString& program, const QString& what)
{
    // One arg() call here too, since what can quote text the user typed, percent signs included.
    return QStringLiteral("%1 : %2\nEssaie « %1 --help » pour la liste des options.\n").arg(program, what);
}

} // namespace

QString program_version_text()
{
    // ORVELA_VERSION has to be defined as a quoted string when this is compiled, as QStringLiteral
    // accepts nothing else.
    return QStringLiteral("%1 %2\n"
                          "Licence GPL version 3 ou ultérieure (GPL-3.0-or-later) : "
                          "<https://www.gnu.org/licenses/gpl-3.0.html>.\n"
                          "Ce programme est un logiciel libre, fourni sans aucune garantie.\n")
        .arg(APP_ID, QStringLiteral(ORVELA_VERSION));
}

CommandLine parse_command_line(const QStringList& arguments)
{
    // Messages show the name the program was started under, without its folder; an empty list
    // falls back on APP_ID.
    const QString program = arguments.isEmpty() ? APP_ID : QFileInfo(arguments.constFirst()).fileName();
    QCommandLineParser parser;
    // -platform, -style: the toolkit's options take one dash.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // With single-dash words read as long names, "-h" works but "-hv" is one unknown option called
    // "hv", not two short ones.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    for (const QString& name : toolkit_options_with_value()) {
        // It is the value name, not its wording, that makes the option expect a value. The word
        // itself is not shown, as the help text is written by hand.
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    }
    for (const QString& name : toolkit_flags()) {
        parser.addOption(QCommandLineOption(name));
    }

    CommandLine line;
    // parse() reports an error to its caller, where process() would print its own message and end
    // the program. It takes the first entry for the program's name, so an empty list is given one.
    if (!parser.parse(arguments.isEmpty() ? QStringList{program} : arguments)) {
        line.action = CommandLine::Action::Refuse;
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // Named as it was typed: "-x", "--x" or "-x=1" all come back as "x".
            const QString& name = unknown.constFirst();
            // Kept when no argument matches in the loop below.
            QString typed = QStringLiteral("--") + name;
            for (const QString& argument : arguments.mid(1)) {
                // The part before "=" is compared: for the name "x", the argument "-x=1" gives
                // "-x", which is what the message then quotes.
                const QString bare = argument.section(QLatin1Char('='), 0, 0);
                if (bare == QStringLiteral("-") + name || bare == QStringLiteral("--") + name) {
                    typed = bare;
                    break;
                }
            }
            line.text = refusal(program, QStringLiteral("option inconnue « %1 »").arg(typed));
        } else {
            // No unknown name to show, as when "-platform" ends the line without its value.
            line.text = refusal(program, QStringLiteral("une option attend une valeur qui manque"));
        }
        return line;
    }
    // Help wins when both options are given.
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        line.text = help_text(program);
    } else if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        line.text = program_version_text();
    }
    // Holds what is neither an option nor an option's value, plus everything after "--". It is
    // filled for Help and Version too, so the caller has to look at action first.
    line.paths = parser.positionalArguments();
    return line;
}

} // namespace orvela
