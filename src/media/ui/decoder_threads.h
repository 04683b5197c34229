// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace orvela {

// The media framework's software decoders start one thread per processor for every picture,
// whatever the program's CPU affinity, each with its own copy of the decoder and frames in
// flight: on a machine of 16 cores, about 45 MB for the hero panel's 640×360 preview alone.
// From this call on, a decoder gets threads for the picture it is given (decoder_threads_for),
// learnt from the stream's caps before it opens, and the queue before a video output holds
// 300 ms of pictures rather than a second (larger pictures already fill its 10 MB sooner).
// Call once, after the framework is started; later calls do nothing.
void limit_decoder_threads();

// The threads a software decoder gets for a picture of this size: two up to 480 lines and four
// up to full HD, which a core or two decode faster than they play; six above, where each
// thread holds frames of 12 to 25 MB (a 4K HEVC 10-bit film: 2.1 GB with one thread per
// processor on 16 cores, 1.05 GB with six, at full rate); 0, the decoder's own choice, for a
// size not known.
int decoder_threads_for(int width, int height);

// The last number of threads given, with the decoder and the picture it was given for.
struct DecoderThreadChoice {
    QString decoder; // the framework's name for it, "avdec_h264"
    int width = 0;
    int height = 0;
    int threads = 0;
};
std::optional<DecoderThreadChoice> last_decoder_thread_choice();

} // namespace orvela
