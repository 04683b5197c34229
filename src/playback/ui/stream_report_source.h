#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "playback/audio_stream_report.h"

namespace orvela {

// ffmpeg's report on the file a player shows, read once per file on the worker pool and
// shared by the player's choosers (audio tracks, subtitles): one ffmpeg run per opened file.
class StreamReportSource : public QObject {
    Q_OBJECT

public:
    explicit StreamReportSource(QObject* parent = nullptr);

    // Starts reading path's report unless it is read or being read already; ready() follows
    // when it is in. A newer path makes the report of an older one go unheard.
    void request(const QString& path);
    // The report on path once read, else nullptr.
    const MediaStreamReport* report_for(const QString& path) const;

signals:
    void ready(const QString& path);

private:
    QString m_path;
    std::optional<MediaStreamReport> m_report;
    quint64 m_request = 0;
};

} // namespace orvela
