#pragma once

class QString;
class QWidget;

namespace orvela {

// Gives the widget a new style object name and, when the name really changes, re-applies
// its style (unpolish, then polish) so the style sheet rule of the new name shows at once.
void set_style_name(QWidget* widget, const QString& object_name);

} // namespace orvela
