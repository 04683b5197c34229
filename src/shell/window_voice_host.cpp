// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/window_voice_host.h"

#include <QAction>

#include "shell/orvela_video_rozir.h"
#include "shell/voice_player_commands.h"

namespace orvela {

// Passes voice requests on to the main window and keeps no state beyond a reference to it, so the
// window must outlive this object. Some requests trigger the window's actions, while filters and
// folders go straight to its methods. Player commands depend on the player alone and bypass the
// window.
QList<QPointer<QWidget>> WindowVoiceHost::voice_player_windows() const
{
    return m_window.player_windows();
}

void WindowVoiceHost::drive_player(QWidget* player, VoiceAction::Kind command)
{
    drive_player_by_voice(player, command);
}

void WindowVoiceHost::play_selected()
{
    // A disabled action ignores trigger(), so a spoken command is held back just as its button is.
    m_window.action(OrvelaVideoRozir::Operation::Play)->trigger();
}

void WindowVoiceHost::set_filter(const QString& key, bool clear_search)
{
    m_window.set_filter(key, clear_search);
}

void WindowVoiceHost::open_shorts_mode_selected()
{
    m_window.action(OrvelaVideoRozir::Operation::Shorts)->trigger();
}

void WindowVoiceHost::diagnose_library()
{
    m_window.action(OrvelaVideoRozir::Operation::Diagnosis)->trigger();
}

void WindowVoiceHost::open_current_folder()
{
    m_window.open_current_folder();
}

void WindowVoiceHost::open_external_selected()
{
    m_window.action(OrvelaVideoRozir::Operation::External)->trigger();
}

} // namespace orvela
