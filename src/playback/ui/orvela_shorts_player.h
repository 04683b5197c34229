#pragma once

#include <QList>
#include <QMainWindow>

#include <optional>

#include "library/video_row.h"
#include "playback/ui/player_host.h"

class QAudioOutput;
class QCheckBox;
class QFrame;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QVideoWidget;

namespace orvela {

class PlaybackSurface;

// The tall window in which the library's short videos play one after another: previous and
// next (wrapping both ways), the Up and Down keys, and an automatic step to the next short
// when one ends. It keeps no position and marks nothing watched; every short it loads counts
// one play and becomes the host's selection.
class OrvelaShortsPlayer : public QMainWindow {
    Q_OBJECT

public:
    // The next short starts this long after the current one ended.
    static constexpr int CONTINUATION_DELAY_MS = 350;

    // rows is never empty in practice (the browser opens no window without shorts); the
    // window starts on the first row whose id is start_id, else on the first row, and plays
    // at once. parent is the browser window: this window stays a window of its own above it.
    // Without a host nothing is read from or written to the library.
    explicit OrvelaShortsPlayer(const QList<VideoRow>& rows, std::optional<qint64> start_id = std::nullopt,
                                PlayerHost* main_window = nullptr, QWidget* parent = nullptr);
    ~OrvelaShortsPlayer() override;

    const QList<VideoRow>& rows() const { return m_rows; }
    int index() const { return m_index; }
    // The row at index(); a null row when there are no rows.
    VideoRow current_row() const;
    // True once closed: the media is released and no step to the next short is pending.
    bool media_released() const { return m_media_released; }

    void load_current();
    void next_short();
    void previous_short();
    void toggle_play();
    void toggle_fullscreen();

    // What voice commands drive.
    void voice_next();
    void voice_previous();
    void voice_play();
    void voice_pause();
    void voice_stop();
    void voice_fullscreen();
    void voice_exit_fullscreen();

    // The pipeline (the surface's) and the widgets, owned by the window.
    QMediaPlayer* player = nullptr;
    QAudioOutput* audio = nullptr;
    QVideoWidget* video = nullptr;
    QFrame* top_bar = nullptr;
    QLabel* counter_label = nullptr;
    QFrame* bottom_frame = nullptr;
    QLabel* title_label = nullptr;
    QPushButton* previous_btn = nullptr;
    QPushButton* play_btn = nullptr;
    QPushButton* next_btn = nullptr;
    QCheckBox* continuous_check = nullptr;
    QPushButton* fullscreen_btn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_ui();
    void on_media_status();
    void step(int delta);

    const QList<VideoRow> m_rows;
    int m_index = 0;
    PlayerHostLink m_host_link;
    PlaybackSurface* m_surface = nullptr;
    // Bumped by every load and by closing: a pending step to the next short belongs to the
    // short that ended and is dropped once another one is shown.
    quint64 m_media_generation = 0;
    bool m_media_released = false;
};

} // namespace orvela
