// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "library/extras_and_parts.h"
#include "playback/playback_rules.h"
#include "playback/player_host.h"

class QTimer;

namespace orvela {

// What a playback session drives: the window's media player and its seeker.
class SessionMedia {
public:
    virtual ~SessionMedia() = default;

    // Opens the file and plays it from its start.
    virtual void open(const QString& path) = 0;
    virtual void stop() = 0;
    // Where the player is, and the media's length (0 while unknown), in milliseconds.
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    // Puts the player there now, as a dragged slider does.
    virtual void set_position(qint64 ms) = 0;
    // A seek that waits for the media to become seekable; a newer one replaces it.
    virtual void seek(qint64 ms) = 0;
    virtual void cancel_seek() = 0;
    // The target of the seek still waiting, if any.
    virtual std::optional<qint64> pending_seek() const = 0;
};

// Steps run after a delay unless the media changed or the session closed meanwhile.
class MediaSteps {
public:
    explicit MediaSteps(QObject* context) : m_context(context) {}

    void schedule(int ms, std::function<void()> step);
    // Steps scheduled so far do nothing.
    void media_changed() { ++m_generation; }
    // Nothing scheduled runs any more, before or after this call.
    void release();
    // Scheduling again after a release (a window that plays again once closed).
    void reopen() { m_released = false; }
    bool released() const { return m_released; }

private:
    QObject* m_context = nullptr;
    quint64 m_generation = 0;
    bool m_released = false;
};

// One player window's walk through the library: the current video and its playlist, the
// start position (the resume point, or 0:00), progress saved every 3 s once that start is
// reached, the end of a video marked watched and the step to the next entry. It reads and
// writes the library through the host; without a host or a video id it reads and writes
// nothing. The window feeds it what its media player reports and shows what it says.
//
// A film cut in several files plays as one video: its parts follow one another in the same
// window, and its position (saved on the film's row, the one the lists show, as a point of the
// whole film), its length (the sum) and its watched mark are the whole film's. Opened by a
// later part's id, the film starts at the beginning of that part.
class PlaybackSession : public QObject {
    Q_OBJECT

public:
    // Progress is saved this often, whatever the playback state.
    static constexpr int PROGRESS_SAVE_INTERVAL_MS = 3000;

    // How long the session lets the media settle before each of its steps. The defaults are
    // what a real player needs; a media that needs no time (a test's) may be given less.
    struct Delays {
        // Seeks are scheduled a moment after opening or switching (and still wait for a
        // seekable media, see SessionMedia::seek).
        int opening_seek_to_zero_ms = 650;
        int switch_seek_ms = 700;
        int resume_seek_ms = 700;
        // End-of-media reports of the media being left can still arrive just after a switch.
        int changing_media_guard_ms = 900;
        int next_video_ms = 450;
        // From the end of a part to the opening of the next one.
        int next_part_ms = 0;
    };

    PlaybackSession(SessionMedia& media, PlayerHost* host, const QString& path, const QString& title,
                    std::optional<qint64> video_id, const QList<qint64>& playlist_ids, bool start_from_zero,
                    QObject* parent = nullptr);

    std::optional<qint64> video_id() const { return m_video_id; }
    // The file playing: for a film in parts, the part's.
    QString path() const { return m_path; }
    // Which part of the film plays (from 0), and how many it has: 1 for a video of one file.
    int part_index() const { return m_part; }
    int part_count() const { return m_parts.isEmpty() ? 1 : int(m_parts.size()); }
    // A point of the media playing (milliseconds) as a point of the whole film, and the whole
    // film's length given the media's own; both the media's own for a video of one file.
    qint64 film_position_ms(qint64 media_ms) const;
    qint64 film_duration_ms(qint64 media_duration_ms) const;
    // Where the second and later parts start in the whole film, as far as their lengths are
    // known; none for a video of one file.
    QList<qint64> later_part_starts_ms() const;
    QString title() const { return m_title; }
    QList<qint64> playlist_ids() const { return m_playlist_ids; }
    int playlist_index() const { return m_playlist_index; }
    bool start_from_zero() const { return m_start_from_zero; }
    // Takes effect for the steps scheduled from then on.
    void set_delays(const Delays& delays) { m_delays = delays; }
    // What sessions made from then on start with (the defaults unless set): for a test that
    // drives the sessions of real player windows.
    static void set_default_delays(const Delays& delays);
    const Delays& delays() const { return m_delays; }
    // True from a switch until the guard's 900 ms after it: an end of media then belongs to
    // the media left.
    bool changing_media() const { return m_changing_media; }
    // True from opening or a switch until the start position (resume point or 0:00) is
    // reached; progress saves wait for it.
    bool start_position_pending() const;
    bool closed() const { return m_steps.released(); }
    QTimer* progress_save_timer() const { return m_save_timer; }

    // Opens the first video and starts the saves.
    void start();
    void restore_saved_position();
    void save_progress();
    // Refused silently (the current video plays on) without a library, for a missing row or
    // file, or a protected video outside the unlocked protected section.
    void load_video_by_id(qint64 video_id, bool start_from_zero = false);
    void next_video();
    void previous_video();
    // The user's own stop, drag or seek: a start position still waiting is dropped.
    void stop();
    // To a point of the whole film (a seek bar's).
    void move_to(qint64 ms);
    // Seeks by delta_ms from where the player is (or is about to be), never below 0.
    void seek_relative(qint64 delta_ms);
    // The media ended; the next entry follows when continue_playlist and there is one.
    void media_ended(bool continue_playlist);
    // The media's length became known: a resume point chosen without it that turns out to be
    // at the very end is dropped before it lands.
    void duration_changed(qint64 duration_ms);
    // The seeker's reports.
    void seek_landed();
    void seek_abandoned();
    // Saves, stops the saves; nothing scheduled runs any more.
    void close();

signals:
    // Another video is about to play: video_id(), path() and title() are the new ones.
    void switched();
    // The next (or another) part of the same film is about to play: path() is its file.
    void part_changed();

private:
    void schedule_start_seek(int delay_ms, qint64 ms);
    void forget_start_seek();
    // Reads the parts of the film the video belongs to; returns the index of the video's own
    // file among them (0 for a video of one file), and makes video_id the film's.
    int adopt_film(qint64 video_id);
    // The part the saved position of the film lies in (0 when there is none to resume).
    int part_to_resume() const;
    // Opens another part of the film at ms within it.
    void switch_part(int part, qint64 ms);
    // To a point of the whole film, at once (set_position) or as a seek.
    void go_to_film_point(qint64 film_ms, bool as_seek);
    bool parted() const { return m_parts.size() > 1; }
    qint64 film_position() const;
    qint64 film_duration() const;

    SessionMedia& m_media;
    PlayerHostLink m_host_link;
    MediaSteps m_steps;
    Delays m_delays;
    QTimer* m_save_timer = nullptr;

    std::optional<qint64> m_video_id;
    QString m_path;
    QList<FilmPart> m_parts;
    int m_part = 0;
    FilmTimeline m_timeline;
    QString m_title;
    const QList<qint64> m_playlist_ids;
    int m_playlist_index = 0;
    const bool m_start_from_zero = false;
    bool m_changing_media = false;
    // Opened by a later part's id: that part plays from its start.
    bool m_starts_at_part = false;
    // The seek into a part just opened, still waiting.
    bool m_part_seek = false;
    bool m_start_seek_pending = false;
    std::optional<qint64> m_scheduled_start_ms;
};

} // namespace orvela
