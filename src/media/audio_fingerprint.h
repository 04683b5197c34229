// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace orvela {

// Chromaprint's raw fingerprint of a stretch of a file's audio, as ffmpeg's chromaprint
// muxer writes it: one 32-bit word per step of 4096/3 samples at 11025 Hz (about 0.124 s),
// each word describing how the audio's pitch content moves over the two seconds or so
// that start at its step. The same sound gives nearly the same words wherever it sits.
struct AudioFingerprint {
    static constexpr double STEP_SECONDS = 4096.0 / 3.0 / 11025.0;

    // Where the stretch starts in the file, in seconds, and where the sound asked for ends
    // (the file's end when it is shorter); the last words stop about two seconds before it.
    double start_seconds = 0.0;
    double end_seconds = 0.0;
    std::vector<quint32> words;

    bool empty() const { return words.empty(); }
    int size() const { return int(words.size()); }
    // Where the audio of word `index` starts in the file.
    double time_of(double index) const { return start_seconds + index * STEP_SECONDS; }
};

struct FingerprintOptions {
    // The child is killed past this (a stretch of ten minutes takes about half a second).
    double timeout_seconds = 30.0;
    bool low_priority = false;
};

// The words of a raw fingerprint (little-endian 32-bit words); a trailing partial word is
// dropped.
std::vector<quint32> parse_raw_fingerprint(const QByteArray& data);

// Fingerprints length_seconds of the file's first audio track from start_seconds, with the
// ffmpeg of this run. Empty when there is no ffmpeg, no audio track, nothing decodable, when
// the child fails, times out or is cancelled by the thread's ChildRunScope. Never throws.
AudioFingerprint fingerprint_audio(const QString& path, double start_seconds, double length_seconds,
                                   const FingerprintOptions& options = {});

} // namespace orvela
