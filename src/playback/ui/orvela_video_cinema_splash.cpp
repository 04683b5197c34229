// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/orvela_video_cinema_splash.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVideoWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>
#include <memory>

#include "app/splash_video_file.h"
#include "app/ui/window_icon.h"
#include "media/ui/playback_surface.h"

namespace orvela {

namespace {

// Shows a clip in a modal dialog whose exits all lead to done(), where the timers and playback
// stop. Playback starts with the first show event rather than in the constructor, together with
// two single-shot timers. The shorter timer is cancelled as soon as the clip loads or plays, while
// the longer one runs until the dialog ends. Player signals, keys and clicks call accept(), and
// the caller blocks in exec() until then.
QTimer* make_end_timer(QDialog* dialog)
{
    auto* timer = new QTimer(dialog);
    timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % late and report that much more time left: the hard
    // limit would then be 16.8 s instead of 16.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, dialog, &QDialog::accept);
    return timer;
}

} // namespace

// Builds the dialog without playing anything. The parameter has the same name as the member, so
// inside this body splash_path means the parameter.
OrvelaVideoCinemaSplash::OrvelaVideoCinemaSplash(const QString& splash_path, QWidget* parent)
    : QDialog(parent), splash_path(splash_path)
{
    setWindowTitle(QStringLiteral("ORVELA • Video Rozir Intro"));
    apply_orvela_window_icon(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    resize(960, 540);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_surface = new PlaybackSurface(0.82f, this, this);
    m_surface->video()->setStyleSheet(QStringLiteral("background:#050408; border:none;"));
    layout->addWidget(m_surface->video());

    QMediaPlayer* player = m_surface->player();
    connect(player, &QMediaPlayer::mediaStatusChanged, this, &OrvelaVideoCinemaSplash::_on_media_status);
    connect(player, &QMediaPlayer::playbackStateChanged, this, &OrvelaVideoCinemaSplash::_on_playback_state);
    connect(player, &QMediaPlayer::errorOccurred, this, &OrvelaVideoCinemaSplash::_on_error);

    // The handlers connected above stop this timer. It exists before they can be needed, since the
    // clip is opened only in showEvent().
    _load_fail_timer = make_end_timer(this);
    _hard_timeout_timer = make_end_timer(this);
}

// Covers a dialog destroyed without having gone through done(); after a normal end the player is
// already stopped and this does nothing.
OrvelaVideoCinemaSplash::~OrvelaVideoCinemaSplash()
{
    stop_playback();
}

QMediaPlayer* OrvelaVideoCinemaSplash::media_player() const
{
    return m_surface->player();
}

QAudioOutput* OrvelaVideoCinemaSplash::audio_output() const
{
    return m_surface->audio();
}

void OrvelaVideoCinemaSplash::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The offset of the available area is added, as a panel or a second screen can move its
        // origin. For a 1920x1040 area at (0, 0), the 960x540 window goes to x = 480, y = 250.
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    // A dialog can be shown more than once: it is centred again each time, but the clip and both
    // timers start only on the first.
    if (_started) {
        return;
    }
    _started = true;
    m_surface->play_file(splash_path);
    _load_fail_timer->start(LOAD_FAIL_MS);
    _hard_timeout_timer->start(HARD_TIMEOUT_MS);
}

// Escape is taken here, before QDialog would turn it into a reject(), so the four keys end the
// dialog with the same result.
void OrvelaVideoCinemaSplash::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void OrvelaVideoCinemaSplash::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    accept();
}

void OrvelaVideoCinemaSplash::closeEvent(QCloseEvent* event)
{
    stop_playback();
    QDialog::closeEvent(event);
}

// The timers stop first, so that neither can call accept() on a dialog that has already ended.
// Playback stops before QDialog::done() lets exec() return.
void OrvelaVideoCinemaSplash::done(int result)
{
    _load_fail_timer->stop();
    _hard_timeout_timer->stop();
    stop_playback();
    QDialog::done(result);
}

// Playing proves that the clip started, so only the load timer is cancelled; the overall limit
// keeps counting.
void OrvelaVideoCinemaSplash::_on_playback_state()
{
    if (m_surface->is_playing()) {
        _load_fail_timer->stop();
    }
}

void OrvelaVideoCinemaSplash::_on_media_status()
{
    switch (media_player()->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        _load_fail_timer->stop();
        break;
    case QMediaPlayer::EndOfMedia:
        accept();
        break;
    default:
        break;
    }
}

void OrvelaVideoCinemaSplash::_on_error()
{
    accept();
}

// May run several times for one dialog, from closeEvent(), done() and the destructor; the state
// check makes the repeats harmless.
void OrvelaVideoCinemaSplash::stop_playback()
{
    if (m_surface && media_player()->playbackState() != QMediaPlayer::StoppedState) {
        media_player()->stop();
    }
}

void run_video_cinema_splash_if_available()
{
    const std::optional<QString> path = find_splash_video_file();
    if (!path) {
        return;
    }
    // The unique_ptr destroys the dialog at the end of this block, or while an exception unwinds.
    // The result of exec() is ignored, since skipping the clip and watching it to the end lead to
    // the same start-up.
    try {
        auto splash = std::make_unique<OrvelaVideoCinemaSplash>(*path);
        splash->exec();
        // exec() has returned through done(), which stopped playback.
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[splash] impossible de lancer l'intro vidéo: %s\n", e.what());
        std::fflush(stderr);
    }
}

} // namespace orvela
