#include "playback/ui/subtitle_chooser.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QMediaPlayer>
#include <QStandardItemModel>
#include <QTimer>
#include <QVideoSink>
#include <QtConcurrent>

#include <algorithm>

#include "app/logging.h"
#include "app/worker_pool.h"
#include "library/database.h"
#include "playback/audio_stream_report.h"
#include "playback/subtitle_loader.h"
#include "playback/subtitle_store.h"

namespace orvela {

namespace {

// What a worker finds for a file: its subtitle tracks, and the language of its first audio
// stream (for the default choice).
struct Listing {
    QList<SubtitleTrack> tracks;
    QString audio_language;
};

Listing list_subtitles(const QString& path)
{
    const MediaStreamReport report = read_media_stream_report(path);
    Listing listing;
    listing.tracks = report.subtitles + find_subtitle_files(path);
    if (!report.audio.isEmpty()) {
        listing.audio_language = report.audio.first().language;
    }
    return listing;
}

} // namespace

SubtitleChooser::SubtitleChooser(QMediaPlayer* player, QVideoSink* sink, PlayerHost* host, QWidget* parent)
    : QComboBox(parent), m_player(player), m_sink(sink), m_host_link(host)
{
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
            show_text(QString());
        }
    });
    connect(this, &QComboBox::activated, this, [this](int index) { choose(index, true); });
    connect(m_player, &QMediaPlayer::positionChanged, this, &SubtitleChooser::show_cues_at);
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
    m_offset_ms = 0;
    ++m_request;
    m_filling = true;
    while (count() > 1) {
        removeItem(count() - 1);
    }
    setCurrentIndex(0);
    m_filling = false;
    setEnabled(false);
    show_text(QString());
    list_tracks();
}

void SubtitleChooser::list_tracks()
{
    const QString path = m_path;
    const quint64 request = m_request;
    auto* watcher = new QFutureWatcher<Listing>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, request] {
        const Listing listing = watcher->result();
        watcher->deleteLater();
        if (request != m_request || path != m_path) {
            return; // the player has moved on to another video
        }
        m_tracks = listing.tracks;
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
                qCWarning(lc_playback)
                    << "subtitle choice not read for video" << *m_video_id << error.message();
            }
        }
        if (chosen < 0) {
            chosen = default_subtitle_track(m_tracks, listing.audio_language).value_or(-1) + 1;
        }
        setEnabled(!m_tracks.isEmpty());
        setMinimumWidth(sizeHint().width());
        setCurrentIndex(chosen);
        choose(chosen, false);
        emit listed();
    });
    watcher->setFuture(QtConcurrent::run(worker_pool(), [path] { return list_subtitles(path); }));
}

void SubtitleChooser::choose(int index, bool remember_it)
{
    if (m_filling || index < 0) {
        return;
    }
    m_cues = SubtitleCueList();
    show_text(QString());
    if (!m_file_watch->files().isEmpty()) {
        m_file_watch->removePaths(m_file_watch->files());
    }
    if (remember_it) {
        remember();
    }
    if (index == 0 || index > m_tracks.size()) {
        emit cues_loaded();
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
        }
        const SubtitleTrack& track = m_tracks.at(index - 1);
        if (track.source == SubtitleTrack::Source::File && loaded.readable) {
            m_file_watch->addPath(track.path);
        }
        m_cues = SubtitleCueList(loaded.cues);
        show_cues_at(m_player->position());
        emit cues_loaded();
    });
    watcher->setFuture(QtConcurrent::run(
        worker_pool(), [track] { return load_subtitle_track(track, SUBTITLE_CACHE_DIR()); }));
}

void SubtitleChooser::show_cues_at(qint64 position_ms)
{
    if (m_notice_timer->isActive()) {
        return;
    }
    QStringList lines;
    for (const SubtitleCue& cue : m_cues.cues_at(position_ms - m_offset_ms)) {
        lines << subtitle_plain_text(cue.text);
    }
    show_text(lines.join(QLatin1Char('\n')));
}

void SubtitleChooser::show_text(const QString& text)
{
    if (text == m_shown) {
        return;
    }
    m_shown = text;
    if (m_sink) {
        m_sink->setSubtitleText(text);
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
    show_text(QStringLiteral("Sous-titres : %1%2 ms")
                  .arg(m_offset_ms > 0 ? QStringLiteral("+") : QString())
                  .arg(m_offset_ms));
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
