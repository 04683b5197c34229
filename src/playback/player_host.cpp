// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/player_host.h"

#include <exception>

#include "app/logging.h"
#include "library/database.h"
#include "playback/playback_store.h"

namespace orvela {

// A link pairs a plain host pointer with a weak reference to a token the host owns, so it can tell
// that the host was destroyed without touching it. host() checks the token, library() adds the
// check that the connection is open, and the two host actions start from library() and turn
// exceptions into log warnings.
PlayerHost::PlayerHost() : m_alive(std::make_shared<const int>(0))
{
}

PlayerHost::~PlayerHost() = default;

PlayerHostLink::PlayerHostLink(PlayerHost* host) : m_host(host)
{
    if (m_host) {
        m_alive = m_host->lifetime();
    }
}

PlayerHost* PlayerHostLink::host() const
{
    return m_host && !m_alive.expired() ? m_host : nullptr;
}

Database* PlayerHostLink::library() const
{
    PlayerHost* live = host();
    if (!live) {
        return nullptr;
    }
    Database* db = live->library();
    return db && db->is_open() ? db : nullptr;
}

void PlayerHostLink::record_play(qint64 video_id) const
{
    Database* db = library();
    if (!db) {
        return;
    }
    try {
        count_play(*db, video_id);
        // m_host can be used directly: a non-null library() has just shown the host alive. If
        // count_play() throws, this call is not reached.
        m_host->select_video(video_id);
    } catch (const std::exception& e) {
        // The play goes on even when the library or the browser cannot follow.
        qCWarning(lc_playback) << "play of video" << video_id << "not recorded:" << e.what();
    }
}

void PlayerHostLink::refresh_host_view() const
{
    if (!library()) {
        return;
    }
    try {
        m_host->load_videos();
    } catch (const std::exception& e) {
        // The browser keeps its previous view.
        qCWarning(lc_playback) << "view not refreshed after playing:" << e.what();
    }
}

} // namespace orvela
