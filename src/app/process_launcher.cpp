#include "app/process_launcher.h"

#include <QProcess>

#include <atomic>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace orvela {

namespace {

std::atomic<quint64> g_started{0};

void prepare_process(QProcess& process, const QStringList& command, const ProcessOptions& options)
{
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    if (!options.workingDirectory.isEmpty()) {
        process.setWorkingDirectory(options.workingDirectory);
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
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
        if (args->flags == 0) {
            args->flags |= CREATE_NO_WINDOW;
        }
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_HIDE;
    });
#endif
}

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
    QProcess process;
    prepare_process(process, command, options);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(timeout_ms(options.timeout_seconds))) {
        result.error_text = process.errorString();
        process.kill();
        process.waitForFinished(2000);
        return result;
    }
    result.started = true;
    ++g_started;
    if (!process.waitForFinished(timeout_ms(options.timeout_seconds))) {
        result.timed_out = process.state() != QProcess::NotRunning;
        result.error_text = result.timed_out
                               ? QStringLiteral("time limit of %1 s passed").arg(options.timeout_seconds)
                               : process.errorString();
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    if (options.capture_stdout) {
        result.stdout_data = process.readAllStandardOutput();
    }
    if (options.capture_stderr) {
        result.stderr_data = process.readAllStandardError();
    }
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
