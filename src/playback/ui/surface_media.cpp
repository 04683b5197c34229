// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/surface_media.h"

#include <QMediaPlayer>

#include "media/ui/media_seeker.h"
#include "media/ui/playback_surface.h"

namespace orvela {

// Forwards each session request to the playback surface: transport calls and times go straight to
// its player, while seeks, their cancelling and the pending target go through its seeker.
void SurfaceMedia::open(const QString& path)
{
    m_surface.play_file(path);
}

void SurfaceMedia::stop()
{
    m_surface.player()->stop();
}

qint64 SurfaceMedia::position() const
{
    return m_surface.player()->position();
}

qint64 SurfaceMedia::duration() const
{
    return m_surface.player()->duration();
}

// Bypasses the seeker, so a seek it still holds is neither replaced nor cancelled here.
void SurfaceMedia::set_position(qint64 ms)
{
    m_surface.player()->setPosition(ms);
}

void SurfaceMedia::seek(qint64 ms)
{
    m_surface.seeker()->seek(ms);
}

void SurfaceMedia::cancel_seek()
{
    m_surface.seeker()->cancel();
}

// Kept apart from position(), which reports the player's own time and ignores any waiting target.
std::optional<qint64> SurfaceMedia::pending_seek() const
{
    return m_surface.seeker()->pending();
}

} // namespace orvela
