// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include "support/voice_test_tools.h"
#include "voice/speech_recognizer.h"
#include "voice/voice_listener.h"
#include "voice/voice_queue.h"
#include "voice/vosk_speech_model.h"

using namespace orvela;
using namespace orvela::test;

namespace {

// Empties the queue and returns the texts of one kind in queue order; items of other kinds are
// taken and dropped. It stops at the first empty take, so call it once the producers have
// finished.
QStringList drain(VoiceQueue& queue, VoiceItem::Kind kind)
{
    QStringList texts;
    while (auto item = queue.take()) {
        if (item->kind == kind) {
            texts << item->text;
        }
    }
    return texts;
}

} // namespace

// Covers the voice chain at three depths: capture_block called directly with prepared audio,
// VoiceListener running on its own thread, and VoiceQueue under two producers. Apart from the
// first test, which loads the real library, recognition comes from a scripted StandInSpeechModel.
class TestVoiceListener : public QObject {
    Q_OBJECT

private slots:
    void real_vosk_refuses_a_folder_that_is_not_a_model();
    void final_results_data();
    void final_results();
    void capture_stops_when_switched_off();
    void fake_microphone_through_portaudio();
    void no_microphone_gives_one_error();
    void recogniser_failure_gives_one_error();
    void queue_keeps_order_across_producers();
};

void TestVoiceListener::real_vosk_refuses_a_folder_that_is_not_a_model()
{
    const QString library = built_vosk_library();
    if (!QFile::exists(library)) {
        // A machine without the library skips this test, unless the variable is set, which turns
        // the absence into a failure. Being set is enough; its value is not read.
        if (qEnvironmentVariableIsSet("ORVELA_REQUIRE_VOSK")) {
            QFAIL(qPrintable(QStringLiteral("libvosk.so is missing: %1").arg(library)));
        }
        QSKIP("libvosk.so is not installed beside the executable (scripts/setup.sh installs it)");
    }
    QTemporaryDir dir;
    // The folder has a model's name and an "am" subfolder but no model data, so the name alone
    // must not get it accepted.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("vosk-model-small-fr-0.22/am"))));
    QFile readme(dir.filePath(QStringLiteral("vosk-model-small-fr-0.22/README")));
    QVERIFY(readme.open(QIODevice::WriteOnly));
    readme.write("not a model\n");
    readme.close();

    QString error;
    const auto model =
        VoskSpeechModel::load(library, dir.filePath(QStringLiteral("vosk-model-small-fr-0.22")), &error);
    QVERIFY(!model);
    // The message has to name the refused folder, so that the user can tell which one is at fault.
    QVERIFY2(error.contains(QStringLiteral("vosk-model-small-fr-0.22")), qPrintable(error));

    // A second refusal reuses the loaded library and still does not crash.
    QVERIFY(!VoskSpeechModel::load(library, dir.path(), &error));

    // A library file that is not there is reported as such.
    QVERIFY(!VoskSpeechModel::load(dir.filePath(QStringLiteral("libvosk.so")), dir.path(), &error));
    QVERIFY2(error.contains(QStringLiteral("introuvable")), qPrintable(error));
}

// raw is the recogniser's JSON for the first utterance, queued the phrases it should produce. Only
// the first row yields one; blank, missing, mistyped or broken text yields none.
void TestVoiceListener::final_results_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QStringList>("queued");

    // The spaces around the text are removed before queueing: "  orvela pause " arrives as "orvela
    // pause".
    QTest::newRow("phrase, trimmed") << QByteArray("{\n  \"text\" : \"  orvela pause \"\n}")
                                     << QStringList{"orvela pause"};
    QTest::newRow("empty text") << QByteArray("{\"text\": \"\"}") << QStringList();
    QTest::newRow("blank text") << QByteArray("{\"text\": \"   \"}") << QStringList();
    QTest::newRow("null text") << QByteArray("{\"text\": null}") << QStringList();
    QTest::newRow("no text member") << QByteArray("{\"result\": []}") << QStringList();
    QTest::newRow("text not a string") << QByteArray("{\"text\": 12}") << QStringList();
    QTest::newRow("not an object") << QByteArray("[\"orvela pause\"]") << QStringList();
    QTest::newRow("not JSON") << QByteArray("orvela pause") << QStringList();
    QTest::newRow("cut JSON") << QByteArray("{\"text\": \"orvela pa") << QStringList();
    QTest::newRow("nothing") << QByteArray() << QStringList();
}

