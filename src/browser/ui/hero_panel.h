// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QImage>
#include <QMediaPlayer>
#include <QSize>

#include <optional>

class QAudioOutput;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QStackedLayout;
class QTimer;
class QVideoWidget;

namespace orvela {

class PlaybackSurface;

// The panel at the top of the content area: the selected video's title and details, its
// action buttons, and at the right a box that shows its poster or its muted preview.
class HeroPanel : public QFrame {
    Q_OBJECT

public:
    explicit HeroPanel(QWidget* parent = nullptr);

    // The selected video's title and its two lines of details.
    void show_texts(const QString& title, const QString& details);
    void show_details(const QString& details);
    // Whether the poster page is up (no preview running).
    bool showing_poster() const;

    // The full panel is 230 pixels tall with a 260 x 170 preview; the compact one, for a
    // window too low to show a row of cards under the full one, puts the details beside the
    // title and shrinks the preview so the panel takes 88 pixels.
    static constexpr int FULL_HEIGHT = 230;
    static constexpr int COMPACT_HEIGHT = 88;
    static constexpr QSize FULL_PREVIEW_SIZE{260, 170};
    static constexpr QSize COMPACT_PREVIEW_SIZE{120, 68};
    void set_compact(bool compact);
    bool compact() const { return m_compact; }
    // The details on one line, shown instead of the two-line label while compact.
    QLabel* details_line() const { return m_details_line; }

    // The panel's parts, for the tools and tests that look at it.
    QLabel* now_title() const { return m_now_title; }
    QLabel* now_details() const { return m_now_details; }
    QPushButton* play_button() const { return m_play_button; }         // "▶ Lire"
    QPushButton* external_button() const { return m_external_button; } // "↗ Externe"
    QPushButton* favorite_button() const { return m_favorite_button; } // "♥ Favori"
    QPushButton* watched_button() const { return m_watched_button; }   // "✓ Vu / non vu"
    QPushButton* protect_button() const { return m_protect_button; }   // "🔒 Protéger"
    QPushButton* shorts_button() const { return m_shorts_button; }     // "⚡ Shorts"
    QPushButton* surprise_button() const { return m_surprise_button; } // "🎲 Surprise"
    // "🎁 Bonus (2)": the selected film's other parts and its extras, one entry each in its
    // menu; hidden when it has none.
    QPushButton* bonus_button() const { return m_bonus_button; }
    QFrame* hero_preview_box() const { return m_hero_preview_box; }
    QStackedLayout* hero_stack() const { return m_hero_stack; } // page 0: poster, page 1: hero_video
    QLabel* poster() const { return m_poster; }
    QWidget* hero_video() const { return m_hero_video; }
    QMediaPlayer* hero_preview_player() const { return m_hero_preview_player; }
    QAudioOutput* hero_preview_audio() const { return m_hero_preview_audio; }

    // Shows the poster page with the image (cover-scaled to the box), or "NO POSTER" when
    // the path is empty or does not load; stops the preview unless told otherwise. The image
    // is decoded on a worker: the box is empty until it comes, unless it was decoded before.
    void set_poster(const QString& path, bool stop_preview = true);

    // Plays the file muted and looping on the video page. When seek_ms is given, the
    // preview jumps there 900 ms after the start, as soon as the media can seek; a pending
    // jump is dropped when another preview starts.
    void start_preview(const QString& video_path, std::optional<qint64> seek_ms);

    // Holds the preview still while nobody can see it (the window minimised, or covered by
    // a fullscreen player); a preview started meanwhile waits for the release.
    void set_paused(bool paused);
    bool paused() const { return m_paused; }
    // For the window closing: the preview is held still at once and its pipeline and file let
    // go over the next turns of the event loop; nothing starts it again.
    void release_preview();

    // One extra of the selected film, as its menu entry names it.
    struct Bonus {
        qint64 id = 0;
        QString label; // "Bande-annonce · Heat (1995)-trailer"
    };
    // The selected film's extras, in order; none hides the button.
    void show_bonus(const QList<Bonus>& bonus);

    // Tints the panel's left side by the favourite flag.
    void set_favorite_tint(bool favorite);

    // The jump still waiting for its 900 ms or for the media to become seekable, if any.
    std::optional<qint64> pending_seek_ms() const;

public slots:
    void on_hero_preview_status(QMediaPlayer::MediaStatus status);
    void on_hero_preview_error();

signals:
    // A mouse press on the preview box, its poster or its video surface.
    void preview_pressed();
    // The buttons, each asking for its operation on the selected video.
    void play_requested();
    void external_requested();
    void favorite_requested();
    void watched_requested();
    void protect_requested();
    void shorts_requested();
    void surprise_requested();
    // An entry of the Bonus menu: play that extra.
    void bonus_requested(qint64 id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drop_pending_seek();
    void preview_changed();
    void poster_arrived(const QString& key, const QImage& cover);
    void show_poster_cover(const QImage& cover, const QSize& box);

    QHBoxLayout* m_layout = nullptr;
    QVBoxLayout* m_text_column = nullptr;
    QLabel* m_kicker = nullptr;
    QLabel* m_details_line = nullptr;
    bool m_compact = false;
    QString m_poster_path;
    // The poster asked for and not decoded yet.
    QString m_waiting_poster_key;
    // The tint set last; none before the first.
    std::optional<bool> m_favorite_tint;
    QLabel* m_now_title = nullptr;
    QLabel* m_now_details = nullptr;
    QPushButton* m_play_button = nullptr;
    QPushButton* m_external_button = nullptr;
    QPushButton* m_favorite_button = nullptr;
    QPushButton* m_watched_button = nullptr;
    QPushButton* m_protect_button = nullptr;
    QPushButton* m_shorts_button = nullptr;
    QPushButton* m_surprise_button = nullptr;
    QPushButton* m_bonus_button = nullptr;
    QFrame* m_hero_preview_box = nullptr;
    QStackedLayout* m_hero_stack = nullptr;
    QLabel* m_poster = nullptr;
    QWidget* m_hero_video = nullptr;
    QMediaPlayer* m_hero_preview_player = nullptr;
    QAudioOutput* m_hero_preview_audio = nullptr;

    PlaybackSurface* m_surface = nullptr;
    QTimer* m_seek_timer = nullptr;
    // The jump until its 900 ms are up; then the surface's seeker holds it until it lands.
    std::optional<qint64> m_pending_seek;
    bool m_paused = false;
};

} // namespace orvela
