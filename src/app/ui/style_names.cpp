#include "app/ui/style_names.h"

#include <QStyle>
#include <QWidget>

namespace orvela {

void set_style_name(QWidget* widget, const QString& object_name)
{
    if (!widget || widget->objectName() == object_name) {
        return;
    }
    widget->setObjectName(object_name);
    // The style sheet matched the widget against its old name when it was polished.
    QStyle* style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    widget->update();
}

} // namespace orvela
