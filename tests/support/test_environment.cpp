// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_environment.h"

#include "app/app_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace orvela::test {

namespace {

// Gives the test process a temporary tree of its own and points the environment at it before
// main() runs. The tree is a function-local static, made on first use by prepare_environment()
// during static initialisation and removed when the process exits normally. make_app_dir() then
// builds application folders under the same root.
QTemporaryDir& sandbox()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvela-test-XXXXXX"));
    return dir;
}

void prepare_environment()
{
    const QString root = sandbox().path();
    const QString home = root + QStringLiteral("/home");
    const QString runtime = root + QStringLiteral("/runtime");
    const QString cache = root + QStringLiteral("/cache");
    for (const QString& dir : {home, runtime, cache}) {
        QDir().mkpath(dir);
    }
    // The XDG rules ask for a runtime folder that only its owner can enter.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(prepare_environment)

QString sandbox_root()
{
    return sandbox().path();
}

QString make_app_dir(const QString& name)
{
    const QString dir = sandbox_root() + QStringLiteral("/apps/") + name;
    // A name used before starts again from an empty folder.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    set_app_dir(dir);
    QString error;
    create_data_folders(&error);
    return APP_DIR();
}

} // namespace orvela::test
