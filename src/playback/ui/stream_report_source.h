// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <optional>

#include "playback/audio_stream_report.h"

class QTimer;
class QVideoSink;

namespace orvela {

// ffprobe's answer on the file a player shows, read once per file on the worker pool and
// shared by the player's parts (audio tracks, subtitles, the picture's shape): one ffprobe run per opened
// file.
class StreamReportSource : public QObject {
    Q_OBJECT

public:
    // The longest a report waits for the picture.
    static constexpr int HOLD_LIMIT_MS = 1500;

    explicit StreamReportSource(QObject* parent = nullptr);

    // ffmpeg's start-up takes the processor the decoder needs while the user waits for the
    // picture: a report asked for from now on waits until sink receives its next frame, or
    // HOLD_LIMIT_MS at most.
    void hold_until_frame(QVideoSink* sink);
    // True while a request waits for the picture.
    bool waiting() const { return m_held_path.has_value(); }

    // Starts reading path's report unless it is read or being read already; ready() follows
    // when it is in. A newer path makes the report of an older one go unheard.
    void request(const QString& path);
    // The report on path once read, else nullptr.
    const MediaStreamReport* report_for(const QString& path) const;

signals:
    void ready(const QString& path);

private:
    void release_hold();
    void start(const QString& path);

    QTimer* m_hold_limit = nullptr;
    QMetaObject::Connection m_hold_frame;
    bool m_holding = false;
    std::optional<QString> m_held_path;
    QString m_path;
    std::optional<MediaStreamReport> m_report;
    quint64 m_request = 0;
};

} // namespace orvela
