// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace orvela {

struct ProcessOptions {
    bool capture_stdout = false;
    bool capture_stderr = false;
    // Every wait is bounded: a child still running after this many seconds is killed.
    double timeout_seconds = 60.0;
    // When true a non-zero exit status counts as a failure of the call.
    bool check = false;
    QString working_directory;
    // Background work (the analysis of a season's audio): the child runs at the lowest
    // scheduling priority, so that a player or the browser never waits for it.
    bool low_priority = false;
    // Captured output is read while the child runs and kept up to this many bytes per
    // stream; what comes after is read and dropped. A child whose stream passes
    // OUTPUT_FLOOD_FACTOR times the limit is stopped: a duration or a report never needs
    // that much, so it is running wild.
    qint64 output_limit_bytes = DEFAULT_OUTPUT_LIMIT_BYTES;

    static constexpr qint64 DEFAULT_OUTPUT_LIMIT_BYTES = 4 * 1024 * 1024;
    static constexpr int OUTPUT_FLOOD_FACTOR = 4;
};

struct ProcessResult {
    bool started = false;
    bool timed_out = false;
    bool crashed = false;
    // Stopped early: the thread's ChildRunScope was cancelled, or an earlier run of the
    // same scope had timed out (then the program was not started at all).
    bool cancelled = false;
    // Some captured output went past the limit and was dropped.
    bool output_truncated = false;
    // The child kept writing far past the limit and was killed.
    bool flooded = false;
    int exit_code = -1;
    QByteArray stdout_data;
    QByteArray stderr_data;
    QString error_text;

    // The child ran to its end within the limit (and, for a checked call, exited with 0).
    bool ok = false;
};

// Binds the children run by orvela_subprocess_run on this thread, while it lives, to one
// piece of work (one file of a scan): setting the cancel flag kills the running child at
// once, and after one run has timed out no further child is started for that work.
class ChildRunScope {
public:
    explicit ChildRunScope(const std::atomic<bool>* cancel_flag = nullptr);
    ~ChildRunScope();
    ChildRunScope(const ChildRunScope&) = delete;
    ChildRunScope& operator=(const ChildRunScope&) = delete;

    bool cancelled() const { return m_cancel_flag && m_cancel_flag->load(); }
    bool timed_out() const { return m_timed_out; }
    void note_timeout() { m_timed_out = true; }

    // The scope of the calling thread, or null.
    static ChildRunScope* current();

private:
    const std::atomic<bool>* m_cancel_flag;
    bool m_timed_out = false;
    ChildRunScope* m_outer;
};

// Runs the program named by command[0] with the remaining elements as its arguments
// (never through a shell), waits until it ends or its time limit passes. On Unix the
// child leads a process group of its own, and the time limit or a cancel kills the whole
// group (a wrapper script and what it started), as does the child's own end: nothing it left
// running in the background outlives the run. On Linux the child also dies with this process.
ProcessResult orvela_subprocess_run(const QStringList& command, const ProcessOptions& options = {});

// The same, but a non-zero exit status fails the call.
ProcessResult orvela_subprocess_check_call(const QStringList& command, ProcessOptions options = {});

// Starts the program detached and returns its process id at once, or no value when it
// could not be started.
std::optional<qint64> orvela_subprocess_popen(const QStringList& command, const ProcessOptions& options = {});

// How many children the launchers have started in this process (benchmarks count
// ffmpeg runs with it).
quint64 orvela_subprocess_started_count();

} // namespace orvela
