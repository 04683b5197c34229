// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

#include "voice/speech_recognizer.h"

namespace orvela::test {

// Stands in for a Vosk model, which cannot be had on these machines. Its recognisers behave
// like Vosk's towards the listener: they take 16-bit mono blocks, find the end of an
// utterance (a loud stretch followed by a quiet block) and then give a final result as JSON.
// The words are not recognised from the sound: each utterance yields the next phrase of a
// script, and an empty text once the script is used up (as silence or noise would).
class StandInSpeechModel : public SpeechModel {
public:
    explicit StandInSpeechModel(QStringList script);

    std::unique_ptr<SpeechRecognizer> make_recognizer(float sample_rate, QString* error) override;

    // A final result given verbatim instead of a JSON object, for one utterance (0-based).
    void set_raw_result(int utterance, const QByteArray& raw);
    // make_recognizer fails with this text.
    void fail_recognizer(const QString& error) { m_recognizer_error = error; }

    int recognizers_made() const { return m_recognizers_made; }
    // The most recognisers alive at one time: one per listener.
    int most_alive() const { return m_most_alive; }
    int blocks_fed() const { return m_blocks; }
    int utterances() const { return m_utterances; }
    // Milliseconds on the process's monotonic clock when the last utterance ended.
    qint64 last_utterance_ms() const { return m_last_utterance_ms; }

private:
    friend class StandInRecognizer;
    QByteArray next_result();

    std::mutex m_mutex;
    QStringList m_script;
    QMap<int, QByteArray> m_raw_results;
    QString m_recognizer_error;
    std::atomic_int m_recognizers_made{0};
    std::atomic_int m_alive{0};
    std::atomic_int m_most_alive{0};
    std::atomic_int m_blocks{0};
    std::atomic_int m_utterances{0};
    std::atomic<qint64> m_last_utterance_ms{0};
};

// Milliseconds on a clock shared by the stand-in and the tests.
qint64 voice_clock_ms();

// 16 kHz signed 16-bit mono: per phrase, one second of a tone then one second of quiet, then
// trailing quiet.
QByteArray spoken_phrases_audio(int phrases, double trailing_silence_seconds = 4.0);

// A microphone made from a file through ALSA's file plugin: ALSA_CONFIG_PATH points at a
// configuration whose default device reads raw audio from infile. Point it at a missing
// file for a machine without a microphone.
class FakeMicrophone {
public:
    // Writes the configuration into folder and sets ALSA_CONFIG_PATH.
    FakeMicrophone(const QString& folder, const QByteArray& raw_audio);
    static FakeMicrophone none(const QString& folder);
    ~FakeMicrophone();

    QString config_path() const { return m_config; }

private:
    FakeMicrophone(const QString& folder, const QByteArray* raw_audio);
    QString m_config;
    QByteArray m_previous;
    bool m_had_previous = false;
};

// One entry of a ZIP archive written by a test, its name kept exactly as given.
struct ZipEntry {
    QString name;
    QByteArray data;
    enum class Type { File, Dir, Symlink } type = Type::File;
    QString link_target;
};

// Writes a ZIP archive with libarchive.
bool write_zip(const QString& path, const QList<ZipEntry>& entries);

// A ZIP holding a folder named like the model with a few files in it.
QByteArray model_zip_bytes(const QString& model_name, int payload_bytes);

// Path of libvosk.so beside the program's executable in this build tree.
QString built_vosk_library();

} // namespace orvela::test
