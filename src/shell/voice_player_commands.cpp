// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/voice_player_commands.h"

#include "playback/ui/orvela_shorts_player.h"
#include "playback/ui/orvela_video_player.h"

namespace orvela {

namespace {

// Both window kinds answer the same voice operations; only next and previous differ.
template <typename Player> void run(Player* player, VoiceAction::Kind command)
{
    using Kind = VoiceAction::Kind;
    switch (command) {
    case Kind::Play:
        player->voice_play();
        break;
    case Kind::Pause:
        player->voice_pause();
        break;
    case Kind::Stop:
        player->voice_stop();
        break;
    case Kind::Fullscreen:
        player->voice_fullscreen();
        break;
    case Kind::ExitFullscreen:
        player->voice_exit_fullscreen();
        break;
    case Kind::Next:
        // The choice is made at compile time and the other branch is discarded, so a Shorts window
        // needs no next_video() and a video player no voice_next().
        if constexpr (std::is_same_v<Player, OrvelaShortsPlayer>) {
            player->voice_next();
        } else {
            player->next_video();
        }
        break;
    case Kind::Previous:
        if constexpr (std::is_same_v<Player, OrvelaShortsPlayer>) {
            player->voice_previous();
        } else {
            player->previous_video();
        }
        break;
    // Kinds that are not player operations end here without touching the player.
    default:
        break;
    }
}

} // namespace

// Picks the template instance from the window's run-time class, as the two players share no
// interface used here. qobject_cast gives null for a null pointer as well as for another class, so
// a null player is ignored too.
void drive_player_by_voice(QWidget* player, VoiceAction::Kind command)
{
    if (auto* video = qobject_cast<OrvelaVideoPlayer*>(player)) {
        run(video, command);
    } else if (auto* shorts = qobject_cast<OrvelaShortsPlayer*>(player)) {
        run(shorts, command);
    }
}

} // namespace orvela
