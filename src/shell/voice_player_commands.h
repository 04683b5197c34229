// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "voice/voice_commands.h"

class QWidget;

namespace orvela {

// Runs a spoken player command on a video player or a Shorts window; other windows are
// left alone.
void drive_player_by_voice(QWidget* player, VoiceAction::Kind command);

} // namespace orvela
