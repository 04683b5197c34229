// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QFrame;
class QHBoxLayout;
class QMainWindow;
class QVBoxLayout;
class QWidget;

namespace orvela {

// The frame the two player windows share, top to bottom: a bar 58 px high (the style's
// "TopBar"), the picture on black taking the rest, and a dark panel for the controls.
struct PlayerFrame {
    QFrame* top_bar = nullptr;
    QHBoxLayout* top_row = nullptr;
    QFrame* controls = nullptr;
    QVBoxLayout* controls_column = nullptr;
};

// Builds the frame as the window's central widget and puts the video in it. bar_margin is
// the top bar's left and right margin; controls_name names the panel, which its style rule
// is scoped to.
PlayerFrame build_player_frame(QMainWindow* window, QWidget* video, int bar_margin,
                               const QString& controls_name);

// Keys belong to the window (Space, arrows...): a focused button or slider would swallow
// them, so nothing in the two bars takes the keyboard focus. Called once the bars are filled.
void give_keys_to_window(QMainWindow* window, const PlayerFrame& frame);

} // namespace orvela
