// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPushButton>

class QLabel;
class QMediaPlayer;
class QMenu;
class QTimer;

namespace orvela {

// The playback speed, 0.5× to 2× in steps (PLAYBACK_SPEEDS): a button showing the speed
// ("×1,25") with a menu of the steps, keys < and > (see step()), and the new speed shown over
// the picture for a moment. Each new video starts at 1×.
class SpeedChooser : public QPushButton {
    Q_OBJECT

public:
    // How long "Vitesse ×1,5" stays over the picture.
    static constexpr int NOTICE_MS = 1500;

    // The notice sits over picture (the player's video widget).
    SpeedChooser(QMediaPlayer* player, QWidget* picture, QWidget* parent);

    double speed() const { return m_speed; }
    void set_speed(double speed);
    // One step faster (+1) or slower (-1).
    void step(int direction);
    // Back to 1×, without a notice (a new video).
    void reset();
    // The notice over the picture, shown while it is visible.
    QLabel* notice() const { return m_notice; }

private:
    void apply(double speed, bool announce);

    QMediaPlayer* m_player = nullptr;
    QMenu* m_menu = nullptr;
    QLabel* m_notice = nullptr;
    QTimer* m_notice_timer = nullptr;
    double m_speed = 1.0;
};

} // namespace orvela
