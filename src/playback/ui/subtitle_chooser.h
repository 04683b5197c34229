// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

#include "playback/player_host.h"
#include "playback/subtitle_cues.h"
#include "playback/subtitle_tracks.h"
#include "playback/ui/subtitle_painter.h"
#include "playback/ui/styled_subtitles.h"

class QFileSystemWatcher;
class QMediaPlayer;
class QTimer;

namespace orvela {
class StreamReportSource;
class VideoCanvas;
} // namespace orvela

namespace orvela {

// The "Sous-titres" chooser of a player and the text it shows. The file's text streams and
// the subtitle files beside it are listed on a worker ("Aucun" first; picture tracks listed,
// never chosen); the video's remembered choice is restored, else the default for its audio
// language. The chosen track is read on a worker; as the media plays, the cues at its
// position, moved by the offset, are drawn over the picture of the player's canvas, in the
// window and in fullscreen. A choice and an offset are remembered per video.
class SubtitleChooser : public QComboBox {
    Q_OBJECT

public:
    // Each key press moves the text by this much.
    static constexpr qint64 OFFSET_STEP_MS = 100;
    // How long "Sous-titres : +200 ms" stays after a move.
    static constexpr int OFFSET_NOTICE_MS = 1500;

    // The text is drawn over canvas's picture (none without a canvas).
    // reports (ffprobe's answer on the file, shared with the audio chooser) outlives the chooser.
    SubtitleChooser(QMediaPlayer* player, VideoCanvas* canvas, StreamReportSource* reports, PlayerHost* host,
                    QWidget* parent);
    ~SubtitleChooser() override;

    // The file now playing and its library entry (none for a file outside the library: its
    // choice is not remembered). Lists its tracks anew.
    void set_video(const QString& path, std::optional<qint64> video_id);

    // The next choice, "Aucun" after the last track (key S).
    void cycle();
    // Moves the text later (positive) or earlier (keys H and G).
    void move_offset(qint64 delta_ms);
    qint64 offset_ms() const { return m_offset_ms; }
    // The tracks listed, in the chooser's order after "Aucun".
    const QList<SubtitleTrack>& tracks() const { return m_tracks; }
    // The chosen track's key, empty for none.
    QString chosen_key() const;
    // What shows over the picture now, as plain text (lines joined by line breaks).
    QString shown_text() const { return m_shown; }
    // The cues drawn over the picture now (the offset notice among them while it shows); an
    // ASS/SSA track is drawn by libass instead, its text still told by shown_text().
    const QList<SubtitleCue>& shown_cues() const { return m_painter.cues(); }
    // The chosen track's styled script, once read (null for other tracks).
    const StyledSubtitles* styled() const { return m_styled.get(); }
    // Whether what shows comes from a stretch of the film read around the position, while
    // the whole track is still being read.
    bool showing_stretch() const { return m_stretch_to_ms >= 0; }

signals:
    // The items are listed and the first choice is made.
    void listed();

private:
    void list_tracks();
    void finish_listing();
    void choose(int index, bool remember);
    void load_cues();
    void load_stretch(qint64 around_ms);
    void stop_reading();
    void show_cues_at(qint64 position_ms);
    void show(const QList<SubtitleCue>& cues, bool notice = false);
    void show_styled_at(qint64 position_ms);
    void remember();

    // The styled script under the plain painter (which then only shows the offset notice).
    struct Layers : VideoOverlay {
        SubtitleChooser* chooser = nullptr;
        void paint_over(QPainter& painter, const QRect& picture) override;
    };

    QMediaPlayer* m_player = nullptr;
    QPointer<VideoCanvas> m_canvas;
    StreamReportSource* m_reports = nullptr;
    SubtitlePainter m_painter;
    Layers m_layers;
    std::shared_ptr<StyledSubtitles> m_styled;
    PlayerHostLink m_host_link;
    QString m_path;
    std::optional<qint64> m_video_id;
    QList<SubtitleTrack> m_tracks;
    SubtitleCueList m_cues;
    qint64 m_offset_ms = 0;
    QString m_shown;
    QTimer* m_notice_timer = nullptr;
    // The chosen subtitle file: once it is gone, its text stops showing.
    QFileSystemWatcher* m_file_watch = nullptr;
    quint64 m_request = 0;
    // Set to stop the track being read on a worker: the player closed or chose again.
    std::shared_ptr<std::atomic<bool>> m_stop_reading;
    // The same for the stretch read around the position while the whole track is read.
    std::shared_ptr<std::atomic<bool>> m_stop_stretch;
    // What the stretch shown covers ([from, to), to < 0 when none), and whether one is read.
    qint64 m_stretch_from_ms = 0;
    qint64 m_stretch_to_ms = -1;
    bool m_stretch_running = false;
    // The subtitle files found beside the video, once looked for.
    std::optional<QList<SubtitleTrack>> m_files;
    bool m_listed = false;
    bool m_filling = false;
};

} // namespace orvela
