#pragma once

#include <QFrame>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QStackedLayout;
class QVideoWidget;

namespace orvela {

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

signals:
    // A mouse press on the preview box, its poster or its video surface.
    void preview_pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace orvela
