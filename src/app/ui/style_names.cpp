#include "app/ui/style_names.h"

#include <QStyle>
#include <QWidget>

namespace orvela {

void set_style_name(QWidget* widget, const QString& objectName)
{
    if (!widget || widget->objectName() == objectName) {
        return;
    }
    widget->setObjectName(objectName);
    // The style sheet matched the widget against its old name when it was polished.
    QStyle* style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    widget->update();
}

} // namespace orvela
