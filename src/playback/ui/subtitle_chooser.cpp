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

// Sets up the signals that drive the chooser: the user's picks, the player's position, the
// canvas's new pictures and the shared report. Item 0 is "Aucun" for the chooser's whole life, so
// item n stands for m_tracks[n - 1].
SubtitleChooser::SubtitleChooser(QMediaPlayer* player, VideoCanvas* canvas, StreamReportSource* reports,
                                 PlayerHost* host, QWidget* parent)
    : QComboBox(parent), m_player(player), m_canvas(canvas), m_reports(reports), m_host_link(host)
{
    m_layers.chooser = this;
    if (m_canvas) {
        m_canvas->set_overlay(&m_layers);
        // A styled line may move or fade from one frame to the next.
        connect(m_canvas, &VideoCanvas::picture_changed, this, [this] {
            // Layers leaves the styled script out while the offset notice shows, so moving it then
            // would change nothing on screen.
            if (m_styled && !m_notice_timer->isActive()) {
                show_styled_at(m_player->position());
            }
        });
    }
    addItem(QStringLiteral("Aucun"));
    setEnabled(false);
    m_notice_timer = new QTimer(this);
    m_notice_timer->setSingleShot(true);
    m_notice_timer->setInterval(OFFSET_NOTICE_MS);
    // The single-shot timer is no longer active here, so show_cues_at() goes through and puts the
    // cues back, even when the player is paused and sends no position.
    connect(m_notice_timer, &QTimer::timeout, this, [this] { show_cues_at(m_player->position()); });
    m_file_watch = new QFileSystemWatcher(this);
    connect(m_file_watch, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        // A change that leaves the file in place is ignored: the cues already read stay. Once it
        // is gone, m_cues is emptied too, or the next position would bring the text back.
        if (!QFileInfo::exists(path)) {
            m_cues = SubtitleCueList();
            m_styled.reset();
            show({});
        }
    });
    // activated comes from the user's picks, not from setCurrentIndex(): finish_listing() and
    // cycle() therefore call choose() themselves.
    connect(this, &QComboBox::activated, this, [this](int index) { choose(index, true); });
    connect(m_player, &QMediaPlayer::positionChanged, this, &SubtitleChooser::show_cues_at);
    connect(m_reports, &StreamReportSource::ready, this, [this](const QString& path) {
        // The source is shared, so the report announced may be for another path.
        if (path == m_path) {
            finish_listing();
        }
    });
}

// The canvas holds a pointer to m_layers, a member of this object, and must let go of it before it
// is destroyed. The canvas may have gone first, in which case the QPointer is null.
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

