// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice/portaudio_library.h"

#include <QLibrary>
#include <QMutex>

namespace orvela {

namespace {

// Loads PortAudio at run time and hands out a table of its functions. load() opens the library,
// fills a local table through resolve() and copies it to the static one only when no name is
// missing, so callers get a complete table or nullptr. A mutex lets one caller at a time through,
// and the table lasts as long as the program.
template <typename F> bool resolve(QLibrary& library, const char* name, F* slot)
{
    *slot = reinterpret_cast<F>(library.resolve(name));
    return *slot != nullptr;
}

} // namespace

QString PortAudioApi::error_text(PaError error) const
{
    // A table that was never filled has no function here, so the bare number is shown instead.
    const char* text = Pa_GetErrorText ? Pa_GetErrorText(error) : nullptr;
    return text ? QString::fromUtf8(text) : QStringLiteral("erreur %1").arg(error);
}

const PortAudioApi* PortAudioApi::load(QString* error)
{
    static QMutex mutex;
    static PortAudioApi api;
    static bool loaded = false;
    const QMutexLocker lock(&mutex);
    if (loaded) {
        return &api;
    }
#if defined(Q_OS_WIN)
    QLibrary library(QStringLiteral("portaudio"));
#else
    // The 2 asks for the versioned name, libportaudio.so.2 on Linux.
    QLibrary library(QStringLiteral("portaudio"), 2);
#endif
    // A failure leaves loaded false, so a later call tries again, for instance once the library
    // has been installed.
    if (!library.load()) {
        *error = QStringLiteral("PortAudio introuvable : %1").arg(library.errorString());
        return nullptr;
    }
    PortAudioApi candidate;
    const bool complete = resolve(library, "Pa_Initialize", &candidate.Pa_Initialize) &&
                          resolve(library, "Pa_Terminate", &candidate.Pa_Terminate) &&
                          resolve(library, "Pa_GetDefaultInputDevice", &candidate.Pa_GetDefaultInputDevice) &&
                          resolve(library, "Pa_OpenDefaultStream", &candidate.Pa_OpenDefaultStream) &&
                          resolve(library, "Pa_StartStream", &candidate.Pa_StartStream) &&
                          resolve(library, "Pa_CloseStream", &candidate.Pa_CloseStream) &&
                          resolve(library, "Pa_GetErrorText", &candidate.Pa_GetErrorText);
    if (!complete) {
        *error = QStringLiteral("PortAudio incomplet : %1").arg(library.fileName());
        return nullptr;
    }
    // The QLibrary object goes, the library stays loaded: QLibrary only unloads on request.
    api = candidate;
    loaded = true;
    return &api;
}

} // namespace orvela
