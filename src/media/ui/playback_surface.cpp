// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/ui/playback_surface.h"

#include <QAudioOutput>
#include <QAudioDevice>
#include <QEventLoopLocker>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <thread>

#include "app/logging.h"
#include "media/ui/decoder_threads.h"
#include "media/ui/media_seeker.h"
#include "media/ui/video_canvas.h"

#include <gst/gst.h>

namespace orvela {

namespace {

// Finds and loads the sound output's sinks once, as the first player with sound would: the
// plugins are loaded and the sound server probed, which stays done for the process.
void ready_sound_sinks()
{
    if (!gst_is_initialized()) {
        return;
    }
    GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
    if (!sink) {
        return;
    }
    gst_object_ref_sink(sink);
    if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_ASYNC) {
        gst_element_get_state(sink, nullptr, nullptr, 2 * GST_SECOND);
    }
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
}

} // namespace

void PlaybackSurface::start_media_framework()
{
    // The two names the Vulkan loader reads for its list of drivers, the older one first.
    static const char* const kDriverLists[] = {"VK_ICD_FILENAMES", "VK_DRIVER_FILES"};
    bool named = false;
    for (const char* name : kDriverLists) {
        named = named || qEnvironmentVariableIsSet(name);
    }
    if (!named) {
        for (const char* name : kDriverLists) {
            qputenv(name, "/nonexistent/no-vulkan-driver.json");
        }
    }
    // The first player makes the framework, devices listed.
    {
        const QMediaPlayer first;
    }
    const qsizetype outputs = QMediaDevices::audioOutputs().size();
    // Some 15 to 70 ms that the first player with sound would otherwise spend in its making,
    // spent on a thread of its own while the window is built: not one of the pool's, which
    // decode the first cards' pictures meanwhile, and never waited for, so a sound server
    // that does not answer (a sound library's lock left by a killed program) cannot hold
    // the program's end.
    std::thread(ready_sound_sinks).detach();
    if (!named) {
        // Children (ffmpeg, the desktop's own player) get the machine's drivers back.
        for (const char* name : kDriverLists) {
            qunsetenv(name);
        }
    }
    limit_decoder_threads();
    qCDebug(lc_media) << "media framework started," << outputs << "audio output(s)";
}

PlaybackSurface::PlaybackSurface(float volume, QWidget* video_parent, QObject* parent, Picture kind)
    : QObject(parent)
{
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    if (kind == Picture::Painted) {
        m_canvas = new VideoCanvas(video_parent);
        m_picture = m_canvas;
    } else {
        m_video = new QVideoWidget(video_parent);
        m_picture = m_video;
    }
    m_audio->setVolume(volume);
    if (volume <= 0.0F) {
        // A silent surface (a preview) is not given its output: the media's sound is then
        // not decoded at all, a third of what a looping preview costs the processor.
        m_audio->setMuted(true);
    } else {
        m_player->setAudioOutput(m_audio);
    }
    if (m_canvas) {
        m_player->setVideoSink(m_canvas->videoSink());
    } else {
        m_player->setVideoOutput(m_video);
    }
    m_seeker = new MediaSeeker(m_player, this);
    // The media framework's own words, for whoever debugs a file that does not play; the user
    // gets the player's message.
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                qCDebug(lc_media) << "player error" << int(error) << text << "on" << m_player->source();
            });
    m_step = new QTimer(this);
    m_step->setSingleShot(true);
    connect(m_step, &QTimer::timeout, this, &PlaybackSurface::step_change);
    if (!video_parent) {
        m_unparented_picture = m_picture;
    }
}

PlaybackSurface::~PlaybackSurface()
{
    // A picture that has gained a parent is deleted by that parent; deleting it here would take it
    // out of a living window.
    if (m_unparented_picture && !m_unparented_picture->parentWidget()) {
        delete m_unparented_picture.data();
    }
}

QVideoSink* PlaybackSurface::sink() const
{
    return m_canvas ? m_canvas->videoSink() : m_video->videoSink();
}

