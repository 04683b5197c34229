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

} // namespace orvela
