#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

#include <optional>

#include "playback/audio_stream_report.h"

class QMediaPlayer;

namespace orvela {

// The chooser of the playing file's audio tracks: one item per track of the media player,
// "Piste 2 • Anglais / English" (the language in French, then the title and description the
// track carries), the item's data being the track's index. Where the player names neither
// language nor title, ffmpeg's report on the file fills the gaps; it is read once per file on
// a worker thread. Choosing an item switches the player's track.
class AudioTrackChooser : public QComboBox {
    Q_OBJECT

public:
    // The first listing waits this long for the media to load; new tracks list at once.
    static constexpr int FIRST_LISTING_MS = 1200;

    // Shows "Détection..." until the first listing.
    AudioTrackChooser(QMediaPlayer* player, QWidget* parent);

    // The file now playing, whose report fills the gaps.
    void set_path(const QString& path) { m_path = path; }
    // True while the items are rebuilt: the changes meanwhile switch nothing.
    bool loading() const { return m_loading; }

    // Rebuilds the items from the player's tracks, selecting the active one.
    void refresh();
    // Switches to the track of item `index`; a track the file lacks gives a warning.
    void choose(int index);

signals:
    // Rebuilt (at the first listing, on new tracks, when ffmpeg's report arrives).
    void refreshed();

private:
    void request_report();

    QMediaPlayer* m_player = nullptr;
    QString m_path;
    bool m_loading = false;

    // ffmpeg's description of the current file's audio streams, read once per file.
    QString m_report_path;
    std::optional<QList<AudioStreamInfo>> m_report;
    QString m_requested_path;
    quint64 m_request = 0;
};

} // namespace orvela
