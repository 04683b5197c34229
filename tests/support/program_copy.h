// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the tests that run the whole program (their target defines ORVELA_APP_EXE).

#include <QDir>
#include <QFile>
#include <QString>

#include "support/test_environment.h"

namespace orvela::test {

// A copy of the program in a fresh folder of the sandbox, group/name: that folder is the
// copy's own, and its library's. Empty when the copy failed.
inline QString install_program_copy(const QString& group, const QString& name)
{
    const QString dir = sandbox_root() + QLatin1Char('/') + group + QLatin1Char('/') + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString exe = dir + QStringLiteral("/orvela_video_rozir");
    if (!QFile::copy(QStringLiteral(ORVELA_APP_EXE), exe)) {
        return {};
    }
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return exe;
}

} // namespace orvela::test
