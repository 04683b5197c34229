// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "playback/playback_session.h"
#include "playback/ui/audio_track_chooser.h"
#include "playback/ui/fullscreen_controls.h"
#include "playback/ui/player_window.h"

class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace orvela {

class SeekBar;
class SkipOffer;
class ChapterChooser;
class SpeedChooser;
class StreamReportSource;
class SubtitleChooser;

class SurfaceMedia;

// The window in which one library video plays. It composes three parts: a PlaybackSession
// (the playlist of video ids, the resume point, the saves every 3 s, the watched mark from
// 90 % and at the end), FullscreenControls (a fullscreen mode whose bars hide themselves) and
// an AudioTrackChooser; it adds the layout, the keyboard shortcuts and the error box. It
// reads and writes the library through its host's connection and tells the host which
// video it shows.
class OrvelaVideoPlayer : public PlayerWindow {
    Q_OBJECT

public:
    static constexpr int PROGRESS_SAVE_INTERVAL_MS = PlaybackSession::PROGRESS_SAVE_INTERVAL_MS;
    static constexpr int HIDE_CONTROLS_INTERVAL_MS = FullscreenControls::HIDE_CONTROLS_INTERVAL_MS;
    // The volume slider never shrinks below this, however long the track names beside it.
    static constexpr int VOLUME_MIN_WIDTH = 90;

    // Without a host (or a video id) nothing is read from or written to the library. The
    // window has no parent window: it stands beside the browser.
    explicit OrvelaVideoPlayer(const QString& path, const QString& title = QString(),
                               PlayerHost* main_window = nullptr,
                               std::optional<qint64> video_id = std::nullopt,
                               const QList<qint64>& playlist_ids = {}, bool start_from_zero = false,
                               QWidget* parent = nullptr);
    ~OrvelaVideoPlayer() override;

    // A window built ahead of need, hidden, with its pipeline, picture and controls but
    // nothing to play: open() gives it its first video, once. Until then it reads and plays
    // nothing, schedules nothing and must not be shown.
    // It is built in two steps, each short enough to run between two frames of the
    // interface: the media pipeline and picture first, then the window around them.
    static PlaybackSurface* build_unopened_surface();
    static OrvelaVideoPlayer* build_unopened(PlayerHost* main_window, PlaybackSurface* surface);
    // What the constructor does with its arguments, for a window from build_unopened().
    void open(const QString& path, const QString& title, std::optional<qint64> video_id,
              const QList<qint64>& playlist_ids, bool start_from_zero);
    bool is_opened() const { return m_session != nullptr; }

    PlaybackSession* session() const { return m_session; }
    std::optional<qint64> video_id() const { return m_session->video_id(); }
    // The video's poster, as the library has it, for the desktop's media controls.
    QString remote_poster() const override;
    // The desktop's media controls move over the whole film as the seek bar does, and their
    // seek replaces a start position still waiting (the resume point, the opening's return to
    // the start), which would otherwise land after it.
    void remote_seek_to_ms(qint64 position_ms) override;
    qint64 remote_position_ms() const override;
    qint64 remote_length_ms() const override;
    QString path() const { return m_session->path(); }
    QString title_text() const { return m_session->title(); }
    QList<qint64> playlist_ids() const { return m_session->playlist_ids(); }
    int playlist_index() const { return m_session->playlist_index(); }
    bool start_from_zero() const { return m_session->start_from_zero(); }
    bool changing_media() const { return m_session->changing_media(); }
    bool audio_tracks_loading() const { return m_audio_combo->loading(); }
    // True from opening or a switch until the start position (resume point or 0:00) is
    // reached; progress saves wait for it.
    bool start_position_pending() const { return m_session->start_position_pending(); }

    // Playback and playlist.
    void restore_saved_position() { m_session->restore_saved_position(); }
    void save_progress() { m_session->save_progress(); }
    void load_video_by_id(qint64 video_id, bool start_from_zero = false)
    {
        m_session->load_video_by_id(video_id, start_from_zero);
    }
    void next_video() { m_session->next_video(); }
    void previous_video() { m_session->previous_video(); }
    void stop_playback() { m_session->stop(); }
    // Seeks by delta_ms from where the player is (or is about to be), never below 0.
    void seek_relative(qint64 delta_ms) { m_session->seek_relative(delta_ms); }
    void voice_stop() { stop_playback(); }
    void update_time_label();
    static QString format_ms(qint64 ms);