void PlaybackSurface::play_file(const QString& path)
{
    qCDebug(lc_media) << (m_audio->isMuted() ? "silent surface" : "player") << "source:" << path;
    // A change or a release under way gives way.
    m_step->stop();
    m_coming.reset();
    cancel_release();
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

namespace {

// From the pause to the stop: time for the streaming thread to hand over the frame it holds
// (or the one it prerolls on pausing) while the main thread runs its event loop.
constexpr int kPauseSettleMs = 40;

} // namespace

void PlaybackSurface::change_media(const QUrl& source, After after)
{
    cancel_release();
    m_coming = source;
    m_after = after;
    start_change();
}

void PlaybackSurface::stop_soon()
{
    cancel_release();
    m_coming.reset();
    start_change();
}

void PlaybackSurface::start_change()
{
    if (m_player->playbackState() == QMediaPlayer::PlayingState) {
        m_player->pause();
        m_step->start(kPauseSettleMs);
    } else if (!m_step->isActive()) {
        m_step->start(0);
    }
}

bool PlaybackSurface::changing() const
{
    return m_step->isActive();
}

void PlaybackSurface::step_change()
{
    if (m_player->playbackState() != QMediaPlayer::StoppedState) {
        // Paused on an earlier turn: the pipeline's last frame is taken, the stop is short.
        m_player->stop();
        if (m_coming || m_releasing) {
            m_step->start(0);
        }
        return;
    }
    if (!m_coming && !m_releasing) {
        return;
    }
    if (!m_player->source().isEmpty()) {
        // The old pipeline is torn down on a turn of its own, the new one opened on the next.
        m_player->setSource(QUrl());
        if (m_releasing) {
            finish_release();
        } else {
            m_step->start(0);
        }
        return;
    }
    if (m_releasing) {
        finish_release();
        return;
    }
    const QUrl source = *m_coming;
    m_coming.reset();
    m_player->setSource(source);
    if (m_after == After::Play) {
        m_player->play();
    } else {
        m_player->pause();
    }

    emit media_changed();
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
    // A change under way is dropped: nothing comes in after the release.
    m_coming.reset();
    m_seeker->cancel();
    if (m_releasing) {
        return;
    }
    m_releasing = true;
    if (is_playing() || m_step->isActive()) {
        // Its streaming thread may be waiting on this thread for the frame it hands over:
        // paused now, let go on later turns once that frame is taken.
        m_quit_hold = std::make_unique<QEventLoopLocker>();
        start_change();
        return;
    }
    m_player->stop();
    m_player->setSource(QUrl());
    finish_release();
}

void PlaybackSurface::cancel_release()
{
    m_releasing = false;
    m_quit_hold.reset();
}

void PlaybackSurface::finish_release()
{
    if (m_canvas) {
        // The last picture and the frame it came from go too.
        m_canvas->videoSink()->setVideoFrame(QVideoFrame());
    }
    m_releasing = false;
    qCDebug(lc_media) << "media let go";
    // Let go of last, after whoever listens (who may delete this surface later): the program
    // may end once nothing holds its loop.
    const std::unique_ptr<QEventLoopLocker> hold = std::move(m_quit_hold);
    emit released();
}

void PlaybackSurface::stop_reporting()
{
    // This also cuts off the seeker and the play button, so a waiting seek is no longer applied
    // when the media becomes seekable.
    disconnect(m_player, nullptr, nullptr, nullptr);
}

QString PlaybackSurface::play_button_text() const
{
    return is_playing() ? QStringLiteral("Pause") : QStringLiteral("Lecture");
}

void PlaybackSurface::follow_with_play_button(QPushButton* button)
{
    // With the button as context, the connection ends when the button is destroyed. The label is
    // first set at the next state change, not here.
    connect(m_player, &QMediaPlayer::playbackStateChanged, button,
            [this, button] { button->setText(play_button_text()); });
}

} // namespace orvela
