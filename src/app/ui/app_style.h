// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPalette>
#include <QString>

class QApplication;

namespace orvela {

// The application style sheet: one dark theme with a violet accent. Widgets opt into the
// special looks by their object name (TopBar, Nav, NavActive, SideTiny, ...); the parts of
// a video card too (CardThumb, CardBadge, CardTitle, ...), with a few dynamic properties for
// what changes from one video to the next (the badge's [kind], a card's [selected]).
QString STYLE();

// The part of STYLE for dialogs, their item views and headers, menus and tool buttons.
QString dialog_rules();

// The colours of the same theme for what the sheet does not name: dialogs, item views.
QPalette dark_palette();

// Fusion style, the dark palette and STYLE, applied once before any window exists.
void apply_app_look(QApplication& app);

} // namespace orvela
