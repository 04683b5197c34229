#include "media/ui/playback_surface.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPushButton>
#include <QUrl>
#include <QVideoWidget>

#include "media/ui/media_seeker.h"

namespace orvela {

PlaybackSurface::PlaybackSurface(float volume, QWidget* video_parent, QObject* parent) : QObject(parent)
{
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_video = new QVideoWidget(video_parent);
    m_audio->setVolume(volume);
    if (volume <= 0.0F) {
        m_audio->setMuted(true);
    }
    m_player->setAudioOutput(m_audio);
    m_player->setVideoOutput(m_video);
    m_seeker = new MediaSeeker(m_player, this);
}

PlaybackSurface::~PlaybackSurface() = default;

void PlaybackSurface::play_file(const QString& path)
{
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

bool PlaybackSurface::is_playing() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

void PlaybackSurface::toggle_play()
{
    if (is_playing()) {
        m_player->pause();
    } else {
        m_player->play();
    }
}

void PlaybackSurface::release()
{
    m_player->stop();
    m_seeker->cancel();
    m_player->setSource(QUrl());
}

void PlaybackSurface::stop_reporting()
{
    disconnect(m_player, nullptr, nullptr, nullptr);
}

QString PlaybackSurface::play_button_text() const
{
    return is_playing() ? QStringLiteral("Pause") : QStringLiteral("Lecture");
}

void PlaybackSurface::follow_with_play_button(QPushButton* button)
{
    connect(m_player, &QMediaPlayer::playbackStateChanged, button,
            [this, button] { button->setText(play_button_text()); });
}

} // namespace orvela
