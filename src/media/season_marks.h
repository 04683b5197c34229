// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <atomic>
#include <optional>
#include <vector>

#include "media/audio_fingerprint.h"

namespace orvela {

// Where a part of an episode runs, in seconds of the file, and how sure the finding is (0
// to 1: how many of the episodes it was compared with agree, and how closely their sound
// matches).
struct MarkedPart {
    double start = 0.0;
    double end = 0.0;
    double confidence = 0.0;
    bool operator==(const MarkedPart&) const = default;
};

// The opening titles and the end credits found in one episode; either may be missing.
struct EpisodeMarks {
    std::optional<MarkedPart> intro;
    std::optional<MarkedPart> credits;
};

// What is fingerprinted of an episode: the start (where the titles are) and the end
// (where the credits are).
struct EpisodeAudio {
    AudioFingerprint head;
    AudioFingerprint tail;
};

// Titles last from 15 s to 2 min; credits at least 15 s.
inline constexpr double INTRO_MIN_SECONDS = 15.0;
inline constexpr double INTRO_MAX_SECONDS = 120.0;
inline constexpr double CREDITS_MIN_SECONDS = 15.0;
// The start looked at: the first quarter of the episode, at most ten minutes; the end: the
// last quarter, at most five minutes.
inline constexpr double HEAD_MAX_SECONDS = 600.0;
inline constexpr double TAIL_MAX_SECONDS = 300.0;

double head_seconds(double duration_seconds);
double tail_seconds(double duration_seconds);

// The titles and credits of each episode of one season, in the order given: the stretch of
// sound it shares with the other episodes (each is compared with its nearest neighbours in
// that order), where most of those that share one agree. Whatever it starts with (a cold
// open). An episode that shares nothing, or a season of one episode, gets nothing.
std::vector<EpisodeMarks> find_season_marks(const std::vector<EpisodeAudio>& episodes);

// One episode of a season as the library knows it.
struct SeasonEpisode {
    QString path;
    double duration_seconds = 0.0; // 0 when unknown: it is measured
};

// Fingerprints each episode with ffmpeg (about a second of work for a 45-minute episode),
// then finds the marks. A file without sound, unreadable or too short gets nothing. Stops
// early when *cancel turns true (the running child is killed when the calling thread has a
// ChildRunScope on the same flag); the answer then holds nothing. Never throws.
std::vector<EpisodeMarks> detect_season_marks(const std::vector<SeasonEpisode>& episodes,
                                              const FingerprintOptions& options = {},
                                              const std::atomic<bool>* cancel = nullptr);

} // namespace orvela
