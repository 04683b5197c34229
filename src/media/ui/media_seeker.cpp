// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/ui/media_seeker.h"

#include <algorithm>

#include <QMediaPlayer>

namespace orvela {

MediaSeeker::MediaSeeker(QMediaPlayer* player, QObject* parent) : QObject(parent), m_player(player)
{
    connect(m_player, &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
        if (seekable) {
            try_apply();
        }
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
            try_apply();
        }
        abandon_if_unseekable();
    });
}

void MediaSeeker::seek(qint64 ms)
{
    m_pending = std::max<qint64>(0, ms);
    try_apply();
    abandon_if_unseekable();
}

void MediaSeeker::cancel()
{
    m_pending.reset();
}

qint64 MediaSeeker::effective_position() const
{
    return m_pending ? *m_pending : m_player->position();
}

void MediaSeeker::abandon_if_unseekable()
{
    // Playing (or failed) and still not seekable: it never will be, a seek cannot land.
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    const bool settled = status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::EndOfMedia ||
                         status == QMediaPlayer::InvalidMedia;
    if (settled && m_pending && !m_player->isSeekable()) {
        m_pending.reset();
        emit abandoned();
    }
}

void MediaSeeker::try_apply()
{
    if (!m_pending || !m_player->isSeekable()) {
        return;
    }
    const qint64 target = *m_pending;
    m_pending.reset();
    apply(target);
}

void MediaSeeker::apply(qint64 ms)
{
    // Past the end the GStreamer pipeline rejects the segment; the end itself is a valid
    // place to be (a video watched to its end resumes there).
    const qint64 duration = m_player->duration();
    if (duration > 0) {
        ms = std::min(ms, duration);
    }
    m_player->setPosition(ms);
    emit landed(ms);
}

} // namespace orvela
