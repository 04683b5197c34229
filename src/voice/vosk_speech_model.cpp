// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice/vosk_speech_model.h"

#include <QFile>
#include <QLibrary>
#include <map>
#include <QMutex>

namespace orvela {

// The few entry points of Vosk's C interface that voice control uses.
struct VoskSpeechModel::Api {
    void (*set_log_level)(int) = nullptr;
    void* (*model_new)(const char*) = nullptr;
    void (*model_free)(void*) = nullptr;
    void* (*recognizer_new)(void*, float) = nullptr;
    void (*recognizer_free)(void*) = nullptr;
    int (*recognizer_accept_waveform)(void*, const char*, int) = nullptr;
    const char* (*recognizer_final_result)(void*) = nullptr;
};

namespace {

// The slot's type decides the cast, so each member of Api must match the C function's real
// signature; nothing checks this at run time.
template <typename F> bool resolve(QLibrary& library, const char* name, F* slot)
{
    *slot = reinterpret_cast<F>(library.resolve(name));
    return *slot != nullptr;
}

// One Api per library file, loaded once and never unloaded: Vosk keeps threads and globals
// that must outlive every model made with it.
const VoskSpeechModel::Api* load_api(const QString& library_path, QString* error)
{
    static QMutex mutex;
    static std::map<QString, VoskSpeechModel::Api> loaded;
    // Held during the load as well, so two threads asking for the same path load it once. Failures
    // are not remembered: a later call tries the file again.
    const QMutexLocker lock(&mutex);
    if (auto it = loaded.find(library_path); it != loaded.end()) {
        return &it->second;
    }
    if (!QFile::exists(library_path)) {
        *error = QStringLiteral("Bibliothèque Vosk introuvable : %1").arg(library_path);
        return nullptr;
    }
    auto* library = new QLibrary(library_path);
    if (!library->load()) {
        *error = QStringLiteral("Bibliothèque Vosk inutilisable : %1").arg(library->errorString());
        delete library;
        return nullptr;
    }
    VoskSpeechModel::Api api;
    // Resolving stops at the first missing symbol. The table is still a local here, so an
    // incomplete one never enters the map.
    const bool complete =
        resolve(*library, "vosk_set_log_level", &api.set_log_level) &&
        resolve(*library, "vosk_model_new", &api.model_new) &&
        resolve(*library, "vosk_model_free", &api.model_free) &&
        resolve(*library, "vosk_recognizer_new", &api.recognizer_new) &&
        resolve(*library, "vosk_recognizer_free", &api.recognizer_free) &&
        resolve(*library, "vosk_recognizer_accept_waveform", &api.recognizer_accept_waveform) &&
        resolve(*library, "vosk_recognizer_final_result", &api.recognizer_final_result);
    if (!complete) {
        *error = QStringLiteral("Bibliothèque Vosk incomplète : %1").arg(library_path);
        library->unload();
        delete library;
        return nullptr;
    }
    // Kaldi's informational lines would fill the console at every model load.
    api.set_log_level(-1);
    // Later insertions do not move a std::map's elements, so the address handed out stays valid.
    return &loaded.emplace(library_path, api).first->second;
}

// Owns the handle it is given; make_recognizer() has already ruled out null.
class VoskRecognizer : public SpeechRecognizer {
public:
    VoskRecognizer(const VoskSpeechModel::Api* api, void* recognizer) : m_api(api), m_recognizer(recognizer)
    {
    }
    ~VoskRecognizer() override { m_api->recognizer_free(m_recognizer); }

    // A failed block gives false like an unfinished utterance, so capture_block() just waits for
    // the next one.
    bool accept_waveform(const char* data, int bytes) override
    {
        // 1: an utterance ended; 0: it goes on; -1: this block failed.
        return m_api->recognizer_accept_waveform(m_recognizer, data, bytes) == 1;
    }

    QByteArray final_result() override
    {
        const char* json = m_api->recognizer_final_result(m_recognizer);
        // Copies the text, so the result does not depend on Vosk's own buffer; null becomes an
        // empty array.
        return json ? QByteArray(json) : QByteArray();
    }

private:
    const VoskSpeechModel::Api* m_api;
    void* m_recognizer;
};

} // namespace

std::shared_ptr<VoskSpeechModel> VoskSpeechModel::load(const QString& library_path, const QString& model_dir,
                                                       QString* error)
{
    QString local_error;
    // The caller may pass no error string; writing to a local one then spares the code below any
    // null test.
    QString& text = error ? *error : local_error;
    const Api* api = load_api(library_path, &text);
    if (!api) {
        return nullptr;
    }
    // The encoded name is a temporary that lives until the end of this statement, long enough for
    // the call.
    void* model = api->model_new(QFile::encodeName(model_dir).constData());
    if (!model) {
        text = QStringLiteral("Vosk ne reconnaît pas de modèle dans « %1 ».").arg(model_dir);
        return nullptr;
    }
    return std::shared_ptr<VoskSpeechModel>(new VoskSpeechModel(api, model));
}

VoskSpeechModel::VoskSpeechModel(const Api* api, void* model) : m_api(api), m_model(model)
{
}

VoskSpeechModel::~VoskSpeechModel()
{
    // Runs when the last shared_ptr goes; the table is still there because load_api() removes no
    // entry.
    m_api->model_free(m_model);
}

std::unique_ptr<SpeechRecognizer> VoskSpeechModel::make_recognizer(float sample_rate, QString* error)
{
    // m_model is never null here: load() refuses a model Vosk could not make, and Vosk crashes
    // when asked for a recogniser on a null model.
    void* recognizer = m_api->recognizer_new(m_model, sample_rate);
    if (!recognizer) {
        if (error) {
            *error = QStringLiteral("Impossible de créer le moteur de reconnaissance vocale.");
        }
        return nullptr;
    }
    // From here the VoskRecognizer owns the handle and frees it.
    return std::make_unique<VoskRecognizer>(m_api, recognizer);
}

} // namespace orvela