// Plays two utterances through capture_block on the test's own thread, without a listener or a
// sound device, so the result does not depend on timing.
void TestVoiceListener::final_results()
{
    QFETCH(QByteArray, raw);
    QFETCH(QStringList, queued);

    // Fed block by block as the audio thread does; the second utterance is always good, so
    // a bad first result only loses its own phrase.
    StandInSpeechModel model({QString(), QStringLiteral("orvela suivant")});
    // Replaces the result of utterance 0, which is why its scripted text above is left empty.
    model.set_raw_result(0, raw);
    QString error;
    auto recognizer = model.make_recognizer(16000.0f, &error);
    QVERIFY(recognizer);
    std::atomic_bool enabled{true};
    VoiceQueue queue;
    // Holds plain pointers, so the recogniser, the flag and the queue must outlive it.
    const CaptureContext context{recognizer.get(), &enabled, &queue, 7};

    const QByteArray audio = spoken_phrases_audio(2, 0.5);
    // The audio is indexed in bytes while capture_block counts frames; a frame takes two bytes.
    const int block = VOICE_BLOCK_FRAMES * 2;
    // Only whole blocks are fed; a shorter remainder at the end is left out.
    for (int offset = 0; offset + block <= audio.size(); offset += block) {
        // Must stay true for every block, including the one that ends in a malformed result: bad
        // JSON is no reason to stop capturing.
        QVERIFY(capture_block(context, audio.constData() + offset, VOICE_BLOCK_FRAMES));
    }
    // Shows that both utterances were really completed, so an empty first result was dropped and
    // not merely never reached.
    QCOMPARE(model.utterances(), 2);
    // For the "cut JSON" row this expects just "orvela suivant"; for the first row, "orvela pause"
    // and then "orvela suivant".
    QCOMPARE(drain(queue, VoiceItem::Kind::Phrase), queued + QStringList{"orvela suivant"});
}

void TestVoiceListener::capture_stops_when_switched_off()
{
    StandInSpeechModel model({QStringLiteral("orvela pause")});
    QString error;
    auto recognizer = model.make_recognizer(16000.0f, &error);
    std::atomic_bool enabled{false};
    VoiceQueue queue;
    const CaptureContext context{recognizer.get(), &enabled, &queue, 1};
    const QByteArray audio = spoken_phrases_audio(1, 0.5);
    // The flag is already off, so the call returns false, the sign to stop, and the checks below
    // show that the block reached neither the recogniser nor the queue.
    QVERIFY(!capture_block(context, audio.constData(), VOICE_BLOCK_FRAMES));
    QCOMPARE(model.blocks_fed(), 0);
    QVERIFY(queue.empty());
}

// Runs the whole path on the listener's thread: audio file, PortAudio, recogniser, queue.
void TestVoiceListener::fake_microphone_through_portaudio()
{
    QTemporaryDir dir;
    // Set up before the listener starts, and declared after dir so that it is destroyed before its
    // folder is removed.
    FakeMicrophone microphone(dir.path(), spoken_phrases_audio(3));
    auto model = std::make_shared<StandInSpeechModel>(QStringList{
        QStringLiteral("orvela lecture"), QStringLiteral("  "), QStringLiteral("orvela cherche alien")});
    std::atomic_bool enabled{true};
    VoiceQueue queue;
    // enabled and queue are shared with the listener's thread and are declared first so that they
    // outlive it. The 3 is the session number expected on each item below.
    VoiceListener listener(model, enabled, queue, 3);
    listener.start();

    // Waits on the model's count instead of a fixed delay, as the audio arrives at its own pace.
    QTRY_VERIFY_WITH_TIMEOUT(model->utterances() >= 3, 20000);
    // The order matters: the flag goes off first, so that the woken listener finds it off and
    // ends, and join has an end to wait for.
    enabled = false;
    listener.wake();
    listener.join();
    QVERIFY(listener.finished());
    QCOMPARE(model->recognizers_made(), 1);

    QStringList phrases;
    while (auto item = queue.take()) {
        // An error item fails here, so the run must produce phrases only.
        QCOMPARE(item->kind, VoiceItem::Kind::Phrase);
        QCOMPARE(item->session, quint64(3));
        phrases << item->text;
    }
    // The blank utterance queues nothing; the file repeating after its end adds none either,
    // since the script is used up.
    QCOMPARE(phrases, (QStringList{"orvela lecture", "orvela cherche alien"}));
}

