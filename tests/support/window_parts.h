// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QString>
#include <QtGlobal>

#include "browser/ui/hero_panel.h"
#include "browser/ui/letter_bar.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/video_grid.h"
#include "dashboard/ui/dashboard_view.h"
#include "dashboard/ui/stat_card.h"
#include "browser/missing_media_resolver.h"
#include "playback/ui/player_windows.h"
#include "voice/ui/voice_control.h"
#include "shell/orvela_video_rozir.h"

namespace orvela::test {

// The parts of the main window, found as a user's tool would: by type and object name. A part
// that is not there stops the test at once, with its name.
template <typename T> T* window_part(const OrvelaVideoRozir& w, const char* name)
{
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        qFatal("the main window has no part named %s", name);
    }
    return found;
}

inline TopBar* top_bar(const OrvelaVideoRozir& w)
{
    return window_part<TopBar>(w, "TopBar");
}
inline SideBar* side_bar(const OrvelaVideoRozir& w)
{
    return window_part<SideBar>(w, "SideBar");
}
inline HeroPanel* hero_panel(const OrvelaVideoRozir& w)
{
    return window_part<HeroPanel>(w, "Hero");
}
inline LibraryStatsRow* stats_row(const OrvelaVideoRozir& w)
{
    return window_part<LibraryStatsRow>(w, "LibraryStats");
}
inline QLabel* section_label(const OrvelaVideoRozir& w)
{
    return window_part<QLabel>(w, "SectionTitle");
}
inline QLabel* section_count(const OrvelaVideoRozir& w)
{
    return window_part<QLabel>(w, "SectionCount");
}
inline LetterBar* letter_bar(const OrvelaVideoRozir& w)
{
    return window_part<LetterBar>(w, "LetterBar");
}
inline VideoGrid* video_grid(const OrvelaVideoRozir& w)
{
    return window_part<VideoGrid>(w, "VideoGrid");
}
inline DashboardView* dashboard_view(const OrvelaVideoRozir& w)
{
    return window_part<DashboardView>(w, "DashboardView");
}
// The view on screen now: the home view, or the page of cards (or an empty view's message).
inline QScrollArea* shown_view(const OrvelaVideoRozir& w)
{
    return qobject_cast<QScrollArea*>(window_part<QStackedWidget>(w, "Views")->currentWidget());
}
inline QTimer* search_reload_timer(const OrvelaVideoRozir& w)
{
    return window_part<QTimer>(w, "SearchReload");
}
inline QTimer* resize_reload_timer(const OrvelaVideoRozir& w)
{
    return window_part<QTimer>(w, "ResizeReload");
}
inline MissingMediaResolver* media_resolver(const OrvelaVideoRozir& w)
{
    return window_part<MissingMediaResolver>(w, "MediaResolver");
}
// The windows' keeper, with the spare player built ahead of the next play.
inline PlayerWindows* players(const OrvelaVideoRozir& w)
{
    return window_part<PlayerWindows>(w, "PlayerWindows");
}
inline VoiceControl* voice_control(const OrvelaVideoRozir& w)
{
    return window_part<VoiceControl>(w, "VoiceControl");
}

// What the cards and the player windows ask of the window, through the interfaces they hold.
inline BrowseState browse_state(const OrvelaVideoRozir& w)
{
    return static_cast<const PlayerHost&>(w).browse_state();
}
inline Database* library(OrvelaVideoRozir& w)
{
    return static_cast<PlayerHost&>(w).library();
}
inline void load_videos(OrvelaVideoRozir& w)
{
    static_cast<PlayerHost&>(w).load_videos();
}
inline void select_video(OrvelaVideoRozir& w, qint64 id)
{
    static_cast<PlayerHost&>(w).select_video(id);
}
inline QString ensure_row_poster_path(OrvelaVideoRozir& w, const VideoRow& row)
{
    return static_cast<CardContext&>(w).ensure_row_poster_path(row);
}

} // namespace orvela::test
