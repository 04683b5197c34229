// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QFont;

namespace orvela {

// text word-wrapped at width and cut after max_lines lines, the last one ending in "…" when
// something was left out; the text itself when it fits. A width of 0 or less keeps the text.
QString elide_to_lines(const QString& text, const QFont& font, int width, int max_lines);

} // namespace orvela
