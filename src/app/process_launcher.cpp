// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/process_launcher.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>
#include <atomic>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace orvela {

namespace {

std::atomic<quint64> g_started{0};

thread_local ChildRunScope* t_scope = nullptr;

// A cancel request is seen within this long.
constexpr int kCancelCheckMs = 50;
constexpr int kBothStreamsTurnMs = 5;

void prepare_process(QProcess& process, const QStringList& command, const ProcessOptions& options)
{
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    if (!options.working_directory.isEmpty()) {
        process.setWorkingDirectory(options.working_directory);
    }
    process.setStandardInputFile(QProcess::nullDevice());
    if (!options.capture_stdout) {
        process.setStandardOutputFile(QProcess::nullDevice());
    }
    if (!options.capture_stderr) {
        process.setStandardErrorFile(QProcess::nullDevice());
    }
#ifdef Q_OS_WIN
    // No console window flashes up for the tools we run.
    const bool low_priority = options.low_priority;
    process.setCreateProcessArgumentsModifier([low_priority](QProcess::CreateProcessArguments* args) {
        if (args->flags == 0) {
            args->flags |= CREATE_NO_WINDOW;
        }
        if (low_priority) {
            args->flags |= IDLE_PRIORITY_CLASS;
        }
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_HIDE;
    });
#endif
}

#ifdef Q_OS_UNIX
// Runs in the child between fork and exec, so only async-signal-safe calls.
void isolate_child(QProcess& process, bool low_priority)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, low_priority] {
        // Its own group: a time limit kills the child and everything it started.
        ::setpgid(0, 0);
        if (low_priority) {
            ::setpriority(PRIO_PROCESS, 0, 19);
        }
#ifdef Q_OS_LINUX
        // Dies with the program, even when the program is killed outright.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127); // the program died before the line above took effect
        }
#else
        (void)parent;
#endif
    });
}
#endif

// Ends the child, and on Unix every process of its group, then reaps it.
void kill_child(QProcess& process)
{
#ifdef Q_OS_UNIX
    const qint64 pid = process.processId();
    if (pid > 0) {
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    }
#endif
    process.kill();
    process.waitForFinished(5000);
}

// Keeps what fits under the limit of one captured stream; counts everything read.
struct OutputSink {
    QByteArray kept;
    qint64 seen = 0;

    void take(const QByteArray& chunk, qint64 limit)
    {
        seen += chunk.size();
        const qint64 room = std::max<qint64>(0, limit - kept.size());
        kept.append(chunk.constData(), std::min<qint64>(room, chunk.size()));
    }
};

int timeout_ms(double seconds)
{
    if (seconds <= 0) {
        return 60'000;
    }
    return static_cast<int>(seconds * 1000.0);
}

} // namespace

