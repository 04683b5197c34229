// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/player_window.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>

#include "app/logging.h"
#include "app/ui/window_icon.h"
#include "media/ui/playback_surface.h"
#include "playback/screen_saver_inhibitor.h"

namespace orvela {

// Ties a playback surface to its window and keeps two shared services, the screen saver hold and
// the desktop's media controls, in step with the player's state. Both constructors end by
// connecting the player's signals, which then drive those services. Remote and voice commands act
// on the player, on the window's own buttons or through toggle_fullscreen(). Closing lets the
// media go first and the window later, and the destructor withdraws from both services again.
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
    // The picture is a widget apart from the surface object, so each needs its own parent to live
    // and die with the window.
    m_surface->picture()->setParent(this);
    m_player = m_surface->player();
    m_audio = m_surface->audio();
    m_video = m_surface->picture();
    // Comes last because it connects to m_player, which must be set by then.
    keep_screen_awake_while_playing();
}

void PlayerWindow::add_close_keys()
{
    // Ctrl+W, and the desktop's own close keys, close the window as its close button does.
    auto* close_action = new QAction(QStringLiteral("Fermer"), this);
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close)) {
        // Where the desktop's close key is itself Ctrl+W, this keeps it from being listed twice.
        if (!keys.contains(key)) {
            keys << key;
        }
    }
    close_action->setShortcuts(keys);
    close_action->setShortcutContext(Qt::WindowShortcut);
    connect(close_action, &QAction::triggered, this, &QWidget::close);
    // The action sits in no menu, so its shortcuts work only once the window itself holds it.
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
        // The media keys drive the player that played last.
        if (state == QMediaPlayer::PlayingState) {
            MprisService::instance().set_target(this);
        }
        // Tested after set_target(), so a window that has just started playing announces itself
        // too, while one that is not the target stays silent.
        if (MprisService::instance().target() == this) {
            MprisService::instance().target_changed();
        }
    });
    // The length can become known after playback has started, so the controls are told again.
    connect(m_player, &QMediaPlayer::durationChanged, this, [this] {
        if (MprisService::instance().target() == this) {
            MprisService::instance().target_changed();
        }
    });
}

void PlayerWindow::remote_play()
{
    m_player->play();
}

void PlayerWindow::remote_pause()
{
    m_player->pause();
}

void PlayerWindow::remote_next()
{
    // Clicking the button takes the same path as the user's own press. The pointer is null until
    // the window has built its bars.
    if (m_next_btn && m_next_btn->isEnabled()) {
        m_next_btn->click();
    }
}

void PlayerWindow::remote_previous()
{
    if (m_previous_btn && m_previous_btn->isEnabled()) {
        m_previous_btn->click();
    }
}

void PlayerWindow::remote_seek_to_ms(qint64 position_ms)
{
    m_player->setPosition(position_ms);
    MprisService::instance().target_seeked();
}

void PlayerWindow::remote_raise()
{
    // raise() only changes the stacking order, so a minimized window is restored first. Any other
    // window keeps its state, fullscreen included.
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
}

bool PlayerWindow::remote_playing() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 PlayerWindow::remote_position_ms() const
{
    return m_player->position();
}

qint64 PlayerWindow::remote_length_ms() const
{
    return m_player->duration();
}

QString PlayerWindow::remote_title() const
{
    return m_title_label && !m_title_label->text().isEmpty() ? m_title_label->text() : windowTitle();
}

bool PlayerWindow::remote_has_next() const
{
    return m_next_btn && m_next_btn->isEnabled();
}

bool PlayerWindow::remote_has_previous() const
{
    return m_previous_btn && m_previous_btn->isEnabled();
}

PlayerWindow::~PlayerWindow()
{
    // Also covers a window destroyed without being closed: both services know it by its address,
    // which must not outlive it.
    ScreenSaverInhibitor::instance().set_playing(this, false);
    MprisService::instance().clear_target(this);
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
    // Toggles only when the state differs, so a repeated command changes nothing.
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
    qCDebug(lc_playback) << "player closing";
    // Steps are cancelled first, so none runs on a media being let go.
    m_steps.release();
    if (testAttribute(Qt::WA_DeleteOnClose)) {
        // Deleted once its media is let go, not at once: a pipeline deleted while it plays
        // would hold the window for about 300 ms.
        setAttribute(Qt::WA_DeleteOnClose, false);
        // Connected before release() is called, so the signal cannot be missed. With the attribute
        // now cleared, a second call would not connect again.
        connect(m_surface, &PlaybackSurface::released, this, &QObject::deleteLater, Qt::SingleShotConnection);
    }
    m_surface->release();
    ScreenSaverInhibitor::instance().set_playing(this, false);
    MprisService::instance().clear_target(this);
}

} // namespace orvela
