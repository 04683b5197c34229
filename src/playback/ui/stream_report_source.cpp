#include "playback/ui/stream_report_source.h"

#include <QFutureWatcher>
#include <QtConcurrent>

#include "app/worker_pool.h"

namespace orvela {

StreamReportSource::StreamReportSource(QObject* parent) : QObject(parent)
{
}

void StreamReportSource::request(const QString& path)
{
    if (path == m_path && m_request > 0) {
        return;
    }
    m_path = path;
    m_report.reset();
    const quint64 request = ++m_request;
    // ffmpeg takes a moment on a large file. The watcher belongs to this object, so nothing
    // is heard once it is gone.
    auto* watcher = new QFutureWatcher<MediaStreamReport>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, request] {
        MediaStreamReport report = watcher->result();
        watcher->deleteLater();
        if (request != m_request) {
            return; // the player has moved on to another file
        }
        m_report = std::move(report);
        emit ready(path);
    });
    watcher->setFuture(QtConcurrent::run(worker_pool(), [path] { return read_media_stream_report(path); }));
}

const MediaStreamReport* StreamReportSource::report_for(const QString& path) const
{
    return m_report && path == m_path ? &*m_report : nullptr;
}

} // namespace orvela
