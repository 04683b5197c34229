// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/elided_text.h"

#include <QFont>
#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>

namespace orvela {

// Wraps the text with a QTextLayout until it proves to need more than max_lines lines, then keeps
// the earlier lines and elides all the rest into the last one.
QString elide_to_lines(const QString& text, const QFont& font, int width, int max_lines)
{
    if (width <= 0 || max_lines <= 0 || text.isEmpty()) {
        return text;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int last_start = 0;
    int lines = 0;
    bool more = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Must come before the next createLine(), since the width decides where that line starts.
        line.setLineWidth(width);
        // With max_lines at 2, a valid third line proves there is more, and last_start still marks
        // the second.
        if (lines == max_lines) {
            more = true;
            break;
        }
        last_start = line.textStart();
        ++lines;
    }
    layout.endLayout();
    if (!more) {
        return text;
    }
    // The lines before the last one stay as wrapped; the last one takes the rest, cut.
    const QString rest = text.mid(last_start).simplified();
    return text.left(last_start) + QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
}

} // namespace orvela
