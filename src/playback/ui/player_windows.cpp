// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/player_windows.h"

#include <QEvent>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/ui/dialog_service.h"
#include "media/ui/playback_surface.h"
#include "playback/ui/orvela_shorts_player.h"
#include "playback/ui/orvela_video_player.h"

namespace orvela {

PlayerWindows::PlayerWindows(QList<QPointer<QWidget>>& windows, PlayerHost& host, QWidget* browser)
    : QObject(browser), m_windows(windows), m_host(host), m_browser(browser)
{
    // A closed player's media stack frees tens of megabytes in many small blocks, which the
    // C library keeps for itself: once the window and its pipeline are gone, the free pages go
    // back to the system, so that players opened and closed all evening do not add up. A
    // second after a close, off any click.
    m_give_back = new QTimer(this);
    m_give_back->setSingleShot(true);
    m_give_back->setInterval(GIVE_BACK_DELAY_MS);
    connect(m_give_back, &QTimer::timeout, this, [] {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    });
    m_spare_timer = new QTimer(this);
    m_spare_timer->setSingleShot(true);
    m_spare_timer->setInterval(SPARE_DELAY_MS);
    connect(m_spare_timer, &QTimer::timeout, this, &PlayerWindows::build_spare);
    // Its first paint, and its close.
    m_browser->installEventFilter(this);
}

PlayerWindows::~PlayerWindows()
{
    drop_spare();
}

void PlayerWindows::schedule_spare()
{
    if (m_spares_wanted && !m_spare && !m_spare_timer->isActive()) {
        m_spare_timer->start();
    }
}

bool PlayerWindows::spare_wanted_now() const
{
    if (!m_spares_wanted || m_spare || !m_browser->isVisible()) {
        return false;
    }
    // Not while a player plays: the build would take its frames' time. Its close asks again.
    for (const QPointer<QWidget>& window : std::as_const(m_windows)) {
        if (window && window->isVisible()) {
            return false;
        }
    }
    return true;
}

void PlayerWindows::build_spare()
{
    if (!spare_wanted_now() || m_spare_surface) {
        return;
    }
    try {
        m_spare_surface = OrvelaVideoPlayer::build_unopened_surface();
    } catch (const std::exception&) {
        // The next play builds its window as it goes.
        return;
    }
    // The window on the next turn, after what waits meanwhile (a paint, a click).
    QTimer::singleShot(0, this, &PlayerWindows::finish_spare);
}

void PlayerWindows::finish_spare()
{
    if (!m_spare_surface) {
        return;
    }
    PlaybackSurface* surface = m_spare_surface.data();
    m_spare_surface.clear();
    if (!spare_wanted_now()) {
        delete surface;
        return;
    }
    try {
        m_spare = OrvelaVideoPlayer::build_unopened(&m_host, surface);
    } catch (const std::exception&) {
        m_spare.clear();
    }
}

void PlayerWindows::drop_spare()
{
    m_spare_timer->stop();
    delete m_spare.data();
    m_spare.clear();
    delete m_spare_surface.data();
    m_spare_surface.clear();
}

OrvelaVideoPlayer* PlayerWindows::spare() const
{
    return m_spare.data();
}

bool PlayerWindows::spare_pending() const
{
    return m_spare_timer->isActive() || m_spare_surface;
}

OrvelaVideoPlayer* PlayerWindows::open_player(const VideoRow& row, const QString& title,
                                              const QList<qint64>& playlist_ids, bool start_from_zero)
{
    try {
        OrvelaVideoPlayer* player = m_spare.data();
        m_spare.clear();
        if (player) {
            player->open(row.path(), title, row.id(), playlist_ids, start_from_zero);
        } else {
            player =
                new OrvelaVideoPlayer(row.path(), title, &m_host, row.id(), playlist_ids, start_from_zero);
        }
        adopt(player);
        // Through the player's own switch: its bars then hide after a while without activity.
        player->toggle_fullscreen();
        m_windows.append(player);
        return player;
    } catch (const std::exception& e) {
        DialogService::instance().warning(
            m_browser, QStringLiteral("Lecture interne impossible"),
            QStringLiteral("Impossible d'ouvrir la vidéo dans le lecteur intégré : %1\n\nTu peux ajouter "
                           "un fallback VLC/lecteur externe dans la prochaine version.")
                .arg(QString::fromUtf8(e.what())));
        return nullptr;
    }
}

OrvelaShortsPlayer* PlayerWindows::open_shorts(const QList<VideoRow>& rows, std::optional<qint64> start_id)
{
    auto* shorts = new OrvelaShortsPlayer(rows, start_id, &m_host, m_browser);
    adopt(shorts);
    shorts->show();
    m_windows.append(shorts);
    return shorts;
}

bool PlayerWindows::cover_browser() const
{
    for (const QPointer<QWidget>& window : std::as_const(m_windows)) {
        if (window && window->isVisible() && window->isFullScreen() && !window->isMinimized()) {
            return true;
        }
    }
    return false;
}

void PlayerWindows::save_open_progress()
{
    for (const QPointer<QWidget>& window : std::as_const(m_windows)) {
        if (auto* player = qobject_cast<OrvelaVideoPlayer*>(window.data()); player && player->isVisible()) {
            player->save_progress();
        }
    }
}

void PlayerWindows::delete_all()
{
    m_spares_wanted = false;
    drop_spare();
    for (const QPointer<QWidget>& window : std::as_const(m_windows)) {
        delete window.data();
    }
}

void PlayerWindows::after_first_frame(OrvelaVideoPlayer* player, QObject* context,
                                      const std::function<void()>& done)
{
    // A file with no picture at all still gets its call after this long.
    constexpr int kFirstFrameWaitMs = 3000;
    struct Pending {
        bool done = false;
        QList<QMetaObject::Connection> connections;
    };
    const auto pending = std::make_shared<Pending>();
    const auto finish = [context, pending, done] {
        if (pending->done) {
            return;
        }
        pending->done = true;
        for (const QMetaObject::Connection& connection : std::as_const(pending->connections)) {
            QObject::disconnect(connection);
        }
        // On the next turn of the event loop, never inside the player's own signal.
        QTimer::singleShot(0, context, done);
    };
    // Frames may be announced from the decoder's thread: queued to this one.
    pending->connections << QObject::connect(
        player->video_sink(), &QVideoSink::videoFrameChanged, context,
        [finish](const QVideoFrame& frame) {
            if (frame.isValid()) {
                finish();
            }
        },
        Qt::QueuedConnection);
    pending->connections << QObject::connect(player->player(), &QMediaPlayer::errorOccurred, context, finish);
    pending->connections << QObject::connect(player, &QObject::destroyed, context, finish);
    QTimer::singleShot(kFirstFrameWaitMs, context, finish);
}

bool PlayerWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_browser) {
        if (event->type() == QEvent::Paint && !m_spares_wanted && m_browser->isVisible()) {
            m_spares_wanted = true;
            schedule_spare();
        } else if (event->type() == QEvent::Close) {
            // A browser closing has no more plays to serve.
            m_spares_wanted = false;
            drop_spare();
        }
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // After the window has taken its new state.
        QMetaObject::invokeMethod(this, &PlayerWindows::coverage_changed, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void PlayerWindows::adopt(QWidget* window)
{
    // Closing releases the window and its media stack; the list keeps a null entry.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, &PlayerWindows::coverage_changed, Qt::QueuedConnection);
    // Not pushed back by the next close: players opened and closed in a row give back as
    // they go.
    connect(window, &QObject::destroyed, m_give_back, [this] {
        if (!m_give_back->isActive()) {
            m_give_back->start();
        }
        schedule_spare();
    });
}

} // namespace orvela
