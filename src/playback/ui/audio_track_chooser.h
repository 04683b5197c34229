// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

#include "playback/audio_stream_report.h"

class QMediaPlayer;

namespace orvela {

class StreamReportSource;

// The chooser of the playing file's audio tracks: one item per track of the media player,
// "Piste 2 • Anglais / English" (the language in French, then the title and description the
// track carries), the item's data being the track's index. Where the player names neither
// language nor title, ffprobe's answer on the file fills the gaps; it comes from the player's
// StreamReportSource, read once per file on a worker thread. Choosing an item switches the
// player's track.
class AudioTrackChooser : public QComboBox {
    Q_OBJECT

public:
    // The player's first listing waits this long for the media to load (its window schedules
    // it when it opens its first file); new tracks list at once.
    static constexpr int FIRST_LISTING_MS = 1200;

    // Shows "Détection..." until the first listing. reports is shared with the player's other
    // parts and outlives the chooser.
    AudioTrackChooser(QMediaPlayer* player, StreamReportSource* reports, QWidget* parent);

    // The file now playing, whose report fills the gaps.
    void set_path(const QString& path) { m_path = path; }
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
    QMediaPlayer* m_player = nullptr;
    StreamReportSource* m_reports = nullptr;
    QString m_path;
    bool m_loading = false;
};

} // namespace orvela
