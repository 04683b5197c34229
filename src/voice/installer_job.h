// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>

#include "app/process_launcher.h"

namespace orvela {

// Runs the voice components' installer as a child on a worker thread, so the window goes on
// while it works (seconds, or minutes on a slow mirror), and reports its end by finished().
// The child's output is captured (standard error) and its run is bounded by the time limit.
class InstallerJob : public QObject {
    Q_OBJECT

public:
    explicit InstallerJob(QObject* parent = nullptr);
    // A running child is killed, and its worker waited for.
    ~InstallerJob() override;

    // Starts the command (no shell) unless one is running; false when one is.
    bool start(const QStringList& command, double timeout_seconds);
    bool running() const { return m_watcher != nullptr; }
    // Kills a running child; finished() still follows, with a result that is not ok.
    void cancel();

signals:
    void finished(const orvela::ProcessResult& result);

private:
    QFutureWatcher<ProcessResult>* m_watcher = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

} // namespace orvela
