// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/season_marks.h"

#include <algorithm>
#include <cmath>

#include "media/shared_audio.h"
#include "media/video_duration.h"

namespace orvela {

namespace {

// Each episode is compared with this many neighbours on each side: enough for the
// finding to outvote a chance match, few enough that a long season costs each episode
// the same.
constexpr int kNeighbours = 2;
// Two findings agree when both their edges lie within this of each other.
constexpr double kAgreeSeconds = 3.0;
// Below this the two fingerprints of an episode are too short to hold a part.
constexpr double kMinListenSeconds = 20.0;

struct Candidate {
    double start = 0.0;
    double end = 0.0;
    double bit_error = 0.5;
};

int words_for(double seconds)
{
    return int(std::ceil(seconds / AudioFingerprint::STEP_SECONDS));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The finding most of the others agree with, its edges the middle of theirs.
std::optional<MarkedPart> agreed_part(const std::vector<Candidate>& candidates, int compared)
{
    if (candidates.empty() || compared < 1) {
        return std::nullopt;
    }
    size_t best = 0;
    int best_support = 0;
    double best_error = 1.0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        int support = 0;
        for (const Candidate& other : candidates) {
            support += std::abs(other.start - candidates[i].start) <= kAgreeSeconds &&
                               std::abs(other.end - candidates[i].end) <= kAgreeSeconds
                           ? 1
                           : 0;
        }
        if (support > best_support || (support == best_support && candidates[i].bit_error < best_error)) {
            best = i;
            best_support = support;
            best_error = candidates[i].bit_error;
        }
    }
    std::vector<double> starts;
    std::vector<double> ends;
    double error = 0.0;
    for (const Candidate& other : candidates) {
        if (std::abs(other.start - candidates[best].start) <= kAgreeSeconds &&
            std::abs(other.end - candidates[best].end) <= kAgreeSeconds) {
            starts.push_back(other.start);
            ends.push_back(other.end);
            error += other.bit_error;
        }
    }
    error /= double(starts.size());
    MarkedPart part;
    part.start = median(starts);
    part.end = median(ends);
    part.confidence = std::clamp(double(starts.size()) / compared * (1.0 - 2.0 * error), 0.0, 1.0);
    return part;
}

// Where a part ends in the file: a part that lasts to the fingerprint's last word lasts to
// the end of the sound listened to (credits to the end of the file).
double heard_until(const AudioFingerprint& print, double end_word)
{
    if (end_word >= print.size() && print.end_seconds > print.time_of(end_word)) {
        return print.end_seconds;
    }
    return print.time_of(end_word);
}

// For each episode, the part its fingerprint (head or tail) shares with its neighbours'.
std::vector<std::optional<MarkedPart>> shared_parts(const std::vector<const AudioFingerprint*>& prints,
                                                    double min_seconds, double max_seconds)
{
    const int n = int(prints.size());
    std::vector<std::vector<Candidate>> candidates(static_cast<size_t>(n));
    std::vector<int> compared(static_cast<size_t>(n), 0);
    const int min_words = words_for(min_seconds);
    const int max_words = words_for(max_seconds);
    // Neighbours among the episodes that have sound: a silent or unreadable one between two
    // others does not keep them apart.
    std::vector<int> heard;
    for (int i = 0; i < n; ++i) {
        if (holds_changing_sound(prints[size_t(i)]->words)) {
            heard.push_back(i);
        }
    }
    for (size_t x = 0; x < heard.size(); ++x) {
        for (size_t y = x + 1; y < heard.size() && y <= x + kNeighbours; ++y) {
            const int i = heard[x];
            const int j = heard[y];
            const AudioFingerprint& a = *prints[size_t(i)];
            const AudioFingerprint& b = *prints[size_t(j)];
            ++compared[size_t(i)];
            ++compared[size_t(j)];
            const std::optional<SharedStretch> stretch =
                find_shared_stretch(a.words, b.words, min_words, max_words);
            if (!stretch) {
                continue;
            }
            candidates[size_t(i)].push_back(
                {a.time_of(stretch->start_a), heard_until(a, stretch->end_a), stretch->bit_error});
            candidates[size_t(j)].push_back(
                {b.time_of(stretch->start_b), heard_until(b, stretch->end_b), stretch->bit_error});
        }
    }
    std::vector<std::optional<MarkedPart>> parts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        parts[size_t(i)] = agreed_part(candidates[size_t(i)], compared[size_t(i)]);
    }
    return parts;
}

} // namespace

double head_seconds(double duration_seconds)
{
    return std::clamp(duration_seconds / 4.0, 0.0, HEAD_MAX_SECONDS);
}

double tail_seconds(double duration_seconds)
{
    return std::clamp(duration_seconds / 4.0, 0.0, TAIL_MAX_SECONDS);
}

std::vector<EpisodeMarks> find_season_marks(const std::vector<EpisodeAudio>& episodes)
{
    std::vector<EpisodeMarks> marks(episodes.size());
    if (episodes.size() < 2) {
        return marks;
    }
    std::vector<const AudioFingerprint*> heads;
    std::vector<const AudioFingerprint*> tails;
    for (const EpisodeAudio& episode : episodes) {
        heads.push_back(&episode.head);
        tails.push_back(&episode.tail);
    }
    const auto intros = shared_parts(heads, INTRO_MIN_SECONDS, INTRO_MAX_SECONDS);
    const auto credits = shared_parts(tails, CREDITS_MIN_SECONDS, TAIL_MAX_SECONDS);
    for (size_t i = 0; i < episodes.size(); ++i) {
        marks[i].intro = intros[i];
        marks[i].credits = credits[i];
        // Credits that begin before the titles end are the titles (a very short episode).
        if (marks[i].intro && marks[i].credits && marks[i].credits->start < marks[i].intro->end) {
            marks[i].credits.reset();
        }
    }
    return marks;
}

std::vector<EpisodeMarks> detect_season_marks(const std::vector<SeasonEpisode>& episodes,
                                              const FingerprintOptions& options,
                                              const std::atomic<bool>* cancel)
{
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    std::vector<EpisodeAudio> audio(episodes.size());
    if (episodes.size() < 2) {
        return std::vector<EpisodeMarks>(episodes.size());
    }
    for (size_t i = 0; i < episodes.size() && !cancelled(); ++i) {
        double duration = episodes[i].duration_seconds;
        if (!(duration > 0.0)) {
            duration = get_video_duration_seconds(episodes[i].path);
        }
        const double head = head_seconds(duration);
        const double tail = tail_seconds(duration);
        if (head < kMinListenSeconds) {
            continue;
        }
        audio[i].head = fingerprint_audio(episodes[i].path, 0.0, head, options);
        if (!cancelled() && !audio[i].head.empty()) {
            audio[i].tail = fingerprint_audio(episodes[i].path, duration - tail, tail, options);
        }
    }
    if (cancelled()) {
        return std::vector<EpisodeMarks>(episodes.size());
    }
    return find_season_marks(audio);
}

} // namespace orvela
