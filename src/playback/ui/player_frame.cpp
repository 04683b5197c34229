// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/player_frame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QVBoxLayout>

namespace orvela {

// Stacks a top bar, the picture and a control panel in one column, and hands back the two bars
// with their still empty layouts for the caller to fill. The keyboard step is separate because it
// acts on the widgets present when it runs. So the order is build, fill, then give the keys to the
// window.
PlayerFrame build_player_frame(QMainWindow* window, QWidget* video, int bar_margin,
                               const QString& controls_name)
{
    PlayerFrame frame;
    auto* central = new QWidget(window);
    auto* root = new QVBoxLayout(central);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    frame.top_bar = new QFrame(central);
    frame.top_bar->setObjectName(QStringLiteral("TopBar"));
    // Less the 8 px margins above and below, 42 px are left for the row's widgets.
    frame.top_bar->setFixedHeight(58);
    frame.top_row = new QHBoxLayout(frame.top_bar);
    frame.top_row->setContentsMargins(bar_margin, 8, bar_margin, 8);
    root->addWidget(frame.top_bar);

    video->setParent(central);
    video->setStyleSheet(QStringLiteral("background:#000000;"));
    // The only row with a stretch factor: extra height goes to the picture, while the panel keeps
    // the height its contents ask for.
    root->addWidget(video, 1);

    frame.controls = new QFrame(central);
    // Scoped by name: a bare rule would reach the buttons inside and hide their own looks.
    frame.controls->setObjectName(controls_name);
    frame.controls->setStyleSheet(
        QStringLiteral("QFrame#%1 { background:#181818; border-top:1px solid #2a2a2a; }").arg(controls_name));
    frame.controls_column = new QVBoxLayout(frame.controls);
    frame.controls_column->setContentsMargins(14, 10, 14, 12);
    frame.controls_column->setSpacing(8);
    root->addWidget(frame.controls);

    window->setCentralWidget(central);
    return frame;
}

void give_keys_to_window(QMainWindow* window, const PlayerFrame& frame)
{
    for (const QFrame* bar : {frame.top_bar, frame.controls}) {
        // The search goes down through nested widgets too, but a button added to a bar afterwards
        // keeps its own focus policy.
        for (QWidget* widget : bar->findChildren<QWidget*>()) {
            widget->setFocusPolicy(Qt::NoFocus);
        }
    }
    window->setFocusPolicy(Qt::StrongFocus);
}

} // namespace orvela
