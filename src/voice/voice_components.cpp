// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice/voice_components.h"

#include "app/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <atomic>

namespace orvela {

namespace {

// Finds the Vosk library and tests whether it and PortAudio load. probe() stores the answer in
// this flag, which available() and VOICE_AVAILABLE() merely read, so they answer false before the
// first probe and do not notice later changes. missing_text() runs its own tests and leaves the
// flag alone.
std::atomic_bool g_voiceAvailable{false};

// True means that the file loaded at that moment; the functions inside it are not looked up.
bool loadable(const QString& file_name)
{
    QLibrary library(file_name);
    if (!library.load()) {
        return false;
    }
    // Nothing is held until voice mode starts: the probe only answers whether it could.
    library.unload();
    return true;
}

} // namespace

QString VoiceComponents::vosk_library_path(const QString& app_dir)
{
#if defined(Q_OS_WIN)
    return QDir(app_dir).filePath(QStringLiteral("libvosk.dll"));
#elif defined(Q_OS_MACOS)
    return QDir(app_dir).filePath(QStringLiteral("libvosk.dylib"));
#else
    // The user's own copy (put there by the installer) first, else the one shipped with the
    // program (an installed package's helpers folder).
    const QString own = QDir(app_dir).filePath(QStringLiteral("libvosk.so"));
    if (QFileInfo::exists(own)) {
        return own;
    }
    const QString shipped = program_file(QStringLiteral("libvosk.so"));
    // With no copy found, the path in app_dir is still returned, so callers must test that the
    // file exists; missing_text() shows that path to the user.
    return shipped.isEmpty() ? own : shipped;
#endif
}

QString VoiceComponents::installer_path(const QString& app_dir)
{
    const QString name = QStringLiteral("install_voice_components.sh");
    const QString shipped = program_file(name);
    // The shipped script wins here, the reverse of the library lookup above, and app_dir is only
    // the fallback.
    return shipped.isEmpty() ? QDir(app_dir).filePath(name) : shipped;
}

QString VoiceComponents::manual_install_command(const QString& app_dir)
{
    auto quoted = [](const QString& path) {
        // Within single quotes the shell takes everything literally except the quote itself, which
        // is closed, escaped and reopened: l'ami becomes 'l'\''ami'. The copy is needed because
        // replace() changes its string in place.
        return QStringLiteral("'%1'").arg(QString(path).replace(QLatin1String("'"), QLatin1String("'\\''")));
    };
    // Both paths go into one arg() call, so a "%2" inside the first path is not taken for a
    // placeholder.
    return QStringLiteral("bash %1 %2").arg(quoted(installer_path(app_dir)), quoted(app_dir));
}

namespace {

QString port_audio_library()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("portaudio");
#else
    return QStringLiteral("libportaudio.so.2");
#endif
}

} // namespace

QString VoiceComponents::missing_text(const QString& app_dir)
{
    QStringList missing;
    const QString vosk = vosk_library_path(app_dir);
    // Absence and failure to load are told apart, since a file that is present can still be
    // unusable, for example when built for another architecture.
    if (!QFileInfo::exists(vosk)) {
        missing
            << QStringLiteral("la bibliothèque de reconnaissance vocale Vosk est absente (« %1 »)").arg(vosk);
    } else if (!loadable(vosk)) {
        missing << QStringLiteral("la bibliothèque de reconnaissance vocale Vosk ne se charge pas (« %1 »)")
                       .arg(vosk);
    }
    if (!loadable(port_audio_library())) {
        missing << QStringLiteral("PortAudio, pour le micro, n'est pas installé (paquet libportaudio2)");
    }
    return missing.join(QStringLiteral(" ; "));
}

bool VoiceComponents::probe(const QString& app_dir)
{
    const QString port_audio = port_audio_library();
    const QString vosk = vosk_library_path(app_dir);
    // The && stops at the first failure: PortAudio is not tried when Vosk is absent or does not
    // load.
    const bool ok = QFileInfo::exists(vosk) && loadable(vosk) && loadable(port_audio);
    g_voiceAvailable = ok;
    return ok;
}

bool VoiceComponents::available()
{
    return g_voiceAvailable;
}

bool VOICE_AVAILABLE()
{
    return VoiceComponents::available();
}

} // namespace orvela
