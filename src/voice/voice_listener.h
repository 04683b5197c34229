// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace orvela {

class SpeechModel;
class SpeechRecognizer;
class VoiceQueue;

// Capture format: 16 kHz, one channel, signed 16-bit samples, half a second per block.
inline constexpr int VOICE_SAMPLE_RATE = 16000;
inline constexpr int VOICE_BLOCK_FRAMES = 8000;

// What the capture callback needs on PortAudio's audio thread.
struct CaptureContext {
    SpeechRecognizer* recognizer = nullptr;
    const std::atomic_bool* enabled = nullptr;
    VoiceQueue* queue = nullptr;
    quint64 session = 0;
};

// One block of captured audio: feeds the recogniser and queues the phrase of an utterance
// that ended. Answers false once voice_enabled is off, so the stream completes. Never throws:
// a block that fails is dropped.
bool capture_block(const CaptureContext& context, const void* input, unsigned long frames);

// The listener: one thread that makes a recogniser, keeps a PortAudio input stream open
// while the run flag is on, then closes it. Failures become one error item in the queue.
class VoiceListener {
public:
    VoiceListener(std::shared_ptr<SpeechModel> model, const std::atomic_bool& enabled, VoiceQueue& queue,
                  quint64 session);
    // Wakes the thread and waits for it: the flag must be off by then.
    ~VoiceListener();
    VoiceListener(const VoiceListener&) = delete;
    VoiceListener& operator=(const VoiceListener&) = delete;

    void start();
    // The run flag went off: look at it now rather than at the next 120 ms tick.
    void wake();
    // Waits for the thread to end (wake() first, with the flag off).
    void join();
    bool finished() const { return m_finished; }

private:
    // The thread's body.
    void voice_loop();
    // Sleeps 120 ms, or less when woken.
    void nap();

    std::shared_ptr<SpeechModel> m_model;
    const std::atomic_bool& m_enabled;
    VoiceQueue& m_queue;
    quint64 m_session;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
    std::atomic_bool m_finished{false};
};

} // namespace orvela
