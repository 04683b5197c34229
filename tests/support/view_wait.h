// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTest>

#include "shell/orvela_video_rozir.h"

namespace orvela::test {

// Waits until the view the window asked for last is on screen, whole: its rows are read on
// the window's library reader and arrive through the event loop, and the home view places
// its rows below the first screenful on the turns after. False when it never came.
[[nodiscard]] inline bool wait_for_view(const OrvelaVideoRozir& w)
{
    return QTest::qWaitFor([&w] { return !w.view_pending() && !w.view_building(); }, 30000);
}

} // namespace orvela::test