ProcessResult orvela_subprocess_run(const QStringList& command, const ProcessOptions& options)
{
    ProcessResult result;
    if (command.isEmpty() || command.first().isEmpty()) {
        result.error_text = QStringLiteral("no program given");
        return result;
    }
    ChildRunScope* scope = t_scope;
    if (scope && (scope->cancelled() || scope->timed_out())) {
        // One hung run per piece of work is enough; a cancelled piece starts nothing.
        result.cancelled = true;
        result.error_text = QStringLiteral("not started: the work was cancelled or has timed out");
        return result;
    }
    QProcess process;
    prepare_process(process, command, options);
#ifdef Q_OS_UNIX
    isolate_child(process, options.low_priority);
#endif
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(timeout_ms(options.timeout_seconds))) {
        result.error_text = process.errorString();
        kill_child(process);
        return result;
    }
    result.started = true;
    ++g_started;
    const qint64 child_pid = process.processId();
    const qint64 limit = std::max<qint64>(0, options.output_limit_bytes);
    const qint64 flood = limit * ProcessOptions::OUTPUT_FLOOD_FACTOR;
    OutputSink out;
    OutputSink err;
    // Output is taken from the pipes as it comes, so that what the child writes never piles
    // up here: each wait returns as soon as the channel read from has something, which is
    // at most one pipe's worth.
    auto drain = [&] {
        if (options.capture_stdout) {
            out.take(process.readAllStandardOutput(), limit);
        }
        if (options.capture_stderr) {
            err.take(process.readAllStandardError(), limit);
        }
    };
    const bool capturing = options.capture_stdout || options.capture_stderr;
    process.setReadChannel(options.capture_stdout ? QProcess::StandardOutput : QProcess::StandardError);
    const QDeadlineTimer deadline(timeout_ms(options.timeout_seconds));
    bool finished = false;
    while (!finished) {
        // Listening to both streams in turn, each turn is short: the one not listened to is
        // still read meanwhile, and must not gather much.
        const int turn =
            options.capture_stdout && options.capture_stderr ? kBothStreamsTurnMs : kCancelCheckMs;
        const int wait = int(std::clamp<qint64>(deadline.remainingTime(), 0, turn));
        if (capturing) {
            process.waitForReadyRead(wait);
            drain();
            if (options.capture_stdout && options.capture_stderr) {
                // Both captured: listen to each in turn, so neither fills unseen.
                process.setReadChannel(process.readChannel() == QProcess::StandardOutput
                                           ? QProcess::StandardError
                                           : QProcess::StandardOutput);
            }
            finished = process.state() == QProcess::NotRunning;
        } else {
            finished = process.waitForFinished(wait);
        }
        if (finished || process.state() == QProcess::NotRunning) {
            break;
        }
        if (out.seen > flood || err.seen > flood) {
            result.flooded = true;
            result.output_truncated = true;
            result.error_text = QStringLiteral("stopped: more than %1 bytes of output").arg(flood);
            kill_child(process);
            result.stdout_data = std::move(out.kept);
            result.stderr_data = std::move(err.kept);
            return result;
        }
        if (scope && scope->cancelled()) {
            result.cancelled = true;
            result.error_text = QStringLiteral("cancelled");
            kill_child(process);
            return result;
        }
        if (deadline.hasExpired()) {
            result.timed_out = true;
            result.error_text = QStringLiteral("time limit of %1 s passed").arg(options.timeout_seconds);
            if (scope) {
                scope->note_timeout();
            }
            kill_child(process);
            // What it said until then tells why it hung.
            drain();
            result.stdout_data = std::move(out.kept);
            result.stderr_data = std::move(err.kept);
            return result;
        }
    }
    if (process.state() != QProcess::NotRunning) {
        result.error_text = process.errorString();
        kill_child(process);
        return result;
    }
#ifdef Q_OS_UNIX
    // What it left running in the background (a wrapper's own children) ends with it.
    if (child_pid > 0) {
        ::kill(-static_cast<pid_t>(child_pid), SIGKILL);
    }
#else
    (void)child_pid;
#endif
    // What the child wrote just before it ended.
    drain();
    result.output_truncated = out.seen > out.kept.size() || err.seen > err.kept.size();
    result.stdout_data = std::move(out.kept);
    result.stderr_data = std::move(err.kept);
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exit_code = process.exitCode();
    if (result.crashed) {
        result.error_text = process.errorString();
    } else if (options.check && result.exit_code != 0) {
        result.error_text = QStringLiteral("exit status %1").arg(result.exit_code);
    }
    result.ok = !result.crashed && (!options.check || result.exit_code == 0);
    return result;
}

ChildRunScope::ChildRunScope(const std::atomic<bool>* cancel_flag)
    : m_cancel_flag(cancel_flag), m_outer(t_scope)
{
    t_scope = this;
}

ChildRunScope::~ChildRunScope()
{
    t_scope = m_outer;
}

ChildRunScope* ChildRunScope::current()
{
    return t_scope;
}

ProcessResult orvela_subprocess_check_call(const QStringList& command, ProcessOptions options)
{
    options.check = true;
    return orvela_subprocess_run(command, options);
}

std::optional<qint64> orvela_subprocess_popen(const QStringList& command, const ProcessOptions& options)
{
    if (command.isEmpty() || command.first().isEmpty()) {
        return std::nullopt;
    }
    QProcess process;
    prepare_process(process, command, options);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        return std::nullopt;
    }
    ++g_started;
    return pid;
}

quint64 orvela_subprocess_started_count()
{
    return g_started.load();
}

} // namespace orvela
