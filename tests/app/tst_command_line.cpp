// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QTest>

using namespace orvela;

using Action = CommandLine::Action;
// Feeds argument lists to parse_command_line() and checks the action it picks, the files it keeps
// and the text it prepares for printing. A row starts with the program's path, as a real argument
// list does, followed by the words typed. The metatype declaration lets the action travel through
// the test table.
Q_DECLARE_METATYPE(CommandLine::Action)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void reads_the_arguments_data();
    void reads_the_arguments();
};

void TestCommandLine::reads_the_arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("paths");
    // Words the printed text holds (the help's options, the version, the refused option's name).
    QTest::addColumn<QStringList>("says");

    const QString p = QStringLiteral("/usr/bin/orvela-video-rozir");
    QTest::newRow("nothing") << QStringList{p} << Action::Run << QStringList{} << QStringList{};
    QTest::newRow("files and folders in order")
        << QStringList{p, "/v/Film.mkv", "relative/Dossier", "file:///v/B%20C.mp4"} << Action::Run
        << QStringList{"/v/Film.mkv", "relative/Dossier", "file:///v/B%20C.mp4"} << QStringList{};
    QTest::newRow("--help") << QStringList{p, "--help"} << Action::Help << QStringList{}
                            << QStringList{"Utilisation : orvela-video-rozir", "--version", "-h, --help"};
    // The file is still collected; only the action changes.
    QTest::newRow("-h wins over the files") << QStringList{p, "/v/a.mkv", "-h"} << Action::Help
                                            << QStringList{"/v/a.mkv"} << QStringList{"Options :"};
    QTest::newRow("--version") << QStringList{p, "--version"} << Action::Version << QStringList{}
                               << QStringList{"orvela-video-rozir 1.0", "GPL-3.0-or-later"};
    QTest::newRow("-v") << QStringList{p, "-v"} << Action::Version << QStringList{}
                        << QStringList{"orvela-video-rozir 1.0"};
    QTest::newRow("unknown long option")
        << QStringList{p, "--plein-ecran", "/v/a.mkv"} << Action::Refuse << QStringList{}
        << QStringList{"option inconnue « --plein-ecran »", "--help"};
    // The message names the option without its =3 part.
    QTest::newRow("unknown short option, named as typed")
        << QStringList{p, "-x=3"} << Action::Refuse << QStringList{} << QStringList{"option inconnue « -x »"};
    // The word after -platform is its value, so offscreen must not end up among the files; -style
    // carries its value after the equals sign.
    QTest::newRow("the toolkit's options go through to it")
        << QStringList{p, "-platform", "offscreen", "-style=Fusion", "-reverse", "/v/a.mkv"} << Action::Run
        << QStringList{"/v/a.mkv"} << QStringList{};
    QTest::newRow("a toolkit option without its value")
        << QStringList{p, "-platform"} << Action::Refuse << QStringList{}
        << QStringList{"une option attend une valeur qui manque"};
    // The double dash ends the options, so even --help is a file name here and the action stays
    // Run.
    QTest::newRow("after --, a name with a dash is a file")
        << QStringList{p, "--", "-x.mkv", "--help"} << Action::Run << QStringList{"-x.mkv", "--help"}
        << QStringList{};
}

void TestCommandLine::reads_the_arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, says);
    const CommandLine line = parse_command_line(arguments);
    QCOMPARE(line.action, action);
    // After a refusal nothing is to be opened, so the paths are left unchecked.
    if (action != Action::Refuse) {
        QCOMPARE(line.paths, paths);
    }
    for (const QString& words : says) {
        QVERIFY2(line.text.contains(words), qPrintable(line.text));
    }
    // Works both ways: Run must have no text, and the other actions must have some.
    QCOMPARE(line.text.isEmpty(), action == Action::Run);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
