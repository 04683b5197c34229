// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace orvela {

// Vosk and PortAudio are optional: they are loaded at run time and the voice mode is
// offered only when both load.
class VoiceComponents {
public:
    // Tries to load both libraries; Vosk is looked up by full path beside the executable
    // (it is not on the system's library path), PortAudio by its soname.
    static bool probe(const QString& app_dir);

    // The result of the last probe: VOICE_AVAILABLE.
    static bool available();

    static QString vosk_library_path(const QString& app_dir);

    // What keeps voice control off, in French, for the user to read: the speech library (and
    // where it was looked for) and/or PortAudio. Empty when both load.
    static QString missing_text(const QString& app_dir);

    // The component installer shipped with the program (placed beside the executable by the
    // build, among the helpers by an install); else the one in app_dir. The program never runs
    // it: the set-up does, and a user may, by hand.
    static QString installer_path(const QString& app_dir);
    // Its command line as the user would type it; it installs into app_dir.
    static QString manual_install_command(const QString& app_dir);
};

bool VOICE_AVAILABLE();

} // namespace orvela
