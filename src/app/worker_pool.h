// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QThreadPool;

namespace orvela {

// The threads that run the program's short media jobs off the main thread: the cards' hover
// frames, the look-up of a missing duration or poster, the audio report of a player. Each
// job runs ffmpeg or reads a file and hands its result back by a queued signal.
//
// Never destroyed: destroying a pool waits for its running jobs, and a grab left running
// must not keep the program from exiting. Up to 16 threads: a job that waits on ffmpeg costs
// a thread and no processor, and a pointer resting on a card must not queue behind a page of
// look-ups (those keep their own, smaller limit).
QThreadPool* worker_pool();

} // namespace orvela
