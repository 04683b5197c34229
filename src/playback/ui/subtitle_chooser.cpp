// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/subtitle_chooser.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QMediaPlayer>
#include <QStandardItemModel>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>

#include "app/logging.h"
#include "app/worker_pool.h"
#include "library/database.h"
#include "playback/audio_stream_report.h"
#include "playback/subtitle_loader.h"
#include "playback/subtitle_store.h"
#include "playback/ui/stream_report_source.h"

namespace orvela {

SubtitleChooser::SubtitleChooser(QMediaPlayer* player, VideoCanvas* canvas, StreamReportSource* reports,
                                 PlayerHost* host, QWidget* parent)
    : QComboBox(parent), m_player(player), m_canvas(canvas), m_reports(reports), m_host_link(host)
{
    if (m_canvas) {
        m_canvas->set_overlay(&m_painter);
    }
    addItem(QStringLiteral("Aucun"));
    setEnabled(false);
    m_notice_timer = new QTimer(this);
    m_notice_timer->setSingleShot(true);
    m_notice_timer->setInterval(OFFSET_NOTICE_MS);
    connect(m_notice_timer, &QTimer::timeout, this, [this] { show_cues_at(m_player->position()); });
    m_file_watch = new QFileSystemWatcher(this);
    connect(m_file_watch, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        if (!QFileInfo::exists(path)) {
            m_cues = SubtitleCueList();
            show({});
        }
    });
    connect(this, &QComboBox::activated, this, [this](int index) { choose(index, true); });
    connect(m_player, &QMediaPlayer::positionChanged, this, &SubtitleChooser::show_cues_at);
    connect(m_reports, &StreamReportSource::ready, this, [this](const QString& path) {
        if (path == m_path) {
            finish_listing();
        }
    });
}

SubtitleChooser::~SubtitleChooser()
{
    stop_reading();
    if (m_canvas) {
        m_canvas->set_overlay(nullptr);
    }
}

QString SubtitleChooser::chosen_key() const
{
    const int index = currentIndex();
    return index > 0 && index <= m_tracks.size() ? m_tracks.at(index - 1).key() : QString();
}

void SubtitleChooser::set_video(const QString& path, std::optional<qint64> video_id)
{
    m_path = path;
    m_video_id = video_id;
    m_tracks.clear();
    m_cues = SubtitleCueList();
    stop_reading();
    m_offset_ms = 0;
    ++m_request;
    m_listed = false;
    m_filling = true;
    while (count() > 1) {
        removeItem(count() - 1);
    }
    setCurrentIndex(0);
    m_filling = false;
    setEnabled(false);
    show({});
    list_tracks();
}

void SubtitleChooser::list_tracks()
{
    // The files beside the video are looked for on a worker, the file's own streams come
    // from the player's shared report; the list is made once both are in.
    m_files.reset();
    const QString path = m_path;
    const quint64 request = m_request;
    auto* watcher = new QFutureWatcher<QList<SubtitleTrack>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, request] {
        QList<SubtitleTrack> files = watcher->result();
        watcher->deleteLater();
        if (request != m_request || path != m_path) {
            return; // the player has moved on to another video
        }
        m_files = std::move(files);
        finish_listing();
    });
    watcher->setFuture(QtConcurrent::run(worker_pool(), [path] { return find_subtitle_files(path); }));
    m_reports->request(path);
}

void SubtitleChooser::finish_listing()
{
    const MediaStreamReport* report = m_reports->report_for(m_path);
    if (!m_files || !report || m_listed) {
        return;
    }
    m_listed = true;
    const QString audio_language = report->audio.isEmpty() ? QString() : report->audio.first().language;
    m_tracks = report->subtitles + *m_files;
    m_filling = true;
    auto* items = qobject_cast<QStandardItemModel*>(model());
    for (const SubtitleTrack& track : std::as_const(m_tracks)) {
        addItem(subtitle_track_label(track));
        if (track.image && items) {
            items->item(count() - 1)->setEnabled(false);
        }
    }
    m_filling = false;

    int chosen = -1;
    if (Database* db = m_host_link.library(); db && m_video_id) {
        try {
            if (const auto stored = fetch_subtitle_choice(*db, *m_video_id)) {
                m_offset_ms = stored->offset_ms;
                chosen = 0;
                for (int i = 0; i < m_tracks.size(); ++i) {
                    if (m_tracks.at(i).key() == stored->track && !m_tracks.at(i).image) {
                        chosen = i + 1;
                    }
                }
                // A remembered file that is gone: the default decides again.
                if (chosen == 0 && !stored->track.isEmpty()) {
                    chosen = -1;
                }
            }
        } catch (const DatabaseError& error) {
            qCWarning(lc_playback) << "subtitle choice not read for video" << *m_video_id << error.message();
        }
    }
    if (chosen < 0) {
        chosen = default_subtitle_track(m_tracks, audio_language).value_or(-1) + 1;
    }
    setEnabled(!m_tracks.isEmpty());
    setMinimumWidth(sizeHint().width());
    setCurrentIndex(chosen);
    choose(chosen, false);
    emit listed();
}

