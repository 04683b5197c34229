// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <memory>

#include "library/browse_state.h"

namespace orvela {

class Database;

// What a video player asks of the window that opened it (the library browser). The player
// keeps a plain pointer; lifetime() lets it notice when the host is gone, and library()
// turning null tells it the host has closed its connection.
class PlayerHost {
public:
    PlayerHost();
    virtual ~PlayerHost();
    PlayerHost(const PlayerHost&) = delete;
    PlayerHost& operator=(const PlayerHost&) = delete;

    // The library connection, or nullptr once the host has closed it: the player then skips
    // every read and write.
    virtual Database* library() = 0;
    // The browsing state; active_filter and protected_unlocked decide whether a protected
    // video may play.
    virtual BrowseState browse_state() const = 0;
    // Makes the video the host's selection (selected_video_id, then the hero panel).
    virtual void select_video(qint64 video_id) = 0;
    // Rebuilds the host's view, so that cards show the progress just saved.
    virtual void load_videos() = 0;

    // Expires when the host is destroyed.
    std::weak_ptr<const void> lifetime() const { return m_alive; }

private:
    std::shared_ptr<const int> m_alive;
};

// A player window's hold on its host, which may close its connection or go away while the
// player lives on: then the player reads and writes nothing and plays on.
class PlayerHostLink {
public:
    explicit PlayerHostLink(PlayerHost* host);

    // The host, or nullptr without one or once it is gone.
    PlayerHost* host() const;
    // The host's library, or nullptr without a host, once it is gone or its connection closed.
    Database* library() const;
    // One more play of the video, which becomes the host's selection. A failure is swallowed:
    // the video plays on even when the library or the browser cannot follow.
    void record_play(qint64 video_id) const;
    // Rebuilds the host's view when the library is there, so that cards show what the player
    // saved; when that fails the browser keeps its previous view.
    void refresh_host_view() const;

private:
    PlayerHost* m_host = nullptr;
    std::weak_ptr<const void> m_alive;
};

} // namespace orvela
