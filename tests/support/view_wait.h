#pragma once

#include <QTest>

#include "shell/orvela_video_rozir.h"

namespace orvela::test {

// Waits until the view the window asked for last is on screen: its rows are read on the
// window's library reader and arrive through the event loop. False when it never came.
[[nodiscard]] inline bool wait_for_view(const OrvelaVideoRozir& w)
{
    return QTest::qWaitFor([&w] { return !w.view_pending(); }, 30000);
}

} // namespace orvela::test
