// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "library/video_row.h"

class QTimer;

namespace orvela {

class OrvelaShortsPlayer;
class OrvelaVideoPlayer;
class PlaybackSurface;
class PlayerHost;

// The player and Shorts windows the browser opens. Each is deleted when closed (the list
// keeps a null entry in its place), and the browser hears whenever one may have started or
// stopped covering it, so that its hero preview pauses behind a fullscreen player.
//
// Building a player window (its media pipeline, picture and controls) takes longer than the
// media itself takes to show its first picture. So a while after the browser's first paint,
// and again a while after the last player has closed, one is built in idle time and kept
// hidden; the next open_player gives it its video. The first one also wakes the media
// back-end's parts that only a player with sound uses, before anyone waits for them.
class PlayerWindows : public QObject {
    Q_OBJECT

public:
    // windows is the browser's list, in opening order; browser is the Shorts windows' parent.
    PlayerWindows(QList<QPointer<QWidget>>& windows, PlayerHost& host, QWidget* browser);

    // How long after a window is gone its freed memory goes back to the system.
    static constexpr int GIVE_BACK_DELAY_MS = 1000;
    // How long after the browser's first paint, or after a player has gone, the spare player
    // is built: after the give-back, and late enough that a start-up or a close has settled.
    static constexpr int SPARE_DELAY_MS = 1500;

    ~PlayerWindows() override;

    // Opens the built-in player full screen on a playlist; nullptr once the user has been told
    // that it could not open.
    OrvelaVideoPlayer* open_player(const VideoRow& row, const QString& title,
                                   const QList<qint64>& playlist_ids, bool start_from_zero);
    // Opens the Shorts window on rows (never empty), starting at start_id when it is there.
    OrvelaShortsPlayer* open_shorts(const QList<VideoRow>& rows, std::optional<qint64> start_id);

    // True while a visible fullscreen window hides the browser.
    bool cover_browser() const;
    // Writes the position of every visible player, while the library is still open.
    void save_open_progress();
    // Deletes every window still open, and the spare.
    void delete_all();
    // The hidden player built ahead of need, if it is there now; open_player hands it out.
    OrvelaVideoPlayer* spare() const;
    // True from the browser's first paint until the spare is built (and again after a close).
    bool spare_pending() const;
    // Every player and Shorts window opened, in opening order; closed ones stay.
    const QList<QPointer<QWidget>>& windows() const { return m_windows; }
    // The wait before the spare is built (SPARE_DELAY_MS), for a test that waits for it.
    QTimer* spare_timer() const { return m_spare_timer; }

    // Calls done on a later turn of the event loop once the player shows its first picture,
    // fails, or is closed; a file with no picture at all gets it after a few seconds.
    static void after_first_frame(OrvelaVideoPlayer* player, QObject* context,
                                  const std::function<void()>& done);

signals:
    void coverage_changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void adopt(QWidget* window);
    // Arms the spare's timer when the browser is up and none is there.
    void schedule_spare();
    // Two steps, on two turns of the event loop.
    void build_spare();
    void finish_spare();
    bool spare_wanted_now() const;
    void drop_spare();

    QList<QPointer<QWidget>>& m_windows;
    PlayerHost& m_host;
    QWidget* m_browser;
    QTimer* m_give_back = nullptr;
    QTimer* m_spare_timer = nullptr;
    QPointer<OrvelaVideoPlayer> m_spare;
    // The spare's first step, until its window is built around it.
    QPointer<PlaybackSurface> m_spare_surface;
    // The browser has painted once and not been closed since: spares may be built.
    bool m_spares_wanted = false;
};

} // namespace orvela
