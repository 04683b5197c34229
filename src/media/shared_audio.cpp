// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/shared_audio.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace orvela {

namespace {

// Two words match when at most this many of their 32 bits differ: the same sound decoded
// from two files differs by 0 to 8, unrelated sounds by 16 on average.
constexpr int kMatchBits = 10;
// A place belongs to a shared stretch when most words of the window around it match.
constexpr int kWindow = 16;
constexpr int kWindowMatches = 10;
// How far around a rough edge its exact place is looked for, in words (6 s).
constexpr int kEdgeReach = 48;
// A change of sound shows as a step of the differing bits at least this high.
constexpr double kMinStep = 3.0;
// A word describes the sound from its place on, over about two seconds, and it matches its
// counterpart only once most of that span is shared: the step where the sound begins lies
// before its start, the one where it ends before its end, by these many words.
constexpr double kStartLead = 4.0;
constexpr double kEndLead = 7.5;
// At least this share of a stretch's words differ from the word before: silence, a held
// tone or a hum matches anything like it and says nothing.
constexpr double kMinChangingShare = 0.5;

int differing_bits(quint32 x, quint32 y)
{
    return std::popcount(x ^ y);
}

struct Rough {
    int shift = 0; // index in b minus index in a
    int first = 0; // in a, inclusive
    int last = -1;
    int length() const { return last - first + 1; }
};

// The place where the differing bits step from one level to another within [lo, hi): the
// first index of the second level, with the two levels' means. Nothing when no step of at
// least kMinStep goes the asked way (down when falling).
struct Step {
    int at = 0;
    double before = 0.0;
    double after = 0.0;
};

std::optional<Step> find_step(const std::vector<int>& errors, int lo, int hi, bool falling)
{
    if (hi - lo < 4) {
        return std::nullopt;
    }
    std::vector<double> prefix(size_t(hi - lo + 1), 0.0);
    std::vector<double> squares(size_t(hi - lo + 1), 0.0);
    for (int i = lo; i < hi; ++i) {
        prefix[size_t(i - lo + 1)] = prefix[size_t(i - lo)] + errors[size_t(i)];
        squares[size_t(i - lo + 1)] = squares[size_t(i - lo)] + double(errors[size_t(i)]) * errors[size_t(i)];
    }
    const auto cost = [&](int from, int to) { // [from, to) relative to lo
        const double n = to - from;
        const double sum = prefix[size_t(to)] - prefix[size_t(from)];
        return squares[size_t(to)] - squares[size_t(from)] - sum * sum / n;
    };
    std::optional<Step> best;
    double best_cost = 0.0;
    const int n = hi - lo;
    for (int k = 2; k <= n - 2; ++k) {
        const double before = (prefix[size_t(k)] - prefix[0]) / k;
        const double after = (prefix[size_t(n)] - prefix[size_t(k)]) / (n - k);
        const double step = falling ? before - after : after - before;
        if (step < kMinStep) {
            continue;
        }
        const double total = cost(0, k) + cost(k, n);
        if (!best || total < best_cost) {
            best = Step{lo + k, before, after};
            best_cost = total;
        }
    }
    return best;
}

double changing_share(const std::vector<quint32>& words, int first, int last)
{
    if (last <= first) {
        return 0.0;
    }
    int changing = 0;
    for (int i = first + 1; i <= last; ++i) {
        changing += words[size_t(i)] != words[size_t(i - 1)] ? 1 : 0;
    }
    return double(changing) / (last - first);
}

// The alignments worth scanning: those under which many words agree on a whole half
// (16 bits in a row, at four places of the word). The same sound agrees so at one word in
// ten or more, unrelated sound at one in sixteen thousand, so a few dozen alignments out of
// thousands are left. Words found at many places (a held sound) vote for none.
std::vector<int> likely_shifts(const std::vector<quint32>& a, const std::vector<quint32>& b)
{
    constexpr int kPieces = 4;
    constexpr size_t kCommonPiece = 12;
    constexpr int kMinVotes = 3;
    constexpr size_t kMostShifts = 32;
    const int na = int(a.size());
    const int nb = int(b.size());
    std::vector<int> votes(size_t(na + nb), 0); // index: shift + na - 1
    std::vector<std::pair<quint32, int>> keyed(b.size());
    for (int piece = 0; piece < kPieces; ++piece) {
        const int rotation = piece * 8;
        const auto key = [rotation](quint32 word) { return std::rotr(word, rotation) & 0xffffu; };
        for (int j = 0; j < nb; ++j) {
            keyed[size_t(j)] = {key(b[size_t(j)]), j};
        }
        std::sort(keyed.begin(), keyed.end());
        for (int i = 0; i < na; ++i) {
            const quint32 k = key(a[size_t(i)]);
            const auto range =
                std::equal_range(keyed.begin(), keyed.end(), std::pair<quint32, int>{k, -1},
                                 [](const auto& x, const auto& y) { return x.first < y.first; });
            if (range.first == range.second || size_t(range.second - range.first) > kCommonPiece) {
                continue;
            }
            for (auto it = range.first; it != range.second; ++it) {
                ++votes[size_t(it->second - i + na - 1)];
            }
        }
    }
    std::vector<int> shifts;
    for (int index = 0; index < int(votes.size()); ++index) {
        if (votes[size_t(index)] >= kMinVotes) {
            shifts.push_back(index - (na - 1));
        }
    }
    std::sort(shifts.begin(), shifts.end(),
              [&](int x, int y) { return votes[size_t(x + na - 1)] > votes[size_t(y + na - 1)]; });
    if (shifts.size() > kMostShifts) {
        shifts.resize(kMostShifts);
    }
    // The sound may sit between two steps: the alignments beside each are tried too.
    std::vector<int> around;
    for (int shift : shifts) {
        for (int near = shift - 1; near <= shift + 1; ++near) {
            if (near > -na && near < nb) {
                around.push_back(near);
            }
        }
    }
    std::sort(around.begin(), around.end());
    around.erase(std::unique(around.begin(), around.end()), around.end());
    return around;
}

// The likely alignments, each scanned once: the longest run of matching windows.
std::optional<Rough> rough_stretch(const std::vector<quint32>& a, const std::vector<quint32>& b,
                                   int min_words, int max_words)
{
    const int na = int(a.size());
    const int nb = int(b.size());
    std::optional<Rough> best;
    std::vector<unsigned char> matches(size_t(std::max(na, nb)));
    for (const int shift : likely_shifts(a, b)) {
        const int i0 = std::max(0, -shift);
        const int i1 = std::min(na, nb - shift);
        if (i1 - i0 < min_words) {
            continue;
        }
        int window = 0;
        int run_first = -1;
        int run_last = -1;
        const auto close = [&] {
            if (run_first < 0) {
                return;
            }
            // Trimmed to its outer matching words.
            while (run_first < run_last && !matches[size_t(run_first - i0)]) {
                ++run_first;
            }
            while (run_last > run_first && !matches[size_t(run_last - i0)]) {
                --run_last;
            }
            const Rough run{shift, run_first, run_last};
            if (run.length() >= min_words - kWindow && run.length() <= max_words + kWindow &&
                (!best || run.length() > best->length())) {
                best = run;
            }
        };
        for (int i = i0; i < i1; ++i) {
            const unsigned char match =
                differing_bits(a[size_t(i)], b[size_t(i + shift)]) <= kMatchBits ? 1 : 0;
            matches[size_t(i - i0)] = match;
            window += match;
            if (i - i0 >= kWindow) {
                window -= matches[size_t(i - i0 - kWindow)];
            }
            if (i - i0 >= kWindow - 1 && window >= kWindowMatches) {
                const int window_first = i - kWindow + 1;
                if (run_first < 0 || window_first > run_last + 1) {
                    close();
                    run_first = window_first;
                }
                run_last = i;
            }
        }
        close();
    }
    return best;
}

} // namespace

