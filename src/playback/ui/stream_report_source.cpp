// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/stream_report_source.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtConcurrent>

#include <utility>

#include "app/worker_pool.h"

namespace orvela {

StreamReportSource::StreamReportSource(QObject* parent) : QObject(parent)
{
    m_hold_limit = new QTimer(this);
    m_hold_limit->setSingleShot(true);
    m_hold_limit->setInterval(HOLD_LIMIT_MS);
    connect(m_hold_limit, &QTimer::timeout, this, &StreamReportSource::release_hold);
}

void StreamReportSource::hold_until_frame(QVideoSink* sink)
{
    if (!sink) {
        return;
    }
    QObject::disconnect(m_hold_frame);
    m_holding = true;
    // Frames may be announced from the decoder's thread: heard on this one.
    m_hold_frame = connect(
        sink, &QVideoSink::videoFrameChanged, this,
        [this](const QVideoFrame& frame) {
            if (frame.isValid()) {
                release_hold();
            }
        },
        Qt::QueuedConnection);
    m_hold_limit->start();
}

void StreamReportSource::release_hold()
{
    QObject::disconnect(m_hold_frame);
    m_hold_limit->stop();
    m_holding = false;
    const std::optional<QString> path = std::exchange(m_held_path, std::nullopt);
    if (path) {
        start(*path);
    }
}

void StreamReportSource::request(const QString& path)
{
    if (m_holding) {
        // Until the picture is in; a newer file's request replaces an older one waiting.
        if (m_held_path != path) {
            m_held_path = path;
            m_path = QString();
            m_report.reset();
            ++m_request;
        }
        return;
    }
    if (path == m_path && m_request > 0) {
        return;
    }
    start(path);
}

void StreamReportSource::start(const QString& path)
{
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
