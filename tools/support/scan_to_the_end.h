// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QString>

#include "library/database.h"
#include "library/ui/folder_scan_runner.h"

namespace orvela::tools {

// Starts the scan and waits for its end in a loop of the tool's own (the program itself never
// waits: it follows finished()).
inline FolderScanRunner::Outcome scan_to_the_end(FolderScanRunner& runner, Database& db,
                                                 const QString& folder)
{
    FolderScanRunner::Outcome outcome;
    QEventLoop loop;
    QObject::connect(&runner, &FolderScanRunner::finished, &loop,
                     [&](const FolderScanRunner::Outcome& result) {
                         outcome = result;
                         loop.quit();
                     });
    runner.start(db, folder);
    loop.exec();
    return outcome;
}

} // namespace orvela::tools
