// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class QAudioOutput;
class QCloseEvent;
class QKeyEvent;
class QMediaPlayer;
class QMouseEvent;
class QShowEvent;
class QTimer;

namespace orvela {

class PlaybackSurface;

// The intro played before the main window: frameless, on top, 960x540 in the middle of
// the screen. It is decoration only: a key among Escape, Return, Enter and Space, a click,
// the end of the clip, any player error, 4.5 s without the clip starting, or 16 s in all
// end it.
class OrvelaVideoCinemaSplash : public QDialog {
    Q_OBJECT

public:
    static constexpr int LOAD_FAIL_MS = 4500;
    static constexpr int HARD_TIMEOUT_MS = 16000;

    explicit OrvelaVideoCinemaSplash(const QString& splash_path, QWidget* parent = nullptr);
    ~OrvelaVideoCinemaSplash() override;

    QMediaPlayer* media_player() const;
    QAudioOutput* audio_output() const;
    QTimer* load_fail_timer() const { return _load_fail_timer; }
    QTimer* hard_timeout_timer() const { return _hard_timeout_timer; }

    // Ends the dialog; playback stops with it.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void _on_playback_state();
    void _on_media_status();
    void _on_error();
    void stop_playback();

    QString splash_path;
    PlaybackSurface* m_surface = nullptr;
    QTimer* _load_fail_timer = nullptr;
    QTimer* _hard_timeout_timer = nullptr;
    bool _started = false;
};

// Plays the intro when one is installed and returns once it has ended; at once when there
// is none. A failure only writes a line on the console: start-up goes on.
void run_video_cinema_splash_if_available();

} // namespace orvela
