// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/player_window.h"

#include <QAction>
#include <QKeySequence>
#include <QMediaPlayer>

#include "app/ui/window_icon.h"
#include "media/ui/playback_surface.h"
#include "playback/screen_saver_inhibitor.h"

namespace orvela {

PlayerWindow::PlayerWindow(PlayerHost* host, QWidget* parent, PlaybackSurface::Picture picture)
    : QMainWindow(parent), m_host_link(host)
{
    apply_orvela_window_icon(this);
    add_close_keys();
    m_surface = new PlaybackSurface(0.75f, this, this, picture);
    m_player = m_surface->player();
    m_audio = m_surface->audio();
    m_video = m_surface->picture();
    keep_screen_awake_while_playing();
}

PlayerWindow::PlayerWindow(PlayerHost* host, QWidget* parent, PlaybackSurface* surface)
    : QMainWindow(parent), m_host_link(host)
{
    apply_orvela_window_icon(this);
    add_close_keys();
    m_surface = surface;
    m_surface->setParent(this);
    m_surface->picture()->setParent(this);
    m_player = m_surface->player();
    m_audio = m_surface->audio();
    m_video = m_surface->picture();
    keep_screen_awake_while_playing();
}

void PlayerWindow::add_close_keys()
{
    // Ctrl+W, and the desktop's own close keys, close the window as its close button does.
    auto* close_action = new QAction(QStringLiteral("Fermer"), this);
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close)) {
        if (!keys.contains(key)) {
            keys << key;
        }
    }
    close_action->setShortcuts(keys);
    close_action->setShortcutContext(Qt::WindowShortcut);
    connect(close_action, &QAction::triggered, this, &QWidget::close);
    addAction(close_action);
}

QVideoSink* PlayerWindow::video_sink() const
{
    return m_surface->sink();
}

void PlayerWindow::keep_screen_awake_while_playing()
{
    // A video watched is not interrupted by the screen saver; a paused one lets it come.
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        ScreenSaverInhibitor::instance().set_playing(this, state == QMediaPlayer::PlayingState);
    });
}

PlayerWindow::~PlayerWindow()
{
    ScreenSaverInhibitor::instance().set_playing(this, false);
    m_surface->stop_reporting();
}

void PlayerWindow::toggle_play()
{
    m_surface->toggle_play();
}

void PlayerWindow::voice_play()
{
    m_player->play();
}

void PlayerWindow::voice_pause()
{
    m_player->pause();
}

void PlayerWindow::voice_fullscreen()
{
    if (!isFullScreen()) {
        toggle_fullscreen();
    }
}

void PlayerWindow::voice_exit_fullscreen()
{
    if (isFullScreen()) {
        toggle_fullscreen();
    }
}

void PlayerWindow::release_media()
{
    m_steps.release();
    m_surface->release();
    ScreenSaverInhibitor::instance().set_playing(this, false);
}

} // namespace orvela