// With no input device, the listener must report it once and end, without waiting to be switched
// off.
void TestVoiceListener::no_microphone_gives_one_error()
{
    QTemporaryDir dir;
    const FakeMicrophone microphone = FakeMicrophone::none(dir.path());
    auto model = std::make_shared<StandInSpeechModel>(QStringList{QStringLiteral("orvela lecture")});
    std::atomic_bool enabled{true};
    VoiceQueue queue;
    VoiceListener listener(model, enabled, queue, 5);
    listener.start();

    // The listener ends by itself, the flag still on.
    QTRY_VERIFY_WITH_TIMEOUT(listener.finished(), 10000);
    listener.join();
    const auto item = queue.take();
    // One item is taken and the queue must then be empty: together these checks rule out both
    // silence and repeated errors.
    QVERIFY(item);
    QCOMPARE(item->kind, VoiceItem::Kind::Error);
    QCOMPARE(item->session, quint64(5));
    QVERIFY2(item->text.contains(QStringLiteral("micro")), qPrintable(item->text));
    QVERIFY(queue.empty());
    QCOMPARE(model->blocks_fed(), 0);
}

// The model refuses to make a recogniser. Its message must reach the queue word for word, and the
// listener must end by itself with the flag still on.
void TestVoiceListener::recogniser_failure_gives_one_error()
{
    auto model = std::make_shared<StandInSpeechModel>(QStringList());
    model->fail_recognizer(QStringLiteral("Impossible de créer le moteur de reconnaissance vocale."));
    std::atomic_bool enabled{true};
    VoiceQueue queue;
    VoiceListener listener(model, enabled, queue, 2);
    listener.start();
    QTRY_VERIFY_WITH_TIMEOUT(listener.finished(), 10000);
    listener.join();
    // Read after join, when nothing more can be queued. Comparing the whole list also fails on a
    // second error.
    const QStringList errors = drain(queue, VoiceItem::Kind::Error);
    QCOMPARE(errors, QStringList{"Impossible de créer le moteur de reconnaissance vocale."});
}

// Two threads put numbered items while this one takes. The order between the threads is free, but
// within each thread it must hold.
void TestVoiceListener::queue_keeps_order_across_producers()
{
    VoiceQueue queue;
    constexpr int per_thread = 5000;
    std::thread first([&] {
        for (int i = 0; i < per_thread; ++i) {
            queue.put_phrase(QStringLiteral("a%1").arg(i));
        }
    });
    std::thread second([&] {
        for (int i = 0; i < per_thread; ++i) {
            queue.put_phrase(QStringLiteral("b%1").arg(i));
        }
        queue.put_error(QStringLiteral("fin"));
    });
    // The consumer takes while the producers put.
    QStringList taken;
    // Counts to 10001: 5000 items from each producer plus the closing error. An empty take just
    // means trying again.
    while (taken.size() < 2 * per_thread + 1) {
        if (auto item = queue.take()) {
            taken << item->text;
        }
    }
    // Both joins come before the first check: a failing QCOMPARE returns, and destroying a thread
    // that is still joinable ends the program.
    first.join();
    second.join();
    // Each producer's items keep their order; none is lost or doubled.
    int next_a = 0;
    int next_b = 0;
    // "a0", "b0", "b1", "a1" passes, since each prefix has its own counter; "a1" before "a0" fails
    // at once, and so does a repeated item.
    for (const QString& text : std::as_const(taken)) {
        if (text.startsWith(QLatin1Char('a'))) {
            QCOMPARE(text, QStringLiteral("a%1").arg(next_a++));
        } else if (text.startsWith(QLatin1Char('b'))) {
            QCOMPARE(text, QStringLiteral("b%1").arg(next_b++));
        }
    }
    QCOMPARE(next_a, per_thread);
    QCOMPARE(next_b, per_thread);
    QCOMPARE(taken.indexOf(QStringLiteral("fin")),
             taken.indexOf(QStringLiteral("b%1").arg(per_thread - 1)) + 1);
    QVERIFY(queue.empty());
}

QTEST_GUILESS_MAIN(TestVoiceListener)
#include "tst_voice_listener.moc"
