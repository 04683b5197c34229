// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/startup_paint_log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "app/logging.h"

namespace orvela {

// Installed on the application object, the filter sees paint events for every widget before they
// are delivered, and one-way flags let each message be logged once. Paints of the home view count
// only after home_view_shown() has been called. Events always go on to their widget, since the
// filter returns false throughout.
StartupPaintLog::StartupPaintLog(QWidget* window, QWidget* home_view)
    : QObject(window), m_window(window), m_home_view(home_view)
{
    QCoreApplication::instance()->installEventFilter(this);
}

void StartupPaintLog::home_view_shown()
{
    m_home_shown = true;
}

bool StartupPaintLog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (!m_window_painted && m_window && (widget == m_window || m_window->isAncestorOf(widget))) {
        m_window_painted = true;
        qCDebug(lc_shell) << "start-up: window painted";
    }
    // This test is independent of the one above, so a single paint inside a home view that lies in
    // the window can set both flags.
    if (m_home_shown && !m_home_painted && m_home_view &&
        (widget == m_home_view || m_home_view->isAncestorOf(widget))) {
        m_home_painted = true;
        qCDebug(lc_shell) << "start-up: home view painted";
    }
    if (m_window_painted && m_home_painted) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    return false;
}

} // namespace orvela
