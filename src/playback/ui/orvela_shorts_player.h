// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

#include <optional>

#include "library/video_row.h"
#include "playback/ui/player_window.h"

class QFrame;
class QLabel;
class QPushButton;

namespace orvela {

// The tall window in which the library's short videos play one after another: previous and
// next (wrapping both ways), the Up and Down keys, and an automatic step to the next short
// when one ends. It keeps no position and marks nothing watched; every short it loads counts
// one play and becomes the host's selection.
class OrvelaShortsPlayer : public PlayerWindow {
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

    const QList<VideoRow>& rows() const { return m_rows; }
    int index() const { return m_index; }
    // The row at index(); a null row when there are no rows.
    VideoRow current_row() const;

    // The Shorts window's own widgets, owned by the window.
    QFrame* top_bar() const { return m_top_bar; }
    QLabel* counter_label() const { return m_counter_label; }
    QFrame* bottom_frame() const { return m_bottom_frame; }

    void load_current();
    void next_short();
    void previous_short();
    void toggle_fullscreen() override;

    // What voice commands drive.
    void voice_next();
    void voice_previous();
    void voice_stop();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_ui();
    void on_media_status();
    void step(int delta);

    const QList<VideoRow> m_rows;
    int m_index = 0;
    QFrame* m_top_bar = nullptr;
    QLabel* m_counter_label = nullptr;
    QFrame* m_bottom_frame = nullptr;
};

} // namespace orvela
