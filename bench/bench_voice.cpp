// SPDX-License-Identifier: GPL-3.0-or-later
// Voice mode on the real main window, offscreen, with the fake microphone (ALSA's file
// plugin) and the stand-in recogniser:
//  - a phrase from the capture callback (end of the utterance) to its command on the main
//    thread;
//  - the main thread's cost of one drain when the queue is empty;
//  - the capture callback's cost per 8000-frame block with the stand-in recogniser, and the
//    process's CPU while listening (the fake microphone is not paced to real time, so this
//    is an upper bound: a real microphone delivers two blocks a second).
//   bench_voice [runs=15]
#include "bench_support.h"

#include "app/app_paths.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/side_bar.h"
#include "shell/orvela_video_rozir.h"
#include "support/window_parts.h"
#include "support/test_environment.h"
#include "support/voice_test_tools.h"
#include "voice/speech_recognizer.h"
#include "voice/ui/voice_control.h"
#include "voice/voice_listener.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

using namespace orvela;

namespace {

bool wait_until(const std::function<bool()>& done, int limit_ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit_ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

double process_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 15;

    test::make_app_dir(QStringLiteral("bench_voice"));
    {
        Database db;
        db.open(DB_FILE());
        setup_database(db);
    }
    QDir().mkpath(QDir(MODELS_DIR()).filePath(VOSK_FR_MODEL_NAME));
    QFile readme(QDir(MODELS_DIR()).filePath(VOSK_FR_MODEL_NAME + QStringLiteral("/README")));
    readme.open(QIODevice::WriteOnly);
    readme.close();

    auto conn = std::make_unique<Database>();
    conn->open(DB_FILE());
    OrvelaVideoRozir window(std::move(conn));
    window.show();
    wait_until([] { return false; }, 300);

    std::shared_ptr<test::StandInSpeechModel> model;
    test::voice_control(window)->set_available(true);
    test::voice_control(window)->set_model_loader(
        [&](const QString&, QString*) -> std::shared_ptr<SpeechModel> { return model; });

    // 1. Utterance end (audio thread) to the command (main thread).
    std::vector<double> latencies;
    qint64 command_ms = 0;
    QObject::connect(test::top_bar(window)->search(), &QLineEdit::textChanged,
                     [&] { command_ms = test::voice_clock_ms(); });
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<test::FakeMicrophone> microphone = std::make_unique<test::FakeMicrophone>(
            test::sandbox_root() + QStringLiteral("/mic-%1").arg(run), test::spoken_phrases_audio(1));
        const QString query = QStringLiteral("film %1").arg(run);
        model = std::make_shared<test::StandInSpeechModel>(
            QStringList{QStringLiteral("orvela cherche ") + query});
        command_ms = 0;
        test::voice_control(window)->toggle_voice_mode();
        if (!wait_until([&] { return test::top_bar(window)->search()->text() == query; })) {
            std::fprintf(stderr, "run %d: no command within 20 s (%s)\n", run,
                         qPrintable(test::side_bar(window)->voice_status()->text()));
            return 1;
        }
        latencies.push_back(double(command_ms - model->last_utterance_ms()));
        test::voice_control(window)->toggle_voice_mode();
        wait_until([&] { return test::voice_control(window)->listener()->finished(); });
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf(
        "utterance end -> command on the main thread: median %.0f ms, min %.0f ms, max %.0f ms (%d runs)\n",
        bench::median(latencies), latencies.front(), latencies.back(), runs);

    // 2. One drain with an empty queue, the mode on (it re-arms its timer).
    test::voice_control(window)->set_enabled(true);
    std::vector<double> per_drain_ns;
    for (int batch = 0; batch < 20; ++batch) {
        QElapsedTimer clock;
        clock.start();
        constexpr int kDrains = 20000;
        for (int i = 0; i < kDrains; ++i) {
            test::voice_control(window)->process_voice_queue();
        }
        per_drain_ns.push_back(double(clock.nsecsElapsed()) / kDrains);
    }
    test::voice_control(window)->set_enabled(false);
    test::voice_control(window)->drain_timer()->stop();
    std::printf("one drain, queue empty: median %.0f ns (20 batches of 20000)\n",
                bench::median(per_drain_ns));

    // 3a. The capture callback per block with the stand-in recogniser.
    {
        test::StandInSpeechModel stand_in({});
        QString error;
        auto recognizer = stand_in.make_recognizer(16000.0f, &error);
        std::atomic_bool enabled{true};
        VoiceQueue queue;
        const CaptureContext context{recognizer.get(), &enabled, &queue, 1};
        const QByteArray audio = test::spoken_phrases_audio(10, 0.0);
        const int block_bytes = VOICE_BLOCK_FRAMES * 2;
        const int blocks = int(audio.size() / block_bytes);
        QElapsedTimer clock;
        clock.start();
        int fed = 0;
        for (int round = 0; round < 200; ++round) {
            for (int b = 0; b < blocks; ++b) {
                capture_block(context, audio.constData() + b * block_bytes, VOICE_BLOCK_FRAMES);
                ++fed;
            }
        }
        const double us_per_block = double(clock.nsecsElapsed()) / fed / 1000.0;
        std::printf(
            "capture callback with the stand-in: %.1f us per 8000-frame block (%.4f%% of one core at 2 "
            "blocks/s)\n",
            us_per_block, us_per_block * 2 / 1e6 * 100);
    }

    // 3b. The process while listening to the fake microphone for 3 s.
    {
        std::unique_ptr<test::FakeMicrophone> microphone = std::make_unique<test::FakeMicrophone>(
            test::sandbox_root() + QStringLiteral("/mic-cpu"), test::spoken_phrases_audio(0, 60.0));
        model = std::make_shared<test::StandInSpeechModel>(QStringList());
        const double cpu_before = process_cpu_seconds();
        QElapsedTimer clock;
        clock.start();
        test::voice_control(window)->toggle_voice_mode();
        wait_until([] { return false; }, 3000);
        const double blocks_per_second = model->blocks_fed() / (clock.elapsed() / 1000.0);
        test::voice_control(window)->toggle_voice_mode();
        wait_until([&] { return test::voice_control(window)->listener()->finished(); });
        const double cpu = process_cpu_seconds() - cpu_before;
        std::printf(
            "listening 3 s to the unpaced fake microphone: %.2f s CPU for %.2f s wall (%.0f%% of one core), "
            "%.0f blocks/s fed (a real microphone: 2)\n",
            cpu, clock.elapsed() / 1000.0, cpu / (clock.elapsed() / 1000.0) * 100, blocks_per_second);
    }
    return 0;
}
