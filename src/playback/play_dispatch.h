// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

#include "library/browse_state.h"
#include "library/video_row.h"

namespace orvela {

class Database;

// Why a video asked for is not opened.
enum class PlayRefusal {
    None,        // it may be opened
    Unknown,     // no such video, or the library is closed or failing: nothing is said
    Protected,   // protected, outside the unlocked protected space
    MissingFile, // its file is gone
};

struct PlayCheck {
    std::optional<VideoRow> row; // set unless Unknown
    PlayRefusal refusal = PlayRefusal::Unknown;
};

// Reads the video and applies the rules that come before any player opens. db may be null
// (the library closed). Never throws: a failing read counts as Unknown.
PlayCheck check_play(Database* db, qint64 id, const BrowseState& state);

// The message box for a refusal: for the built-in players and for the desktop's own one.
struct RefusalMessage {
    QString title;
    QString text;
};
RefusalMessage play_refusal_message(PlayRefusal refusal);
RefusalMessage external_refusal_message(PlayRefusal refusal);

// The status line once a player has opened.
QString play_status_text(const QString& title, bool start_from_zero);

} // namespace orvela
