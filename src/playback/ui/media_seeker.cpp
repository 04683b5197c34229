#include "playback/ui/media_seeker.h"

#include <algorithm>

#include <QMediaPlayer>

namespace orvela {

MediaSeeker::MediaSeeker(QMediaPlayer* player, QObject* parent) : QObject(parent), _player(player)
{
    connect(_player, &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
        if (seekable) {
            try_apply();
        }
    });
    connect(_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
            try_apply();
        }
        abandon_if_unseekable();
    });
}

void MediaSeeker::seek(qint64 ms)
{
    _pending = std::max<qint64>(0, ms);
    try_apply();
    abandon_if_unseekable();
}

void MediaSeeker::cancel()
{
    _pending.reset();
}

qint64 MediaSeeker::effective_position() const
{
    return _pending ? *_pending : _player->position();
}

void MediaSeeker::abandon_if_unseekable()
{
    // Playing (or failed) and still not seekable: it never will be, a seek cannot land.
    const QMediaPlayer::MediaStatus status = _player->mediaStatus();
    const bool settled = status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::EndOfMedia ||
                         status == QMediaPlayer::InvalidMedia;
    if (settled && _pending && !_player->isSeekable()) {
        _pending.reset();
        emit abandoned();
    }
}

void MediaSeeker::try_apply()
{
    if (!_pending || !_player->isSeekable()) {
        return;
    }
    const qint64 target = *_pending;
    _pending.reset();
    apply(target);
}

void MediaSeeker::apply(qint64 ms)
{
    // Past the end the GStreamer pipeline rejects the segment; the end itself is a valid
    // place to be (a video watched to its end resumes there).
    const qint64 duration = _player->duration();
    if (duration > 0) {
        ms = std::min(ms, duration);
    }
    _player->setPosition(ms);
    emit landed(ms);
}

} // namespace orvela