bool holds_changing_sound(const std::vector<quint32>& words)
{
    return words.size() > 1 && changing_share(words, 0, int(words.size()) - 1) >= kMinChangingShare;
}

std::optional<SharedStretch> find_shared_stretch(const std::vector<quint32>& a, const std::vector<quint32>& b,
                                                 int min_words, int max_words)
{
    if (a.empty() || b.empty() || min_words < 1 || max_words < min_words) {
        return std::nullopt;
    }
    const std::optional<Rough> rough = rough_stretch(a, b, min_words, max_words);
    if (!rough) {
        return std::nullopt;
    }
    // The alignment whose words agree best over the run: the sound may sit between two steps.
    const auto mean_error = [&](int shift, int first, int last) {
        long total = 0;
        int count = 0;
        for (int i = first; i <= last; ++i) {
            const int j = i + shift;
            if (j >= 0 && j < int(b.size())) {
                total += differing_bits(a[size_t(i)], b[size_t(j)]);
                ++count;
            }
        }
        return count ? double(total) / count : 32.0;
    };
    int shift = rough->shift;
    double error = mean_error(shift, rough->first, rough->last);
    for (int candidate = rough->shift - 2; candidate <= rough->shift + 2; ++candidate) {
        const double candidate_error = mean_error(candidate, rough->first, rough->last);
        if (candidate_error < error) {
            shift = candidate;
            error = candidate_error;
        }
    }

    const int i0 = std::max(0, -shift);
    const int i1 = std::min(int(a.size()), int(b.size()) - shift);
    std::vector<int> errors(a.size(), 32);
    for (int i = i0; i < i1; ++i) {
        errors[size_t(i)] = differing_bits(a[size_t(i)], b[size_t(i + shift)]);
    }
    // The start: where the bits fall to the shared level, or the first aligned word when the
    // sound is there from the start of one of the two.
    double start = i0;
    int first = i0;
    if (rough->first - i0 > 2) {
        const int lo = std::max(i0, rough->first - kEdgeReach);
        const int hi = std::min(rough->last + 1, rough->first + kEdgeReach);
        if (const std::optional<Step> step = find_step(errors, lo, hi, true)) {
            first = step->at;
            start = std::max<double>(i0, step->at + kStartLead);
        } else {
            first = rough->first;
            start = rough->first + kStartLead;
        }
    }
    double end = i1;
    int last = i1 - 1;
    if (i1 - 1 - rough->last > 2) {
        const int lo = std::max(first + 1, rough->last + 1 - kEdgeReach);
        const int hi = std::min(i1, rough->last + 1 + kEdgeReach);
        if (const std::optional<Step> step = find_step(errors, lo, hi, false)) {
            last = step->at - 1;
            end = std::min<double>(i1, step->at + kEndLead);
        } else {
            last = rough->last;
            end = rough->last + 1 + kEndLead;
        }
    }
    if (last <= first || end - start < min_words || end - start > max_words) {
        return std::nullopt;
    }
    if (changing_share(a, first, last) < kMinChangingShare) {
        return std::nullopt;
    }
    SharedStretch stretch;
    stretch.start_a = start;
    stretch.end_a = end;
    stretch.start_b = start + shift;
    stretch.end_b = end + shift;
    long total = 0;
    for (int i = first; i <= last; ++i) {
        total += errors[size_t(i)];
    }
    stretch.bit_error = double(total) / (last - first + 1) / 32.0;
    return stretch;
}

} // namespace orvela
