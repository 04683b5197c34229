#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "playback/audio_stream_report.h"
#include "playback/ui/player_window.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace orvela {

class Database;
class MediaSeeker;

// The window in which one library video plays: it walks a playlist of video ids, saves the
// position every 3 s, resumes where the video was left, marks it watched from 90 % and at
// its end, and offers a fullscreen mode whose controls hide themselves, the file's audio
// tracks and keyboard shortcuts. It reads and writes the library through its host's
// connection and tells the host which video it shows.
class OrvelaVideoPlayer : public PlayerWindow {
    Q_OBJECT

public:
    // Progress is saved this often, whatever the playback state.
    static constexpr int PROGRESS_SAVE_INTERVAL_MS = 3000;
    // The fullscreen controls hide after this long without mouse or keyboard activity.
    static constexpr int HIDE_CONTROLS_INTERVAL_MS = 2200;

    // Without a host (or a video id) nothing is read from or written to the library. The
    // window has no parent window: it stands beside the browser.
    explicit OrvelaVideoPlayer(const QString& path, const QString& title = QString(),
                               PlayerHost* main_window = nullptr,
                               std::optional<qint64> video_id = std::nullopt,
                               const QList<qint64>& playlist_ids = {}, bool start_from_zero = false,
                               QWidget* parent = nullptr);

    std::optional<qint64> video_id() const { return m_video_id; }
    QString path() const { return m_path; }
    QString title_text() const { return m_title_text; }
    QList<qint64> playlist_ids() const { return m_playlist_ids; }
    int playlist_index() const { return m_playlist_index; }
    bool start_from_zero() const { return m_start_from_zero; }
    bool changing_media() const { return _changing_media; }
    bool audio_tracks_loading() const { return _audio_tracks_loading; }
    // True from opening or a switch until the start position (resume point or 0:00) is
    // reached; progress saves wait for it.
    bool start_position_pending() const;

    // Playback and playlist.
    void restore_saved_position();
    void save_progress();
    void load_video_by_id(qint64 video_id, bool start_from_zero = false);
    void next_video();
    void previous_video();
    void stop_playback();
    // Seeks by delta_ms from where the player is (or is about to be), never below 0.
    void seek_relative(qint64 delta_ms);
    void voice_stop();
    void update_time_label();
    static QString format_ms(qint64 ms);

    // Fullscreen and its self-hiding controls.
    void toggle_fullscreen() override;
    void show_fullscreen_controls();
    void hide_fullscreen_controls();

    // The audio-track chooser.
    void refresh_audio_tracks();
    void change_audio_track(int index);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The player's own widgets, owned by the window.
    QTimer* progress_save_timer = nullptr;
    QTimer* hide_controls_timer = nullptr;
    QFrame* player_topbar = nullptr;
    QFrame* controls_frame = nullptr;
    QSlider* position_slider = nullptr;
    QPushButton* stop_btn = nullptr;
    QPushButton* back_btn = nullptr;
    QPushButton* forward_btn = nullptr;
    QLabel* time_label = nullptr;
    QComboBox* audio_combo = nullptr;
    QSlider* volume_slider = nullptr;

signals:
    // The chooser was rebuilt (at the first listing, on new tracks, when ffmpeg's report
    // arrives).
    void audio_tracks_refreshed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build_ui();
    void connect_player();
    void on_duration_changed(qint64 duration);
    void on_position_changed(qint64 position);
    void on_media_status();
    void on_error(const QString& error_text);
    void set_title(const QString& title);
    // The start position (resume point or 0:00) after a delay; saves wait until it is reached.
    void schedule_start_seek(int delay_ms, qint64 ms);
    void forget_start_seek();
    void leave_fullscreen();
    void request_audio_report();

    std::optional<qint64> m_video_id;
    QString m_path;
    QString m_title_text;
    const QList<qint64> m_playlist_ids;
    int m_playlist_index = 0;
    const bool m_start_from_zero = false;
    bool _changing_media = false;
    bool _audio_tracks_loading = false;

    MediaSeeker* m_seeker = nullptr;
    bool m_start_seek_pending = false;
    std::optional<qint64> m_scheduled_start_ms;
    bool m_error_shown = false;

    // ffmpeg's description of the current file's audio streams, read once per file.
    QString m_audio_report_path;
    std::optional<QList<AudioStreamInfo>> m_audio_report;
    QString m_audio_report_requested_path;
    quint64 m_audio_report_request = 0;
};

} // namespace orvela
