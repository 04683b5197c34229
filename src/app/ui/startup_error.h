// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela {

// Prints the message to the console and, when a display can be opened, shows it in a
// message box. Returns the exit status start-up ends with (non-zero).
int report_startup_error(int& argc, char** argv, const QString& message);

} // namespace orvela
