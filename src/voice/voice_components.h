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

    // The component installer shipped with the program (placed beside the executable by the
    // build, among the helpers by an install); else the one in app_dir.
    static QString installer_path(const QString& app_dir);
    // Its command line (an argument list, run without a shell); it installs into app_dir.
    static QStringList installer_command(const QString& app_dir);
    // The same, as the user would type it.
    static QString manual_install_command(const QString& app_dir);
};

bool VOICE_AVAILABLE();

} // namespace orvela
