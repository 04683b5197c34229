// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/elided_label.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>

namespace orvela {

// Lets a layout squeeze the label down to about the width of an ellipsis, then paints a shortened
// text itself. Both paintEvent() and resizeEvent() rely on elided(), so the cut drawing and the
// tooltip follow the same test.
ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for "…" at the least.
    const QSize whole = QLabel::minimumSizeHint();
    // A text narrower than the ellipsis keeps its own smaller width.
    return {std::min(whole.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2),
            whole.height()};
}

bool ElidedLabel::elided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    if (!elided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    // Drawn through the style with the label's alignment and colour role, so a cut text looks like
    // a whole one.
    style()->drawItemText(&painter, area, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shown, foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    setToolTip(elided() ? text() : QString());
}

} // namespace orvela
