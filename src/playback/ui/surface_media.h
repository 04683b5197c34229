// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/playback_session.h"

namespace orvela {

class PlaybackSurface;

// A playback session's media: the surface's player, seeking through its MediaSeeker.
class SurfaceMedia : public SessionMedia {
public:
    explicit SurfaceMedia(PlaybackSurface& surface) : m_surface(surface) {}

    void open(const QString& path) override;
    void stop() override;
    qint64 position() const override;
    qint64 duration() const override;
    void set_position(qint64 ms) override;
    void seek(qint64 ms) override;
    void cancel_seek() override;
    std::optional<qint64> pending_seek() const override;

private:
    PlaybackSurface& m_surface;
};

} // namespace orvela
