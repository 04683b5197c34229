// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela {

class VideoRow;

// The local score shown on every card and on the banner: 48, plus 4 per play (at most 22),
// 18 for a favourite, 12 when in progress, 6 when watched and 6 when ever opened, clamped to
// 1..99. 50 when a column holds something that is not a number, or for an empty record.
int orvela_score_for_row(const VideoRow& row);

// "💜 92%": the badge text of the score; empty for an empty record.
QString orvela_score_label_for_row(const VideoRow& row);

} // namespace orvela
