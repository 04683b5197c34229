// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPoint>

#include <algorithm>

#include "media/season_marks.h"

class QPushButton;
class QTimer;
class QWidget;

namespace orvela {

// The button over the picture, bottom right, that offers to skip what a season's episodes
// share: "Passer l'intro" while the opening titles play (key I), which jumps to their end and
// goes away by itself when they end; "Épisode suivant" once the end credits start, counting
// down the seconds before the next episode plays. Escape, or a move of the mouse away from
// it, keeps watching: the offer goes until the viewer goes back before the part. With the
// series' automatic skip, both happen without asking.
class SkipOffer : public QObject {
    Q_OBJECT

public:
    enum class Showing { Nothing, Intro, Next };
    static constexpr int NEXT_COUNTDOWN_SECONDS = 8;
    // The titles' button leaves this long before their end: a jump there would land on it.
    static constexpr qint64 INTRO_END_MARGIN_MS = 1000;
    // A mouse this far from where it was when the offer came counts as moving away.
    static constexpr int MOVE_AWAY_PIXELS = 80;

    explicit SkipOffer(QWidget* picture);

    // The marks of the video now playing; has_next: a next episode would follow;
    // count_down: it follows by itself at the countdown's end ("Suivant auto").
    void set_marks(const EpisodeMarks& marks, bool has_next, bool count_down);
    void set_skip_automatically(bool skip) { m_automatic = skip; }
    void set_count_down(bool count_down) { m_count_down = count_down; }
    void set_countdown_seconds(int seconds) { m_countdown_seconds = std::max(1, seconds); }
    bool skip_automatically() const { return m_automatic; }

    // Where the player is now.
    void position_changed(qint64 ms);
    // Key I: jumps past the titles when their button is up; true when it did.
    bool skip_intro();
    // Escape: the offer goes and the video plays on; true when one was up.
    bool dismiss();

    Showing showing() const { return m_showing; }
    QPushButton* button() const { return m_button; }
    // The seconds left before the next episode, while it counts down.
    int seconds_left() const { return m_seconds_left; }
    bool counting_down() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void seek_requested(qint64 ms);
    void next_requested();

private:
    void show_as(Showing showing);
    void place();
    void clicked();
    void tick();
    void update_text();

    QWidget* m_picture = nullptr;
    QPushButton* m_button = nullptr;
    QTimer* m_countdown = nullptr;
    EpisodeMarks m_marks;
    bool m_has_next = false;
    bool m_count_down = true;
    bool m_automatic = false;
    Showing m_showing = Showing::Nothing;
    // Dismissed, or done once (an automatic skip): not offered again until the viewer goes
    // back before the part.
    bool m_intro_done = false;
    bool m_next_done = false;
    int m_seconds_left = 0;
    int m_countdown_seconds = NEXT_COUNTDOWN_SECONDS;
    QPoint m_pointer_when_shown;
    bool m_pointer_known = false;
    int m_distance_when_shown = 0;
};

} // namespace orvela
