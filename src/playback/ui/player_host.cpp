/*
 * Creates the shared token whose expiry signals the host's destruction.
 */
#include "playback/ui/player_host.h"

namespace orvela {

PlayerHost::PlayerHost() : m_alive(std::make_shared<const int>(0))
{
}

PlayerHost::~PlayerHost() = default;

} // namespace orvela
