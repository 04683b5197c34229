// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QTimer>

namespace orvela::test {

// Runs the application's event loop as the program's main() does, for work queued before the
// call; true when the loop ended by itself (its last window closed, nothing holding it)
// before limit_ms, false when the limit had to end it.
inline bool event_loop_ends_by_itself(int limit_ms)
{
    bool limit_reached = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&limit_reached] {
        limit_reached = true;
        QCoreApplication::exit(1);
    });
    limit.start(limit_ms);
    const int status = QCoreApplication::exec();
    return status == 0 && !limit_reached;
}

} // namespace orvela::test
