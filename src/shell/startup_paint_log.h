// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace orvela {

// Writes to the shell's debug log ("orvela.shell") the moments start-up is seen on screen:
// "start-up: window painted" at the window's first paint, "start-up: home view painted" at
// the first paint inside the home view once its rows are in it. Made only while that log is
// on; it watches the application's paints until both are written, then removes itself.
class StartupPaintLog : public QObject {
public:
    StartupPaintLog(QWidget* window, QWidget* home_view);

    // The home view now shows its rows: its next paint is the one noted.
    void home_view_shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_home_view;
    bool m_window_painted = false;
    bool m_home_shown = false;
    bool m_home_painted = false;
};

} // namespace orvela
