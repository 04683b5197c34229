// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>

#include <functional>

#include "playback/playback_session.h"
#include "media/ui/playback_surface.h"
#include "playback/media_remote.h"
#include "playback/player_host.h"

class QAudioOutput;
class QCheckBox;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QVideoSink;

namespace orvela {

// What the video player and the Shorts window have in common: a playback surface in a
// window of its own beside the browser, the link to the browser that opened it, the
// buttons both show, and what voice commands drive in both.
class PlayerWindow : public QMainWindow, public MediaRemoteTarget {
    Q_OBJECT

public:
    ~PlayerWindow() override;

    // True once closed: the media is released and nothing more is scheduled.
    bool media_released() const { return m_steps.released(); }

    void toggle_play();
    virtual void toggle_fullscreen() = 0;

    // What voice commands drive.
    void voice_play();
    void voice_pause();
    void voice_fullscreen();
    void voice_exit_fullscreen();

    // What the desktop's media controls drive (the player last played).
    void remote_play() override;
    void remote_pause() override;
    void remote_next() override;
    void remote_previous() override;
    void remote_seek_to_ms(qint64 position_ms) override;
    void remote_raise() override;
    bool remote_playing() const override;
    qint64 remote_position_ms() const override;
    qint64 remote_length_ms() const override;
    QString remote_title() const override;
    QString remote_poster() const override { return QString(); }
    bool remote_has_next() const override;
    bool remote_has_previous() const override;

    // Where the player's frames go (the picture widget's sink).
    QVideoSink* video_sink() const;

    // The pipeline (the surface's) and the widgets both windows show, owned by the window.
    QMediaPlayer* player() const { return m_player; }
    QAudioOutput* audio() const { return m_audio; }
    // The picture: Qt's native video widget, or a canvas of the program's own.
    QWidget* video() const { return m_video; }
    QLabel* title_label() const { return m_title_label; }
    QPushButton* previous_btn() const { return m_previous_btn; }
    QPushButton* play_btn() const { return m_play_btn; }
    QPushButton* next_btn() const { return m_next_btn; }
    QPushButton* fullscreen_btn() const { return m_fullscreen_btn; }
    QCheckBox* continuous_check() const { return m_continuous_check; }

protected:
    // Without a host nothing is read from or written to the library.
    PlayerWindow(PlayerHost* host, QWidget* parent, PlaybackSurface::Picture picture);
    // On a surface built beforehand (without parents): the window takes it and its picture.
    PlayerWindow(PlayerHost* host, QWidget* parent, PlaybackSurface* surface);

    // Runs step after ms unless the media changed (or the window closed) meanwhile.
    void schedule_for_media(int ms, std::function<void()> step) { m_steps.schedule(ms, std::move(step)); }
    // For closing: the media is held still at once and its pipeline and file let go over the
    // next turns of the event loop (PlaybackSurface::release), even though the window object
    // itself may live on a while. A window deleted on close (the browser's) is deleted once
    // its media is let go; a window closed by other code stays until deleted. Nothing
    // scheduled runs any more.
    void release_media();
    void keep_screen_awake_while_playing();

    PlaybackSurface* m_surface = nullptr;
    PlayerHostLink m_host_link;
    // media_changed() by every switch, release() by closing: steps of an older media do nothing.
    MediaSteps m_steps{this};

    // Set by the constructor (the pipeline) and by each window as it builds its bars.
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QWidget* m_video = nullptr;
    QLabel* m_title_label = nullptr;
    QPushButton* m_previous_btn = nullptr;
    QPushButton* m_play_btn = nullptr;
    QPushButton* m_next_btn = nullptr;
    QPushButton* m_fullscreen_btn = nullptr;
    QCheckBox* m_continuous_check = nullptr;

private:
    void add_close_keys();
};

} // namespace orvela
