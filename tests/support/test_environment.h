// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela::test {

// Root of this test process's private temporary tree. HOME, XDG_RUNTIME_DIR and
// XDG_CACHE_HOME point inside it before main() runs, so no test writes outside it.
QString sandbox_root();

// A fresh application folder (with its two data folders) inside the sandbox, made the
// program's APP_DIR.
QString make_app_dir(const QString& name);

} // namespace orvela::test
