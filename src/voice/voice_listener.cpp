// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice/voice_listener.h"

#include <QDebug>

#include <atomic>
#include <chrono>
#include <exception>

#include "app/logging.h"
#include "voice/portaudio_library.h"
#include "voice/speech_recognizer.h"
#include "voice/voice_queue.h"

namespace orvela {

namespace {

// Captures the microphone and queues what is recognised, using two threads. The listener thread
// runs voice_loop(), which sets up the recogniser and the stream, then sleeps in nap() while the
// run flag is on. Meanwhile PortAudio calls capture_callback() on its audio thread, and
// capture_block() feeds the recogniser. Both threads read the same flag and stamp their items with
// the session. To stop, the flag goes off first, then wake() and join() follow.
int capture_callback(const void* input, void*, unsigned long frames, const PortAudioApi::TimeInfo*,
                     unsigned long, void* user_data)
{
    const auto* context = static_cast<const CaptureContext*>(user_data);
    return capture_block(*context, input, frames) ? PortAudioApi::paContinue : PortAudioApi::paComplete;
}

// The audio thread runs this for every block: one line tells that blocks are being lost,
// the next ones would only flood the log.
void note_lost_block(const char* what)
{
    static std::atomic_bool told{false};
    // exchange() sets the flag and returns its old value in one step, so a single caller sees
    // false; being static, the flag also keeps later sessions quiet.
    if (!told.exchange(true)) {
        qCWarning(lc_voice).noquote()
            << QStringLiteral("Vocal : bloc audio perdu (les suivants ne sont plus notés) :")
            << QString::fromLocal8Bit(what);
    }
}

} // namespace

bool capture_block(const CaptureContext& context, const void* input, unsigned long frames)
{
    if (!context.enabled->load()) {
        return false;
    }
    // Nothing to recognise, but false would end the stream.
    if (!input || frames == 0) {
        return true;
    }
    try {
        // One channel of 2-byte samples: 8000 frames make 16000 bytes.
        const int bytes = int(frames * sizeof(qint16));
        // False while an utterance is still going on: the result is asked for only at its end.
        if (context.recognizer->accept_waveform(static_cast<const char*>(input), bytes)) {
            const QString text = final_result_text(context.recognizer->final_result());
            if (!text.isEmpty()) {
                context.queue->put_phrase(text, context.session);
            }
        }
    } catch (const std::exception& e) {
        // This block is lost; listening goes on.
        note_lost_block(e.what());
    } catch (...) {
        note_lost_block("exception inconnue");
    }
    return true;
}

// The flag and the queue are held by reference and must outlive the listener; the model is shared
// and stays alive with it.
VoiceListener::VoiceListener(std::shared_ptr<SpeechModel> model, const std::atomic_bool& enabled,
                             VoiceQueue& queue, quint64 session)
    : m_model(std::move(model)), m_enabled(enabled), m_queue(queue), m_session(session)
{
}

VoiceListener::~VoiceListener()
{
    wake();
    join();
}

void VoiceListener::start()
{
    m_thread = std::thread([this] {
        voice_loop();
        // Set on every return from voice_loop(), early failures included. The thread may still be
        // ending, so join() is needed all the same.
        m_finished = true;
    });
}

void VoiceListener::wake()
{
    {
        // Under the lock, the change cannot slip in between nap()'s test of m_woken and its sleep,
        // where the notification would be lost.
        const std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

void VoiceListener::join()
{
    // False if start() was never called or the thread was already joined, so the destructor may
    // follow an explicit join().
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void VoiceListener::nap()
{
    std::unique_lock lock(m_mutex);
    // The predicate ignores spurious wake-ups and returns at once when wake() came before the nap.
    m_wake.wait_for(lock, std::chrono::milliseconds(120), [this] { return m_woken; });
    m_woken = false;
}

void VoiceListener::voice_loop()
{
    QString error;
    std::unique_ptr<SpeechRecognizer> recognizer = m_model->make_recognizer(float(VOICE_SAMPLE_RATE), &error);
    if (!recognizer) {
        m_queue.put_error(error, m_session);
        return;
    }
    const PortAudioApi* pa = PortAudioApi::load(&error);
    if (!pa) {
        m_queue.put_error(error, m_session);
        return;
    }
    // The returns up to here need no Pa_Terminate(); once this succeeds, every path runs down to
    // it.
    if (const int status = pa->Pa_Initialize(); status != 0) {
        m_queue.put_error(QStringLiteral("Son indisponible : %1").arg(pa->error_text(status)), m_session);
        return;
    }
    // Lives on this stack frame together with the recogniser, and the audio thread uses both
    // through pointers, so the stream must be closed before this function returns.
    CaptureContext context{recognizer.get(), &m_enabled, &m_queue, m_session};
    void* stream = nullptr;
    int status = 0;
    if (pa->Pa_GetDefaultInputDevice() == PortAudioApi::paNoDevice) {
        error = QStringLiteral("Aucun micro trouvé.");
    } else if ((status = pa->Pa_OpenDefaultStream(&stream, 1, 0, PortAudioApi::paInt16, VOICE_SAMPLE_RATE,
                                                  VOICE_BLOCK_FRAMES, &capture_callback, &context)) != 0) {
        error = QStringLiteral("Impossible d'ouvrir le micro : %1").arg(pa->error_text(status));
        // Keeps the close below from touching a stream that never opened; one that opened but
        // failed to start stays set and is closed.
        stream = nullptr;
    } else if ((status = pa->Pa_StartStream(stream)) != 0) {
        error = QStringLiteral("Impossible de démarrer le micro : %1").arg(pa->error_text(status));
    }
    if (error.isEmpty()) {
        while (m_enabled.load()) {
            nap();
        }
    }
    if (stream) {
        // Closing a stream still running aborts it; the callback is not called afterwards.
        pa->Pa_CloseStream(stream);
    }
    pa->Pa_Terminate();
    // Queued only after the audio system has been released.
    if (!error.isEmpty()) {
        m_queue.put_error(error, m_session);
    }
}

} // namespace orvela
