// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace orvela::test {

// True once the process is gone, or left only as a zombie waiting for its parent; false when
// it still runs after 5 s. Reads /proc, so Linux only.
bool wait_until_dead(qint64 pid);

} // namespace orvela::test
