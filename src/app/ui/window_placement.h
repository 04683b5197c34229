// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

class QWidget;

namespace orvela {

// Gives a top-level window the size it asks for, or less where the screen is smaller, and
// puts it whole on the screen's available area: its title bar is never above the screen's top
// and no button row is cut at the bottom. The window is centred on the area of `anchor`'s
// screen (the primary screen without one). The minimum size shrinks with the size where it
// would not fit. Never throws.
void place_on_screen(QWidget* window, QSize wanted, const QWidget* anchor = nullptr);

} // namespace orvela
