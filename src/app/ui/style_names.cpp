// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/style_names.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace orvela {

namespace {

void repolish(QWidget* widget)
{
    // The style sheet matched the widget against its old name or property when it was
    // polished.
    QStyle* style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    widget->update();
}

} // namespace

void set_style_name(QWidget* widget, const QString& object_name)
{
    if (!widget || widget->objectName() == object_name) {
        return;
    }
    widget->setObjectName(object_name);
    repolish(widget);
}

void set_style_property(QWidget* widget, const char* name, const QVariant& value)
{
    if (!widget || widget->property(name) == value) {
        return;
    }
    widget->setProperty(name, value);
    // A widget not styled yet is matched with the new value when it is.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        repolish(widget);
    }
}

} // namespace orvela
