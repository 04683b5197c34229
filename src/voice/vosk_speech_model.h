// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

#include "voice/speech_recognizer.h"

namespace orvela {

// Vosk, loaded by full path (it is not on the system's library path). The library stays
// loaded for the rest of the process once a model has been made with it.
class VoskSpeechModel : public SpeechModel {
public:
    // nullptr with a French sentence in *error when the library cannot be loaded or the folder
    // holds no model Vosk can load.
    static std::shared_ptr<VoskSpeechModel> load(const QString& library_path, const QString& model_dir,
                                                 QString* error);

    ~VoskSpeechModel() override;
    std::unique_ptr<SpeechRecognizer> make_recognizer(float sample_rate, QString* error) override;

    struct Api;

private:
    VoskSpeechModel(const Api* api, void* model);

    const Api* m_api;
    void* m_model;
};

} // namespace orvela
