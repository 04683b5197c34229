// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice/installer_job.h"

#include <QtConcurrent>

namespace orvela {

// Runs one command at a time on a pool thread, while a watcher brings its end back to this
// object's thread. A non-null m_watcher marks a run in progress. cancel() only sets a shared flag
// and returns at once; the child's end arrives later through the watcher.
InstallerJob::InstallerJob(QObject* parent) : QObject(parent)
{
}

InstallerJob::~InstallerJob()
{
    if (m_watcher) {
        cancel();
        // The watcher is then deleted with this object, so finished() is not emitted for this run.
        m_watcher->waitForFinished();
    }
}

bool InstallerJob::start(const QStringList& command, double timeout_seconds)
{
    if (m_watcher) {
        return false;
    }
    // A new flag for each run keeps an earlier cancel() from stopping the next one.
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_watcher = new QFutureWatcher<ProcessResult>(this);
    connect(m_watcher, &QFutureWatcher<ProcessResult>::finished, this, [this] {
        // Cleared before the signal, so a slot on finished() sees running() false and may call
        // start() again.
        QFutureWatcher<ProcessResult>* watcher = std::exchange(m_watcher, nullptr);
        watcher->deleteLater();
        emit finished(watcher->result());
    });
    // The worker holds its own share of the flag, which keeps the scope's raw pointer valid for
    // the whole run.
    m_watcher->setFuture(QtConcurrent::run([command, timeout_seconds, cancel_flag = m_cancelled] {
        // The cancel flag reaches the child through the scope: setting it kills the child.
        const ChildRunScope scope(cancel_flag.get());
        ProcessOptions options;
        options.timeout_seconds = timeout_seconds;
        options.capture_stderr = true;
        return orvela_subprocess_check_call(command, options);
    }));
    return true;
}

void InstallerJob::cancel()
{
    if (m_cancelled) {
        *m_cancelled = true;
    }
}

} // namespace orvela
