// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "voice/ui/voice_control.h"

namespace orvela {

class OrvelaVideoRozir;

// What the voice commands drive in the main window: its player windows, its sections and
// folder, and its operations through the window's actions, as a press on their buttons does.
class WindowVoiceHost : public VoiceHost {
public:
    explicit WindowVoiceHost(OrvelaVideoRozir& window) : m_window(window) {}

    QList<QPointer<QWidget>> voice_player_windows() const override;
    void drive_player(QWidget* player, VoiceAction::Kind command) override;
    void play_selected() override;
    void set_filter(const QString& key, bool clear_search = false) override;
    void open_shorts_mode_selected() override;
    void diagnose_library() override;
    void open_current_folder() override;
    void open_external_selected() override;

private:
    OrvelaVideoRozir& m_window;
};

} // namespace orvela
