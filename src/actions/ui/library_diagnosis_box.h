// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace orvela {

class Database;

// Counts the library and shows the seven figures in the box "Diagnostic bibliothèque";
// a library that cannot be read shows nothing.
void show_library_diagnosis(QWidget* parent, Database& db);

} // namespace orvela
