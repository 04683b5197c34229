// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace orvela {

// What the process was asked on its command line.
struct CommandLine {
    enum class Action {
        Run,     // open the window (on the files and folders in paths)
        Help,    // print text on standard output and end with 0
        Version, // likewise
        Refuse,  // print text on standard error and end with REFUSED_EXIT_CODE
    };
    Action action = Action::Run;
    // The files and folders given, as given (relative paths and file:// addresses included).
    QStringList paths;
    QString text;
};

// The exit status of a refused command line (the usual one for a usage error).
inline constexpr int REFUSED_EXIT_CODE = 2;

// Reads the arguments (arguments[0] is the program). Besides -h/--help and -v/--version, the
// toolkit's own options (-platform offscreen, -style Fusion, ...) are let through to it; any
// other option is refused in French. "--" ends the options, so a file named "-x" can be given.
// Never throws.
CommandLine parse_command_line(const QStringList& arguments);

// The program's name and version, as --version prints it (one line, then the licence).
QString program_version_text();

} // namespace orvela
