// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

#include <optional>

#include "playback/audio_stream_report.h"
#include "playback/player_host.h"

class QMediaMetaData;
class QMediaPlayer;

namespace orvela {

class StreamReportSource;

// The chooser of the playing file's audio tracks: one item per track of the media player,
// "Piste 2 • Anglais / English" (the language in French, then the title and description the
// track carries), the item's data being the track's index. Where the player names neither
// language nor title, ffprobe's answer on the file fills the gaps; it comes from the player's
// StreamReportSource, read once per file on a worker thread. Choosing an item switches the
// player's track and is remembered for the video and, for an episode, its series' language:
// the next time (or the next episode) starts on that track.
class AudioTrackChooser : public QComboBox {
    Q_OBJECT

public:
    // The player's first listing waits this long for the media to load (its window schedules
    // it when it opens its first file); new tracks list at once.
    static constexpr int FIRST_LISTING_MS = 1200;

    // Shows "Détection..." until the first listing. reports is shared with the player's other
    // parts and outlives the chooser.
    // host (none outside the library) keeps the choices.
    AudioTrackChooser(QMediaPlayer* player, StreamReportSource* reports, PlayerHost* host, QWidget* parent);

    // The file now playing, whose report fills the gaps, and its library entry.
    void set_video(const QString& path, std::optional<qint64> video_id);
    // True while the items are rebuilt: the changes meanwhile switch nothing.
    bool loading() const { return m_loading; }

    // Rebuilds the items from the player's tracks, selecting the active one.
    void refresh();
    // Switches to the track of item `index`; a track the file lacks gives a warning.
    void choose(int index);

signals:
    // Rebuilt (at the first listing, on new tracks, when ffprobe's answer arrives).
    void refreshed();

private:
    // The languages of the player's tracks (ISO 639-1), from its metadata or the report.
    QList<QString> track_languages(const QList<QMediaMetaData>& tracks) const;
    // Once per video, the remembered track, when it is not the one playing.
    void restore_choice(const QList<QMediaMetaData>& tracks);
    void remember(int track);

    QMediaPlayer* m_player = nullptr;
    StreamReportSource* m_reports = nullptr;
    PlayerHostLink m_host_link;
    QString m_path;
    std::optional<qint64> m_video_id;
    bool m_restored = false;
    bool m_loading = false;
};

} // namespace orvela
