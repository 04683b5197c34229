#include "voice/voice_components.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <atomic>

namespace orvela {

namespace {

std::atomic_bool g_voiceAvailable{false};

bool loadable(const QString& fileName)
{
    QLibrary library(fileName);
    if (!library.load()) {
        return false;
    }
    // Nothing is held until voice mode starts: the probe only answers whether it could.
    library.unload();
    return true;
}

} // namespace

QString VoiceComponents::voskLibraryPath(const QString& appDir)
{
#if defined(Q_OS_WIN)
    return QDir(appDir).filePath(QStringLiteral("libvosk.dll"));
#elif defined(Q_OS_MACOS)
    return QDir(appDir).filePath(QStringLiteral("libvosk.dylib"));
#else
    return QDir(appDir).filePath(QStringLiteral("libvosk.so"));
#endif
}

bool VoiceComponents::probe(const QString& appDir)
{
#if defined(Q_OS_WIN)
    const QString portAudio = QStringLiteral("portaudio");
#else
    const QString portAudio = QStringLiteral("libportaudio.so.2");
#endif
    const bool ok = QDir(appDir).exists(QFileInfo(voskLibraryPath(appDir)).fileName()) &&
                    loadable(voskLibraryPath(appDir)) && loadable(portAudio);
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
