// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace orvela {

// One recognition session on a stream of audio, fed from the capture callback.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;

    // Feeds raw signed 16-bit mono samples. True when an utterance has just ended and its final
    // result can be read; false while it goes on. A failure on this block also answers false.
    virtual bool accept_waveform(const char* data, int bytes) = 0;

    // The final result of the utterance that just ended: a JSON object whose "text" member
    // holds the phrase.
    virtual QByteArray final_result() = 0;
};

// A loaded speech model, from which recognisers are made. Shared by the main thread (which
// loads it) and the listener (which makes its recogniser from it).
class SpeechModel {
public:
    virtual ~SpeechModel() = default;

    // nullptr with a sentence in *error when no recogniser can be made.
    virtual std::unique_ptr<SpeechRecognizer> make_recognizer(float sample_rate, QString* error) = 0;
};

// The phrase of a final result: its "text" member trimmed; empty when the result is not a
// JSON object or has no usable text.
QString final_result_text(const QByteArray& json);

} // namespace orvela
