// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QString;
class QVariant;
class QWidget;

namespace orvela {

// Gives the widget a new style object name and, when the name really changes, re-applies
// its style (unpolish, then polish) so the style sheet rule of the new name shows at once.
void set_style_name(QWidget* widget, const QString& object_name);

// Gives the widget a dynamic property that the style sheet's rules select on (for example
// [kind="film"]) and, when the value really changes on a widget already styled, re-applies its
// style the same way.
void set_style_property(QWidget* widget, const char* name, const QVariant& value);

} // namespace orvela
