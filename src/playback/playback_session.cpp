// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/playback_session.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

#include "app/logging.h"
#include "library/database.h"
#include "library/video_row.h"
#include "library/video_rules.h"
#include "playback/playback_rules.h"
#include "playback/playback_store.h"

namespace orvela {

namespace {

// Runs one playback window's video: it opens the file, brings the player to its start point, saves
// progress on a timer and moves on through film parts and the playlist. The player counts time
// within the open file, while saved positions and the user's moves count over the whole film;
// m_timeline and m_part convert between the two. Delayed work goes through MediaSteps, which drops
// steps that no longer apply. m_start_seek_pending, m_scheduled_start_ms and m_part_seek describe
// a start not yet reached, and no progress is saved until it is. The owner must pass on the
// player's end, duration and seek reports, and call close().
PlaybackSession::Delays& default_delays()
{
    static PlaybackSession::Delays delays;
    return delays;
}

} // namespace

// Each session copies these delays when it is constructed, so a change reaches only sessions
// created afterwards.
void PlaybackSession::set_default_delays(const Delays& delays)
{
    default_delays() = delays;
}

void MediaSteps::schedule(int ms, std::function<void()> step)
{
    // The step keeps the generation it was scheduled under and does nothing if that has changed by
    // the time the timer fires. The context object makes Qt drop the call if that object is
    // destroyed first.
    QTimer::singleShot(ms, m_context, [this, generation = m_generation, step = std::move(step)] {
        if (generation == m_generation && !m_released) {
            step();
        }
    });
}

// There is no way back here: once released, waiting steps and steps scheduled later are all
// ignored when their timers fire.
void MediaSteps::release()
{
    ++m_generation;
    m_released = true;
}

PlaybackSession::PlaybackSession(SessionMedia& media, PlayerHost* host, const QString& path,
                                 const QString& title, std::optional<qint64> video_id,
                                 const QList<qint64>& playlist_ids, bool start_from_zero, QObject* parent)
    : QObject(parent), m_media(media), m_host_link(host), m_steps(this), m_video_id(video_id), m_path(path),
      m_title(title.isEmpty() ? QFileInfo(path).fileName() : title), m_playlist_ids(playlist_ids),
      m_playlist_index(initial_playlist_index(playlist_ids, video_id)), m_start_from_zero(start_from_zero)
{
    m_delays = default_delays();
    m_save_timer = new QTimer(this);
    m_save_timer->setInterval(PROGRESS_SAVE_INTERVAL_MS);
    connect(m_save_timer, &QTimer::timeout, this, &PlaybackSession::save_progress);
    if (m_video_id) {
        // adopt_film may replace m_video_id with the film's own id. The playlist index was
        // computed above from the id asked for, which is the one the playlist can contain.
        const int asked = adopt_film(*m_video_id);
        if (parted()) {
            m_starts_at_part = asked > 0;
            // A part asked for by itself, other than the first, plays from its own start.
            // Otherwise the saved point picks the part, so that the right file is opened straight
            // away.
            m_part = m_starts_at_part ? asked : (m_start_from_zero ? 0 : part_to_resume());
            m_path = m_parts.at(m_part).path;
        }
    }
}

// Returns the index of the part asked for. A result of 0 also means "not a film in parts", so
// callers check parted() as well. The old parts are cleared first, so every early return leaves a
// session that plays a single file.
int PlaybackSession::adopt_film(qint64 video_id)
{
    m_parts.clear();
    m_part = 0;
    m_timeline = FilmTimeline();
    Database* db = m_host_link.library();
    if (!db) {
        return 0;
    }
    QList<FilmPart> parts;
    try {
        parts = fetch_film_parts(*db, video_id);
    } catch (const std::exception& e) {
        // The file plays by itself.
        qCWarning(lc_playback) << "parts of video" << video_id << "unreadable:" << e.what();
        return 0;
    }
    if (parts.size() < 2) {
        // This id must be read before the removal below, which can drop the first part from the
        // list.
        return 0;
    }
    // The film is saved on its first part's row, the one the lists show, even when that
    // file is gone; a gone part is passed over.
    const qint64 film = parts.first().id;
    // The part asked for stays even if its file is gone, so that its index can still be found.
    parts.removeIf(
        [video_id](const FilmPart& part) { return part.id != video_id && !QFileInfo(part.path).isFile(); });
    int asked = -1;
    QList<qint64> lengths;
    for (int i = 0; i < parts.size(); ++i) {
        if (parts.at(i).id == video_id) {
            asked = i;
        }
        lengths << qint64(std::llround(std::max(0.0, parts.at(i).duration_seconds) * 1000.0));
    }
    // Counted again because the removal may have left a single part, which then plays as an
    // ordinary file under its own id.
    if (parts.size() < 2 || asked < 0) {
        return 0;
    }
    m_parts = parts;
    m_timeline = FilmTimeline(lengths);
    m_video_id = film;
    return asked;
}

// With parts of 3600 s and 3000 s and a saved position of 4000 s, the point 4000000 ms is under 90
// % of the 6600000 ms total, and locate gives part 1, 400 s in. Reading failures and points not
// worth resuming give part 0.
int PlaybackSession::part_to_resume() const
{
    Database* db = m_host_link.library();
    if (!db || !m_video_id || !parted()) {
        return 0;
    }
    try {
        const std::optional<qint64> target =
            resume_target_ms(fetch_saved_position(*db, *m_video_id), m_timeline.total_ms());
        return target ? m_timeline.locate(*target).part : 0;
    } catch (const std::exception& e) {
        qCWarning(lc_playback) << "resume point of video" << *m_video_id << "unreadable:" << e.what();
        return 0;
    }
}

qint64 PlaybackSession::film_position_ms(qint64 media_ms) const
{
    return parted() ? m_timeline.start_ms(m_part) + media_ms : media_ms;
}

qint64 PlaybackSession::film_duration_ms(qint64 media_duration_ms) const
{
    if (!parted()) {
        return media_duration_ms;
    }
    // Works on a copy: the player's length stands in for the stored one in this answer only, and
    // m_timeline is left as it was.
    FilmTimeline timeline = m_timeline;
    if (media_duration_ms > 0) {
        timeline.set_length_ms(m_part, media_duration_ms);
    }
    return timeline.total_ms();
}

QList<qint64> PlaybackSession::later_part_starts_ms() const
{
    QList<qint64> starts;
    for (int part = 1; part < m_timeline.part_count() && parted(); ++part) {
        starts << m_timeline.start_ms(part);
    }
    return starts;
}

qint64 PlaybackSession::film_position() const
{
    return film_position_ms(m_media.position());
}

qint64 PlaybackSession::film_duration() const
{
    return film_duration_ms(m_media.duration());
}

// The pending state of the old file is cleared before the new one opens, then raised again for the
// new seek. Listeners of part_changed already see the new part and path, but the player has not
// opened the file yet.
void PlaybackSession::switch_part(int part, qint64 ms)
{
    m_steps.media_changed();
    m_changing_media = true;
    m_media.cancel_seek();
    forget_start_seek();
    m_part = part;
    m_path = m_parts.at(part).path;
    emit part_changed();
    // Saves wait until the point is reached: until then the player still tells the part left.
    // The point was chosen for the whole film: the part's own end does not drop it.
    m_start_seek_pending = true;
    m_part_seek = true;
    m_media.open(m_path);
    m_media.seek(ms);
    // Until this guard is lowered, media_ended ignores end reports, which could come from the file
    // being left.
    m_steps.schedule(m_delays.changing_media_guard_ms, [this] { m_changing_media = false; });
}

// as_seek chooses between seek and set_position only within the open part; crossing into another
// part always goes through switch_part and its seek.
void PlaybackSession::go_to_film_point(qint64 film_ms, bool as_seek)
{
    if (!parted()) {
        as_seek ? m_media.seek(film_ms) : m_media.set_position(film_ms);
        return;
    }
    const FilmTimeline::Point point = m_timeline.locate(film_ms);
    if (point.part != m_part) {
        switch_part(point.part, point.ms);
    } else {
        as_seek ? m_media.seek(point.ms) : m_media.set_position(point.ms);
    }
}

bool PlaybackSession::start_position_pending() const
{
    // Covers both stages of a start: one still waiting for its delay, and a seek the player has
    // been given but has not applied yet.
    return m_start_seek_pending || m_media.pending_seek().has_value();
}

void PlaybackSession::start()
{
    // Raised before the file opens and the save timer starts, so that no save can record the
    // opening position over the stored one.
    m_start_seek_pending = true;
    m_media.open(m_path);
    m_save_timer->start();
    if (m_start_from_zero || m_starts_at_part) {
        schedule_start_seek(m_delays.opening_seek_to_zero_ms, 0);
    } else {
        restore_saved_position();
    }
}

void PlaybackSession::schedule_start_seek(int delay_ms, qint64 ms)
{
    m_start_seek_pending = true;
    // Kept in a member during the delay so that seek_relative can count from it and
    // duration_changed can drop it. It is relative to the open file, not to the film.
    m_scheduled_start_ms = ms;
    m_steps.schedule(delay_ms, [this] {
        // A seek or a Stop of the user's own meanwhile has decided where to be instead.
        if (!m_start_seek_pending || !m_scheduled_start_ms) {
            return;
        }
        const qint64 target = *m_scheduled_start_ms;
        m_scheduled_start_ms.reset();
        // A target of 0 skips this test and is always sought. For example, 95 s in a single file
        // that turns out to last 100 s is past the 90 s limit and is dropped.
        if (target > 0 && !resumes_before_the_end(film_position_ms(target), film_duration())) {
            // The media's own length, now known, puts the point at the very end: the video
            // plays on from its start, and the next save replaces the point.
            m_start_seek_pending = false;
            return;
        }
        // m_start_seek_pending stays up until the seek is reported applied.
        m_media.seek(target);
    });
}

// Clears the session's own flags only; a seek already handed to the player needs cancel_seek() as
// well.
void PlaybackSession::forget_start_seek()
{
    m_start_seek_pending = false;
    m_part_seek = false;
    m_scheduled_start_ms.reset();
}

void PlaybackSession::restore_saved_position()
{
    Database* db = m_host_link.library();
    if (!db || !m_video_id) {
        forget_start_seek();
        return;
    }
    std::optional<qint64> target;
    try {
        const qint64 known = film_duration();
        // The player's length is preferred, but right after opening it may still be unknown, and
        // then the stored one decides.
        const qint64 duration =
            known > 0 ? known : stored_duration_ms(fetch_saved_duration(*db, *m_video_id));
        target = resume_target_ms(fetch_saved_position(*db, *m_video_id), duration);
    } catch (const std::exception& e) {
        // Unreadable: the video plays from its start.
        qCWarning(lc_playback) << "resume point of video" << *m_video_id << "unreadable:" << e.what();
        target.reset();
    }
    if (!target) {
        // Clearing the pending state matters even with nothing to resume: while it stays up,
        // save_progress writes nothing.
        forget_start_seek();
        return;
    }
    const FilmTimeline::Point point = m_timeline.locate(*target);
    if (parted() && point.part != m_part) {
        switch_part(point.part, point.ms);
        return;
    }
    schedule_start_seek(m_delays.resume_seek_ms, parted() ? point.ms : *target);
}

void PlaybackSession::save_progress()
{
    Database* db = m_host_link.library();
    if (!db || !m_video_id) {
        return;
    }
    // Before the resume point is reached the player sits at 0:00: saving that would wipe
    // the very position about to be resumed.
    if (start_position_pending()) {
        return;
    }
    // Both figures count over the whole film, matching the row in m_video_id, which for a film in
    // parts is the first part's.
    const std::optional<ProgressSample> sample = progress_sample(film_position(), film_duration());
    if (!sample) {
        return;
    }
    try {
        store_progress(*db, *m_video_id, *sample);
    } catch (const std::exception& e) {
        // A failed save never stops playback; the next one comes in 3 s.
        qCWarning(lc_playback) << "progress of video" << *m_video_id << "not saved:" << e.what();
    }
}

// Everything that can refuse the switch comes first, so a video that is unreadable, not allowed or
// without its file leaves the current one playing untouched.
void PlaybackSession::load_video_by_id(qint64 video_id, bool start_from_zero)
{
    Database* db = m_host_link.library();
    if (!db) {
        return;
    }
    VideoRow row;
    try {
        row = fetch_player_row(*db, video_id);
    } catch (const std::exception& e) {
        // The current video plays on.
        qCWarning(lc_playback) << "video" << video_id << "unreadable, not switched to:" << e.what();
        return;
    }
    if (row.is_null() || !may_show_video(row, m_host_link.host()->browse_state())) {
        return;
    }
    const QString path = row.path();
    if (!QFileInfo(path).isFile()) {
        return;
    }

    // Must run before m_video_id and the timeline change, or the old video's position would be
    // stored under the new one.
    save_progress();

    m_steps.media_changed();
    m_changing_media = true;
    m_media.cancel_seek();
    m_video_id = video_id;
    m_path = path;
    m_title = row.title().isEmpty() ? QFileInfo(path).fileName() : row.title();
    const int asked = adopt_film(video_id);
    m_starts_at_part = parted() && asked > 0;
    if (parted()) {
        m_part = m_starts_at_part ? asked : (start_from_zero ? 0 : part_to_resume());
        m_path = m_parts.at(m_part).path;
    }
    const auto found = m_playlist_ids.indexOf(video_id);
    if (found >= 0) {
        m_playlist_index = int(found);
    }
    // Emitted once title, path, part and playlist index all describe the new video, but before the
    // player opens it.
    emit switched();

    // Removes what the previous video left, m_part_seek included, which would otherwise make
    // duration_changed skip its check for the new one.
    forget_start_seek();
    m_start_seek_pending = true;
    m_media.open(m_path);

    m_host_link.record_play(*m_video_id);

    if (start_from_zero || m_starts_at_part) {
        schedule_start_seek(m_delays.switch_seek_ms, 0);
    } else {
        m_steps.schedule(m_delays.switch_seek_ms, [this] {
            // A stop or a seek by the user during the delay clears the flag, and the saved
            // position is then not restored over that choice.
            if (m_start_seek_pending) {
                restore_saved_position();
            }
        });
    }
    m_steps.schedule(m_delays.changing_media_guard_ms, [this] { m_changing_media = false; });
}

void PlaybackSession::next_video()
{
    if (m_playlist_ids.isEmpty()) {
        return;
    }
    // The index moves even if the load is then refused, so the next call goes on to the entry
    // after it. Entries reached this way start from zero instead of their saved point.
    m_playlist_index = step_playlist_index(m_playlist_index, +1, int(m_playlist_ids.size()));
    load_video_by_id(m_playlist_ids.at(m_playlist_index), true);
}

void PlaybackSession::previous_video()
{
    if (m_playlist_ids.isEmpty()) {
        return;
    }
    m_playlist_index = step_playlist_index(m_playlist_index, -1, int(m_playlist_ids.size()));
    load_video_by_id(m_playlist_ids.at(m_playlist_index), true);
}

void PlaybackSession::stop()
{
    // A resume still waiting would jump away from the start the user just asked for.
    m_media.cancel_seek();
    forget_start_seek();
    m_media.stop();
}

// Takes a point in the whole film, which may lie in another part, and drops any start or seek
// still waiting so that it cannot override the move.
void PlaybackSession::move_to(qint64 ms)
{
    m_media.cancel_seek();
    forget_start_seek();
    go_to_film_point(ms, false);
}

void PlaybackSession::seek_relative(qint64 delta_ms)
{
    // Right after opening, "where the player is" is the start point it is about to reach;
    // the user's seek then replaces that start.
    qint64 base = m_media.position();
    if (const std::optional<qint64> pending = m_media.pending_seek()) {
        base = *pending;
    } else if (m_start_seek_pending && m_scheduled_start_ms) {
        base = *m_scheduled_start_ms;
    }
    forget_start_seek();
    go_to_film_point(std::max<qint64>(0, film_position_ms(base) + delta_ms), true);
}

void PlaybackSession::media_ended(bool continue_playlist)
{
    if (m_changing_media || m_steps.released()) {
        return;
    }
    if (parted() && m_part + 1 < m_parts.size()) {
        // The film goes on in its next file; it ends with its last.
        if (m_media.duration() > 0) {
            m_timeline.set_length_ms(m_part, m_media.duration());
        }
        // Raised already during the delay, so a second end report for the same file does not
        // schedule the switch twice. switch_part schedules the step that lowers it.
        m_changing_media = true;
        const int next = m_part + 1;
        m_steps.schedule(m_delays.next_part_ms, [this, next] { switch_part(next, 0); });
        return;
    }
    if (Database* db = m_host_link.library(); db && m_video_id) {
        try {
            store_finished(*db, *m_video_id, double(std::max<qint64>(0, film_duration())) / 1000.0);
        } catch (const std::exception& e) {
            // Marking it watched is a nicety; the next video still follows.
            qCWarning(lc_playback) << "end of video" << *m_video_id << "not saved:" << e.what();
        }
    }
    // A playlist of one entry would wrap round to the same video, so playback ends there instead.
    if (continue_playlist && m_playlist_ids.size() > 1) {
        m_steps.schedule(m_delays.next_video_ms, [this] { next_video(); });
    }
}

void PlaybackSession::duration_changed(qint64 duration_ms)
{
    // While the start is pending, a waiting seek is the start's own (a user's seek drops it).
    if (parted() && duration_ms > 0) {
        m_timeline.set_length_ms(m_part, duration_ms);
    }
    // The resume test belongs to starts only. A seek made by switch_part is exempt, since its
    // point may rightly lie near the end of its file.
    if (!m_start_seek_pending || m_part_seek) {
        return;
    }
    // The start may be at either stage: still scheduled here, or already handed to the player as
    // its pending seek.
    const std::optional<qint64> target = m_scheduled_start_ms ? m_scheduled_start_ms : m_media.pending_seek();
    if (target && *target > 0 &&
        !resumes_before_the_end(film_position_ms(*target), film_duration_ms(duration_ms))) {
        m_media.cancel_seek();
        forget_start_seek();
    }
}

// From here on save_progress may write again, provided the player reports no other seek pending.
void PlaybackSession::seek_landed()
{
    m_start_seek_pending = false;
    m_part_seek = false;
}

// A start that could not be reached must not block saving for the rest of the video, so its state
// is dropped as if it had landed.
void PlaybackSession::seek_abandoned()
{
    forget_start_seek();
}

void PlaybackSession::close()
{
    // The save comes before forget_start_seek(): closing during a pending start must still skip
    // it, or the opening position could replace the stored one.
    save_progress();
    m_save_timer->stop();
    forget_start_seek();
    m_steps.release();
}

} // namespace orvela
