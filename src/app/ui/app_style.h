#pragma once

#include <QPalette>
#include <QString>

class QApplication;

namespace orvela {

// The application style sheet: one dark theme with a violet accent. Widgets opt into the
// special looks by their object name (TopBar, Nav, NavActive, SideTiny, ...).
QString STYLE();

// The colours of the same theme for what the sheet does not name: dialogs, item views.
QPalette dark_palette();

// Fusion style, the dark palette and STYLE, applied once before any window exists.
void apply_app_look(QApplication& app);

} // namespace orvela
