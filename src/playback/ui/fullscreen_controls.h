// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>

class QMainWindow;
class QTimer;
class QWidget;

namespace orvela {

// A window's fullscreen mode in which its bars become an overlay: shown on entering, hidden
// with the mouse cursor after HIDE_CONTROLS_INTERVAL_MS without mouse or keyboard activity,
// shown again by the next move, click or key. While a list opened from one of the bars is
// up (the audio tracks), the bars stay. Outside fullscreen the bars are always shown.
class FullscreenControls : public QObject {
    Q_OBJECT

public:
    static constexpr int HIDE_CONTROLS_INTERVAL_MS = 2200;

    // The window and its picture track the mouse from now on, so that a move with no button
    // held counts as activity.
    FullscreenControls(QMainWindow* window, QWidget* picture, const QList<QWidget*>& bars);

    // Repeating: each timeout in fullscreen hides what may already be hidden.
    QTimer* hide_timer() const { return m_hide_timer; }

    void toggle();
    // Back to the normal window with the bars shown; the timer stops.
    void leave();
    // Shows the bars and restarts the count (fullscreen only).
    void show_controls();
    // In fullscreen hides the bars and the cursor; outside it makes sure they are shown.
    void hide_controls();
    // For closing: nothing hides any more.
    void stop();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_bars_visible(bool visible);
    // True while a list opened from one of the bars is up.
    bool bar_popup_open() const;

    QMainWindow* m_window = nullptr;
    QWidget* m_picture = nullptr;
    QList<QWidget*> m_bars;
    QTimer* m_hide_timer = nullptr;
};

} // namespace orvela
