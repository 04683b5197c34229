#pragma once

#include <QString>

namespace orvela {

// The application style sheet: one dark theme with a violet accent. Widgets opt into the
// special looks by their object name (TopBar, Nav, NavActive, SideTiny, ...).
QString STYLE();

} // namespace orvela
