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
class PlayerHost;

// The player and Shorts windows the browser opens. Each is deleted when closed (the list
// keeps a null entry in its place), and the browser hears whenever one may have started or
// stopped covering it, so that its hero preview pauses behind a fullscreen player.
class PlayerWindows : public QObject {
    Q_OBJECT

public:
    // windows is the browser's list, in opening order; browser is the Shorts windows' parent.
    PlayerWindows(QList<QPointer<QWidget>>& windows, PlayerHost& host, QWidget* browser);

    // How long after a window is gone its freed memory goes back to the system.
    static constexpr int GIVE_BACK_DELAY_MS = 1000;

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
    // Deletes every window still open.
    void delete_all();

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

    QList<QPointer<QWidget>>& m_windows;
    PlayerHost& m_host;
    QWidget* m_browser;
    QTimer* m_give_back = nullptr;
};

} // namespace orvela
