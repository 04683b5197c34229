// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTest>

#include <functional>

#include "library/ui/folder_scan_runner.h"

namespace orvela::test {

// Starts the scan and waits for its end (at most timeout_ms); status, when given, hears every
// status line as the window's would. A scan that does not end reads as Failed with the error
// "no end".
inline FolderScanRunner::Outcome run_scan(FolderScanRunner& runner, Database& db, const QString& folder,
                                          const std::function<void(const QString&)>& status = {},
                                          int timeout_ms = 120000)
{
    FolderScanRunner::Outcome outcome;
    bool ended = false;
    QObject context;
    if (status) {
        QObject::connect(&runner, &FolderScanRunner::status_changed, &context, status);
    }
    QObject::connect(&runner, &FolderScanRunner::finished, &context,
                     [&](const FolderScanRunner::Outcome& result) {
                         outcome = result;
                         ended = true;
                     });
    runner.start(db, folder);
    if (!QTest::qWaitFor([&] { return ended; }, timeout_ms)) {
        outcome.result = FolderScanRunner::Result::Failed;
        outcome.error = QStringLiteral("no end");
    }
    return outcome;
}

} // namespace orvela::test
