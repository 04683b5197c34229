// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace orvela {

// Applies the icon found by find_app_icon_file (else the installed one in the desktop's icon
// theme) to the application and, when given, to the widget. Every failure leaves the default icon, silently.
void apply_orvela_window_icon(QWidget* widget = nullptr);

} // namespace orvela
