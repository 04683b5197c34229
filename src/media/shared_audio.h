// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

namespace orvela {

// A stretch of sound two fingerprints share, as places in each counted in words (a place
// p is the time AudioFingerprint::time_of(p)): it runs from start to end (exclusive). The
// edges are where the sound itself changes, not where the words stop matching: a word
// describes about two seconds of sound from its place on, and the blur this makes is taken
// out.
struct SharedStretch {
    double start_a = 0.0;
    double end_a = 0.0;
    double start_b = 0.0;
    double end_b = 0.0;
    // The share of differing bits per word inside the stretch (0 alike, about 0.5 unrelated).
    double bit_error = 0.5;

    double length() const { return end_a - start_a; }
};

// The longest stretch of min_words to max_words words that the two fingerprints share, at
// whatever place in each: every alignment of one against the other is tried. A stretch of
// silence or of a held tone shares nothing (its words barely change). Nothing when no
// stretch of that length matches.
std::optional<SharedStretch> find_shared_stretch(const std::vector<quint32>& a, const std::vector<quint32>& b,
                                                 int min_words, int max_words);

// False for silence, a held tone or a hum from end to end: words that barely change.
bool holds_changing_sound(const std::vector<quint32>& words);

} // namespace orvela