// Everything about the previous video is dropped before list_tracks() runs, since that copies
// m_path and m_request for its callback. Raising m_request makes results still on their way from
// workers stale.
void SubtitleChooser::set_video(const QString& path, std::optional<qint64> video_id)
{
    m_path = path;
    m_video_id = video_id;
    m_tracks.clear();
    m_cues = SubtitleCueList();
    m_styled.reset();
    stop_reading();
    m_offset_ms = 0;
    ++m_request;
    m_listed = false;
    // While m_filling is set, choose() does nothing, so changing the items cannot start a read or
    // store a choice.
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

// Either half may come in first, and each then tries finish_listing(). A report already read
// brings no new ready(): the callback for the files finds it through report_for().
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

// Called from both halves: it returns until the second is in, and m_listed keeps a later ready()
// for the same path from adding the items twice.
void SubtitleChooser::finish_listing()
{
    const MediaStreamReport* report = m_reports->report_for(m_path);
    if (!m_files || !report || m_listed) {
        return;
    }
    m_listed = true;
    const QString audio_language = report->audio.isEmpty() ? QString() : report->audio.first().language;
    // The file's own streams come before the files beside it; the items are added in this same
    // order, which the index arithmetic elsewhere relies on.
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

    // Here -1 means undecided, 0 "Aucun", and i + 1 the track m_tracks[i].
    int chosen = -1;
    if (Database* db = m_host_link.library(); db && m_video_id) {
        try {
            if (const auto stored = fetch_subtitle_choice(*db, *m_video_id)) {
                // The offset is kept even if the remembered track turns out to be gone and the
                // default is taken.
                m_offset_ms = stored->offset_ms;
                // An empty stored key means "Aucun" was picked and stays at 0; a key that matches
                // no usable track goes back to -1.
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
        // No default gives -1 + 1 = 0, "Aucun"; a default at index 0 gives item 1.
        chosen = default_subtitle_track(m_tracks, audio_language).value_or(-1) + 1;
    }
    setEnabled(!m_tracks.isEmpty());
    setMinimumWidth(sizeHint().width());
    // The index is set first because load_cues() reads currentIndex(). Passing false keeps a
    // default from being stored as if the user had picked it.
    setCurrentIndex(chosen);
    choose(chosen, false);
    emit listed();
}

// Clears the old track's text and stops its reads before anything else, so its lines do not stay
// up while the new track loads.
void SubtitleChooser::choose(int index, bool remember_it)
{
    if (m_filling || index < 0) {
        return;
    }
    m_cues = SubtitleCueList();
    m_styled.reset();
    stop_reading();
    show({});
    // Qt prints a warning when removePaths() is given an empty list.
    if (!m_file_watch->files().isEmpty()) {
        m_file_watch->removePaths(m_file_watch->files());
    }
    // Stored before the return below, so that "Aucun" is remembered as well, with an empty key.
    if (remember_it) {
        remember();
    }
    // m_request is not raised for "Aucun": a result still on its way is refused because its index
    // is no longer the current one.
    if (index == 0 || index > m_tracks.size()) {
        return;
    }
    load_cues();
}

namespace {

// A track as read on a worker, with its styled script made ready for drawing there too
// (libass reads the system's fonts when it starts).
struct ReadTrack {
    LoadedSubtitles loaded;
    // Shared, not unique, because the watcher's result() hands out a copy.
    std::shared_ptr<StyledSubtitles> styled;
};

ReadTrack styled_ready(LoadedSubtitles loaded, const QSize& video_size)
{
    ReadTrack read;
    // The script must be used before loaded is moved from. A track without one gets a null styled.
    read.styled = StyledSubtitles::make(loaded.styled_script, video_size);
    read.loaded = std::move(loaded);
    return read;
}

// A stretch starts a little before the position: a line already showing there is caught.
constexpr qint64 kStretchLeadMs = 10000;

} // namespace

// Needs a current index that stands for a track, which choose() has checked. The track is copied
// for the worker, so m_tracks may change meanwhile.
void SubtitleChooser::load_cues()
{
    const int index = currentIndex();
    const SubtitleTrack track = m_tracks.at(index - 1);
    const QString path = m_path;
    // The new number makes any earlier read's result stale; load_stretch() below takes the same
    // number.
    const quint64 request = ++m_request;
    QSize video_size;
    if (const MediaStreamReport* report = m_reports->report_for(m_path)) {
        if (const ProbedStream* video = report->probe.main_video()) {
            video_size = QSize(video->width, video->height);
        }
    }
    auto* watcher = new QFutureWatcher<ReadTrack>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, request, index] {
        const ReadTrack read = watcher->result();
        const LoadedSubtitles& loaded = read.loaded;
        watcher->deleteLater();
        if (request != m_request || path != m_path || index != currentIndex()) {
            return;
        }
        // The whole track is in: the stretch has done its part.
        if (m_stop_stretch) {
            // Dropping the flag also makes a stretch result that arrives late be refused, so it
            // cannot replace the whole track's cues. A range end of -1 keeps show_cues_at() from
            // asking for more stretches.
            m_stop_stretch->store(true);
            m_stop_stretch.reset();
        }
        m_stretch_to_ms = -1;
        m_stretch_running = false;
        // The label is built afresh from the track, so the suffix does not pile up when the track
        // is chosen again.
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
        m_styled = read.styled;
        // Shown at once: a paused player may send no position to trigger it.
        show_cues_at(m_player->position());
    });
    // Must come before the new flag is made, or it would stop the read about to start. The worker
    // holds its own share of the flag, which thus outlives this object if need be.
    stop_reading();
    m_stop_reading = std::make_shared<std::atomic<bool>>(false);
    watcher->setFuture(QtConcurrent::run(worker_pool(), [track, video_size, stop = m_stop_reading] {
        return styled_ready(load_subtitle_track(track, SUBTITLE_CACHE_DIR(), stop.get()), video_size);
    }));
    if (track.source == SubtitleTrack::Source::Embedded) {
        // Reading a film's whole stream takes a pass over the file; the stretch around the
        // position shows meanwhile.
        load_stretch(m_player->position());
    }
}

// Takes m_request as it stands, without raising it: the read of the whole track runs alongside and
// its result must stay valid.
void SubtitleChooser::load_stretch(qint64 around_ms)
{
    const int index = currentIndex();
    if (index < 1 || index > m_tracks.size()) {
        return;
    }
    const SubtitleTrack track = m_tracks.at(index - 1);
    const QString path = m_path;
    const quint64 request = m_request;
    QSize video_size;
    if (const MediaStreamReport* report = m_reports->report_for(m_path)) {
        if (const ProbedStream* video = report->probe.main_video()) {
            video_size = QSize(video->width, video->height);
        }
    }
    // Around 95000 the stretch starts at 85000; around 4000 it starts at 0.
    const qint64 from = std::max<qint64>(0, around_ms - kStretchLeadMs);
    auto* watcher = new QFutureWatcher<ReadTrack>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, request, index] {
        const ReadTrack read = watcher->result();
        watcher->deleteLater();
        // Only while the whole track is still awaited (its stop flag is there).
        if (request != m_request || path != m_path || index != currentIndex() || !m_stop_stretch) {
            return;
        }
        m_stretch_running = false;
        // The cues and range of an earlier stretch stay as they were.
        if (!read.loaded.readable) {
            return;
        }
        // The range the loader says it covered is kept, not the one asked for, since
        // show_cues_at() tests positions against it.
        m_stretch_from_ms = read.loaded.covered_from_ms;
        m_stretch_to_ms = read.loaded.covered_to_ms;
        m_cues = SubtitleCueList(read.loaded.cues);
        m_styled = read.styled;
        show_cues_at(m_player->position());
    });
    // Stops a stretch read for an older position before its flag is replaced.
    if (m_stop_stretch) {
        m_stop_stretch->store(true);
    }
    m_stop_stretch = std::make_shared<std::atomic<bool>>(false);
    m_stretch_running = true;
    watcher->setFuture(
        QtConcurrent::run(worker_pool(), [track, from, video_size, stop = m_stop_stretch]() -> ReadTrack {
            // A stream already taken out is read whole at once: no stretch is needed.
            if (!subtitle_track_needs_pass(track, SUBTITLE_CACHE_DIR())) {
                return {};
            }
            return styled_ready(load_subtitle_stretch(track, from, SUBTITLE_CACHE_DIR(), stop.get()),
                                video_size);
        }));
}

