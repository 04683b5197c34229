// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <optional>

class QMediaPlayer;

namespace orvela {

// Seeks that land. A media player ignores a position set before its media reports itself
// seekable (the GStreamer backend drops it silently), so a seek asked for too early is kept
// and applied as soon as the media can seek. A newer seek replaces a waiting one.
class MediaSeeker : public QObject {
    Q_OBJECT

public:
    explicit MediaSeeker(QMediaPlayer* player, QObject* parent = nullptr);

    // Seeks now when the media can, else as soon as it can. Negative targets read as 0;
    // a target past the end goes to the end once the duration is known.
    void seek(qint64 ms);
    // Forgets a waiting seek (the media is being replaced or stopped).
    void cancel();

    bool has_pending() const { return m_pending.has_value(); }
    // The target still waiting for the media to become seekable, if any.
    std::optional<qint64> pending() const { return m_pending; }
    // Where the player is, or is about to be: the waiting target, else the player's position.
    qint64 effective_position() const;

signals:
    void landed(qint64 ms);
    // The media loaded (or failed) without ever becoming seekable: the waiting seek is dropped.
    void abandoned();

private:
    void try_apply();
    void abandon_if_unseekable();
    void apply(qint64 ms);

    QMediaPlayer* m_player = nullptr;
    std::optional<qint64> m_pending;
};

} // namespace orvela
