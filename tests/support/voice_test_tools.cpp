// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/voice_test_tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <cmath>

namespace orvela::test {

namespace {

// Replaces speech model, microphone and model archive with made-up ones for the voice tests.
// StandInRecognizer judges each block by loudness and reports the end of an utterance;
// StandInSpeechModel keeps the script and the counters that its recognisers share, and turns the
// utterance count into the next result. spoken_phrases_audio() makes sound that fits this loudness
// test, and FakeMicrophone offers such sound through ALSA. The clock starts at its first use, so
// only differences between its readings mean anything.
const QElapsedTimer& voice_clock()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

} // namespace

qint64 voice_clock_ms()
{
    return voice_clock().elapsed();
}

// Keeps a reference to its model and writes the counters there, so the model must outlive it.
class StandInRecognizer : public SpeechRecognizer {
public:
    explicit StandInRecognizer(StandInSpeechModel& model) : m_model(model)
    {
        const int alive = ++m_model.m_alive;
        int most = m_model.m_most_alive;
        // Raises the maximum without a lock. A failed exchange reloads most: with alive 2 and most
        // 1, a thread that stores 3 in between makes most 3, and the loop ends.
        while (alive > most && !m_model.m_most_alive.compare_exchange_weak(most, alive)) {
        }
    }
    ~StandInRecognizer() override { --m_model.m_alive; }

    // Returns true once per utterance, on the first quiet block after a loud one; later quiet
    // blocks return false because m_in_speech is cleared.
    bool accept_waveform(const char* data, int bytes) override
    {
        ++m_model.m_blocks;
        const auto* samples = reinterpret_cast<const qint16*>(data);
        const int count = bytes / 2;
        double sum = 0;
        for (int i = 0; i < count; ++i) {
            sum += double(samples[i]) * samples[i];
        }
        // Root mean square of the block. The tone of spoken_phrases_audio() peaks at 8000, about
        // 5657 here, well above 1000. An empty block counts as quiet, without a division by zero.
        const bool loud = count > 0 && std::sqrt(sum / count) > 1000.0;
        if (loud) {
            m_in_speech = true;
            return false;
        }
        if (m_in_speech) {
            m_in_speech = false;
            // Counted before returning true, as next_result() finds its phrase from this number.
            ++m_model.m_utterances;
            m_model.m_last_utterance_ms = voice_clock_ms();
            return true;
        }
        return false;
    }

    // Does not advance the script: asked twice after one utterance, it gives the same phrase.
    QByteArray final_result() override { return m_model.next_result(); }

private:
    StandInSpeechModel& m_model;
    bool m_in_speech = false;
};

StandInSpeechModel::StandInSpeechModel(QStringList script) : m_script(std::move(script))
{
}

std::unique_ptr<SpeechRecognizer> StandInSpeechModel::make_recognizer(float sample_rate, QString* error)
{
    // A set error wins over the sample rate check, and a refused recogniser is not counted as
    // made.
    if (!m_recognizer_error.isEmpty() || sample_rate != 16000.0f) {
        *error = m_recognizer_error.isEmpty() ? QStringLiteral("fréquence inattendue") : m_recognizer_error;
        return nullptr;
    }
    ++m_recognizers_made;
    return std::make_unique<StandInRecognizer>(*this);
}

void StandInSpeechModel::set_raw_result(int utterance, const QByteArray& raw)
{
    // next_result() reads the same map under this lock, so a result may be set while a listener
    // runs on another thread.
    const std::lock_guard lock(m_mutex);
    m_raw_results.insert(utterance, raw);
}

QByteArray StandInSpeechModel::next_result()
{
    const std::lock_guard lock(m_mutex);
    // The first utterance makes the count 1 and the index 0. Before any utterance the index is -1,
    // which gives an empty text.
    const int index = m_utterances - 1;
    if (m_raw_results.contains(index)) {
        return m_raw_results.value(index);
    }
    const QString text = index >= 0 && index < m_script.size() ? m_script.at(index) : QString();
    // Vosk writes its result over several lines.
    return QJsonDocument(QJsonObject{{QStringLiteral("text"), text}}).toJson(QJsonDocument::Indented);
}

// Two phrases with the default 4 s of trailing quiet last 2 * 2 + 4 = 8 s: 128000 samples, 256000
// bytes.
QByteArray spoken_phrases_audio(int phrases, double trailing_silence_seconds)
{
    const int rate = 16000;
    QByteArray audio;
    auto append = [&](double seconds, bool tone) {
        const int samples = int(seconds * rate);
        for (int i = 0; i < samples; ++i) {
            const qint16 value = tone ? qint16(8000 * std::sin(2 * M_PI * 440.0 * i / rate)) : 0;
            audio.append(reinterpret_cast<const char*>(&value), 2);
        }
    };
    for (int i = 0; i < phrases; ++i) {
        append(1.0, true);
        append(1.0, false);
    }
    append(trailing_silence_seconds, false);
    return audio;
}

FakeMicrophone::FakeMicrophone(const QString& folder, const QByteArray& raw_audio)
    : FakeMicrophone(folder, &raw_audio)
{
}

FakeMicrophone FakeMicrophone::none(const QString& folder)
{
    // Built directly in the caller's object. A temporary copy would put ALSA_CONFIG_PATH back in
    // its destructor, too early.
    return FakeMicrophone(folder, nullptr);
}

FakeMicrophone::FakeMicrophone(const QString& folder, const QByteArray* raw_audio)
{
    QDir().mkpath(folder);
    const QString raw = QDir(folder).filePath(QStringLiteral("microphone.raw"));
    // Removed even when no audio is given, so a recording left by an earlier object cannot serve
    // as the microphone.
    QFile::remove(raw);
    if (raw_audio) {
        QFile file(raw);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(*raw_audio);
        }
    }
    m_config = QDir(folder).filePath(QStringLiteral("asound.conf"));
    QFile config(m_config);
    if (config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Played sound goes to /dev/null; captured sound comes from infile, over a null device
        // that needs no hardware.
        config.write(QStringLiteral("pcm.!default { type file slave.pcm { type null } file \"/dev/null\" "
                                    "infile \"%1\" format \"raw\" }\n")
                         .arg(raw)
                         .toUtf8());
    }
    // Saved before it is replaced. Unset and empty are told apart, so the destructor restores
    // exactly what was there; objects that overlap must end in reverse order.
    m_had_previous = qEnvironmentVariableIsSet("ALSA_CONFIG_PATH");
    m_previous = qgetenv("ALSA_CONFIG_PATH");
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(m_config));
}

