// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/process_probe.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QThread>

namespace orvela::test {

bool wait_until_dead(qint64 pid)
{
    for (int i = 0; i < 500; ++i) {
        QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) {
            return true;
        }
        // The state follows the command name, which is in parentheses and may hold any byte.
        const QByteArray stat = status.readAll();
        const qsizetype close = stat.lastIndexOf(')');
        if (close > 0 && stat.mid(close + 2, 1) == "Z") {
            return true;
        }
        QThread::msleep(10);
    }
    return false;
}

} // namespace orvela::test
