#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvela {

struct ProcessOptions {
    bool capture_stdout = false;
    bool capture_stderr = false;
    // Every wait is bounded: a child still running after this many seconds is killed.
    double timeout_seconds = 60.0;
    // When true a non-zero exit status counts as a failure of the call.
    bool check = false;
    QString workingDirectory;
};

struct ProcessResult {
    bool started = false;
    bool timed_out = false;
    bool crashed = false;
    int exit_code = -1;
    QByteArray stdout_data;
    QByteArray stderr_data;
    QString error_text;

    // The child ran to its end within the limit (and, for a checked call, exited with 0).
    bool ok = false;
};

// Runs the program named by command[0] with the remaining elements as its arguments
// (never through a shell), waits until it ends or its time limit passes.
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
