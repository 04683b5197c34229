#pragma once

#include <QFrame>
#include <QMediaPlayer>

#include <optional>

class QAudioOutput;
class QLabel;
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

    QLabel* now_title = nullptr;
    QLabel* now_details = nullptr;

    QPushButton* play_button = nullptr;     // "▶ Lire"
    QPushButton* external_button = nullptr; // "↗ Externe"
    QPushButton* favorite_button = nullptr; // "♥ Favori"
    QPushButton* watched_button = nullptr;  // "✓ Vu / non vu"
    QPushButton* protect_button = nullptr;  // "🔒 Protéger"
    QPushButton* shorts_button = nullptr;   // "⚡ Shorts"
    QPushButton* surprise_button = nullptr; // "🎲 Surprise"

    QFrame* hero_preview_box = nullptr;
    QStackedLayout* hero_stack = nullptr; // page 0: poster, page 1: hero_video
    QLabel* poster = nullptr;
    QVideoWidget* hero_video = nullptr;
    QMediaPlayer* hero_preview_player = nullptr;
    QAudioOutput* hero_preview_audio = nullptr;

    // Shows the poster page with the image (cover-scaled to the box), or "NO POSTER" when
    // the path is empty or does not load; stops the preview unless told otherwise.
    void set_poster(const QString& path, bool stop_preview = true);

    // Plays the file muted and looping on the video page. When seek_ms is given, the
    // preview jumps there 900 ms after the start, as soon as the media can seek; a pending
    // jump is dropped when another preview starts.
    void start_preview(const QString& video_path, std::optional<qint64> seek_ms);

    // Holds the preview still while nobody can see it (the window minimised, or covered by
    // a fullscreen player); a preview started meanwhile waits for the release.
    void set_paused(bool paused);
    bool paused() const { return m_paused; }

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drop_pending_seek();

    PlaybackSurface* m_surface = nullptr;
    QTimer* m_seek_timer = nullptr;
    // The jump until its 900 ms are up; then the surface's seeker holds it until it lands.
    std::optional<qint64> m_pending_seek;
    bool m_paused = false;
};

} // namespace orvela