void SubtitleChooser::choose(int index, bool remember_it)
{
    if (m_filling || index < 0) {
        return;
    }
    m_cues = SubtitleCueList();
    stop_reading();
    show({});
    if (!m_file_watch->files().isEmpty()) {
        m_file_watch->removePaths(m_file_watch->files());
    }
    if (remember_it) {
        remember();
    }
    if (index == 0 || index > m_tracks.size()) {
        return;
    }
    load_cues();
}

void SubtitleChooser::load_cues()
{
    const int index = currentIndex();
    const SubtitleTrack track = m_tracks.at(index - 1);
    const QString path = m_path;
    const quint64 request = ++m_request;
    auto* watcher = new QFutureWatcher<LoadedSubtitles>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, request, index] {
        const LoadedSubtitles loaded = watcher->result();
        watcher->deleteLater();
        if (request != m_request || path != m_path || index != currentIndex()) {
            return;
        }
        if (!loaded.readable) {
            setItemText(index, subtitle_track_label(m_tracks.at(index - 1)) + QStringLiteral(" (illisible)"));
        } else if (loaded.cut) {
            setItemText(index, subtitle_track_label(m_tracks.at(index - 1)) + QStringLiteral(" (tronqué)"));
        }
        const SubtitleTrack& track = m_tracks.at(index - 1);
        if (track.source == SubtitleTrack::Source::File && loaded.readable) {
            m_file_watch->addPath(track.path);
        }
        m_cues = SubtitleCueList(loaded.cues);
        show_cues_at(m_player->position());
    });
    stop_reading();
    m_stop_reading = std::make_shared<std::atomic<bool>>(false);
    watcher->setFuture(QtConcurrent::run(worker_pool(), [track, stop = m_stop_reading] {
        return load_subtitle_track(track, SUBTITLE_CACHE_DIR(), stop.get());
    }));
}

void SubtitleChooser::stop_reading()
{
    if (m_stop_reading) {
        m_stop_reading->store(true);
        m_stop_reading.reset();
    }
}

void SubtitleChooser::show_cues_at(qint64 position_ms)
{
    if (m_notice_timer->isActive()) {
        return;
    }
    show(m_cues.cues_at(position_ms - m_offset_ms));
}

void SubtitleChooser::show(const QList<SubtitleCue>& cues)
{
    if (!m_painter.set_cues(cues)) {
        return;
    }
    QStringList lines;
    for (const SubtitleCue& cue : cues) {
        lines << subtitle_plain_text(cue.text);
    }
    m_shown = lines.join(QLatin1Char('\n'));
    if (m_canvas) {
        m_canvas->update();
    }
}

void SubtitleChooser::cycle()
{
    if (count() < 2) {
        return;
    }
    auto* items = qobject_cast<QStandardItemModel*>(model());
    int next = currentIndex();
    for (int step = 0; step < count(); ++step) {
        next = (next + 1) % count();
        if (!items || items->item(next)->isEnabled()) {
            break;
        }
    }
    setCurrentIndex(next);
    choose(next, true);
}

void SubtitleChooser::move_offset(qint64 delta_ms)
{
    m_offset_ms = std::clamp(m_offset_ms + delta_ms, -SUBTITLE_OFFSET_LIMIT_MS, SUBTITLE_OFFSET_LIMIT_MS);
    remember();
    const QString notice = QStringLiteral("Sous-titres : %1%2 ms")
                               .arg(m_offset_ms > 0 ? QStringLiteral("+") : QString())
                               .arg(m_offset_ms);
    show({SubtitleCue{0, 0, notice.toHtmlEscaped(), false}});
    m_notice_timer->start();
}

void SubtitleChooser::remember()
{
    Database* db = m_host_link.library();
    if (!db || !m_video_id) {
        return;
    }
    try {
        store_subtitle_choice(*db, *m_video_id, SubtitleChoice{chosen_key(), m_offset_ms});
    } catch (const DatabaseError& error) {
        qCWarning(lc_playback) << "subtitle choice not kept for video" << *m_video_id << error.message();
    }
}

} // namespace orvela