FakeMicrophone::~FakeMicrophone()
{
    if (m_had_previous) {
        qputenv("ALSA_CONFIG_PATH", m_previous);
    } else {
        qunsetenv("ALSA_CONFIG_PATH");
    }
}

bool write_zip(const QString& path, const QList<ZipEntry>& entries)
{
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    if (archive_write_open_filename(writer, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(writer);
        return false;
    }
    bool ok = true;
    for (const ZipEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, e.name.toUtf8().constData());
        archive_entry_set_perm(entry, 0644);
        switch (e.type) {
        case ZipEntry::Type::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size has to be known before the header is written.
            archive_entry_set_size(entry, e.data.size());
            break;
        case ZipEntry::Type::Dir:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case ZipEntry::Type::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink_utf8(entry, e.link_target.toUtf8().constData());
            break;
        }
        // After a first failure nothing more is written, but each entry is still freed.
        ok = ok && archive_write_header(writer, entry) == ARCHIVE_OK;
        if (e.type == ZipEntry::Type::File && !e.data.isEmpty()) {
            ok = ok && archive_write_data(writer, e.data.constData(), size_t(e.data.size())) == e.data.size();
        }
        archive_entry_free(entry);
    }
    // Closing writes the archive's central directory and can fail too; it stands left of && so
    // that it runs even after an earlier error.
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

QByteArray model_zip_bytes(const QString& model_name, int payload_bytes)
{
    QByteArray payload(payload_bytes, Qt::Uninitialized);
    // A fixed start gives the same payload on each call. It must not be 0, from which xorshift
    // never leaves.
    quint32 x = 2463534242u;
    for (int i = 0; i < payload_bytes; ++i) {
        // xorshift: incompressible, so the archive is about as large as its payload.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        payload[i] = char(x);
    }
    // Deleted with its contents on return, so the archive is handed back as bytes, not as a path.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model.zip"));
    write_zip(
        path,
        {{model_name + QStringLiteral("/"), {}, ZipEntry::Type::Dir, {}},
         {model_name + QStringLiteral("/am/final.mdl"), payload, ZipEntry::Type::File, {}},
         {model_name + QStringLiteral("/conf/model.conf"),
          "--sample-frequency=16000\n",
          ZipEntry::Type::File,
          {}},
         {model_name + QStringLiteral("/conf/mfcc.conf"), "--use-energy=false\n", ZipEntry::Type::File, {}},
         {model_name + QStringLiteral("/graph/HCLr.fst"), "hclr", ZipEntry::Type::File, {}},
         {model_name + QStringLiteral("/graph/Gr.fst"), "gr", ZipEntry::Type::File, {}}});
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString built_vosk_library()
{
    return QStringLiteral(ORVELA_APP_BUILD_DIR "/libvosk.so");
}

} // namespace orvela::test