// Raises each flag, then lets go of it; the workers see it through their own share. This only asks
// them to stop: late results are turned away by the checks in the callbacks.
void SubtitleChooser::stop_reading()
{
    for (auto* flag : {&m_stop_reading, &m_stop_stretch}) {
        if (*flag) {
            (*flag)->store(true);
            flag->reset();
        }
    }
    m_stretch_to_ms = -1;
    m_stretch_running = false;
}

void SubtitleChooser::show_cues_at(qint64 position_ms)
{
    // The notice stays until its timer runs out; positions arriving meanwhile must not overwrite
    // it.
    if (m_notice_timer->isActive()) {
        return;
    }
    // A positive offset delays the text: at +200, position 10200 looks up the cue for 10000.
    const qint64 at = position_ms - m_offset_ms;
    // Moved out of the stretch read while the whole track is not in: the stretch there.
    if (m_stretch_to_ms >= 0 && !m_stretch_running && (at < m_stretch_from_ms || at >= m_stretch_to_ms)) {
        // This sets m_stretch_running, so the positions that follow do not each start another
        // read.
        load_stretch(at);
    }
    show(m_cues.cues_at(at));
    if (m_styled) {
        show_styled_at(position_ms);
    }
}

// m_styled must not be null; both callers test it.
void SubtitleChooser::show_styled_at(qint64 position_ms)
{
    if (m_styled->set_time(position_ms - m_offset_ms) && m_canvas) {
        m_canvas->update();
    }
}

void SubtitleChooser::show(const QList<SubtitleCue>& cues, bool notice)
{
    QStringList lines;
    for (const SubtitleCue& cue : cues) {
        lines << subtitle_plain_text(cue.text);
    }
    // Filled for styled tracks too, so shown_text() works whoever draws the lines.
    m_shown = lines.join(QLatin1Char('\n'));
    // A styled track's lines are drawn by libass; the painter keeps the notice.
    if (!m_painter.set_cues(m_styled && !notice ? QList<SubtitleCue>() : cues)) {
        return;
    }
    if (m_canvas) {
        m_canvas->update();
    }
}

void SubtitleChooser::Layers::paint_over(QPainter& painter, const QRect& picture)
{
    if (chooser->m_styled && !chooser->m_notice_timer->isActive()) {
        chooser->m_styled->paint_over(painter, picture);
    }
    chooser->m_painter.paint(painter, picture);
}

// Steps past disabled picture tracks and wraps round: with four items and item 2 disabled, 1 leads
// to 3 and 3 to 0. "Aucun" is not disabled, so the search finds an item within one round.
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

// Each press stores the new offset and restarts the notice's timer, so the notice stays up through
// repeated presses. A negative number brings its own sign; only the plus is added.
void SubtitleChooser::move_offset(qint64 delta_ms)
{
    m_offset_ms = std::clamp(m_offset_ms + delta_ms, -SUBTITLE_OFFSET_LIMIT_MS, SUBTITLE_OFFSET_LIMIT_MS);
    remember();
    const QString notice = QStringLiteral("Sous-titres : %1%2 ms")
                               .arg(m_offset_ms > 0 ? QStringLiteral("+") : QString())
                               .arg(m_offset_ms);
    m_notice_timer->start();
    // The notice goes straight to show() and leaves m_cues alone, so the timer can bring the cues
    // back. It is escaped because the painter reads a cue's text as HTML.
    show({SubtitleCue{0, 0, notice.toHtmlEscaped(), false}}, true);
}

// Key and offset are stored together, so moving the offset also stores the current track, even one
// taken by default. A failed write is only logged; the choice still holds for this playback.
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