    // Fullscreen and its self-hiding controls.
    void toggle_fullscreen() override { m_fullscreen->toggle(); }
    void hide_fullscreen_controls() { m_fullscreen->hide_controls(); }

    // The audio-track chooser.
    void refresh_audio_tracks() { m_audio_combo->refresh(); }

    // The player's own widgets and timers, owned by the window and its parts.
    QTimer* progress_save_timer() const { return m_progress_save_timer; }
    QTimer* hide_controls_timer() const { return m_hide_controls_timer; }
    QFrame* player_topbar() const { return m_player_topbar; }
    QFrame* controls_frame() const { return m_controls_frame; }
    QSlider* position_slider() const { return m_position_slider; }
    QPushButton* stop_btn() const { return m_stop_btn; }
    QPushButton* back_btn() const { return m_back_btn; }
    QPushButton* forward_btn() const { return m_forward_btn; }
    QLabel* time_label() const { return m_time_label; }
    AudioTrackChooser* audio_combo() const { return m_audio_combo; }
    QSlider* volume_slider() const { return m_volume_slider; }
    // "Passer l'intro" and "Épisode suivant" over the picture (key I), and the series' choice
    // to skip them without asking.
    SkipOffer* skip_offer() const { return m_skip; }
    QCheckBox* skip_credits_check() const { return m_skip_credits_check; }
    // "Chapitres" (hidden without chapters): keys PgUp/PgDn and [ ].
    ChapterChooser* chapter_btn() const { return m_chapter_btn; }
    // The playback speed: keys < and >.
    SpeedChooser* speed_btn() const { return m_speed_btn; }

signals:
    // The chooser was rebuilt (at the first listing, on new tracks, when ffprobe's answer
    // arrives).
    void audio_tracks_refreshed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Unopened {};
    OrvelaVideoPlayer(PlayerHost* main_window, QWidget* parent, PlaybackSurface* surface, Unopened);

    void build_ui();
    void connect_player();
    void on_duration_changed(qint64 duration);
    void on_position_changed(qint64 position);
    void on_media_status();
    void on_error(const QString& error_text);
    // A file whose picture the back-end does not decode says so rather than stay black.
    void check_picture();
    // The picture at the file's pixel shape, once ffprobe's answer is in (square until then).
    void show_in_shape();
    // A new file's pictures wait for its pixel shape, for a moment at most.
    void hold_until_shaped();
    // The "Lecture impossible" box, once ffprobe's answer names the file's formats.
    void show_failure();
    void on_switched();
    // Another file of the same film: what belongs to the file (its tracks, subtitles,
    // chapters, picture shape) is read again.
    void on_part_changed();
    void show_title();
    // The found titles and credits of the video now playing, and its series' choice.
    void load_skip_marks();

    std::unique_ptr<SurfaceMedia> m_media;
    PlaybackSession* m_session = nullptr;
    FullscreenControls* m_fullscreen = nullptr;
    StreamReportSource* m_reports = nullptr;
    bool m_error_shown = false;
    bool m_failure_shown = false;
    // The back-end's first error text; empty for a picture it does not decode.
    QString m_error_detail;
    QTimer* m_progress_save_timer = nullptr;
    QTimer* m_hide_controls_timer = nullptr;
    QFrame* m_player_topbar = nullptr;
    QFrame* m_controls_frame = nullptr;
    QSlider* m_position_slider = nullptr;
    SeekBar* m_seek_bar = nullptr; // the same widget
    QPushButton* m_stop_btn = nullptr;
    QPushButton* m_back_btn = nullptr;
    QPushButton* m_forward_btn = nullptr;
    QLabel* m_time_label = nullptr;
    AudioTrackChooser* m_audio_combo = nullptr;
    SubtitleChooser* m_subtitle_combo = nullptr;
    QSlider* m_volume_slider = nullptr;
    SkipOffer* m_skip = nullptr;
    QCheckBox* m_skip_credits_check = nullptr;
    QString m_series_key;
    ChapterChooser* m_chapter_btn = nullptr;
    SpeedChooser* m_speed_btn = nullptr;
};

} // namespace orvela
