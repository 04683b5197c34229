// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/fullscreen_controls.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

namespace orvela {

FullscreenControls::FullscreenControls(QMainWindow* window, QWidget* picture, const QList<QWidget*>& bars)
    : QObject(window), m_window(window), m_picture(picture), m_bars(bars)
{
    m_hide_timer = new QTimer(this);
    m_hide_timer->setInterval(HIDE_CONTROLS_INTERVAL_MS);
    connect(m_hide_timer, &QTimer::timeout, this, &FullscreenControls::hide_controls);

    // Moves over the picture must reach the filter even with no button held.
    m_window->setMouseTracking(true);
    m_picture->setMouseTracking(true);
    m_picture->installEventFilter(this);
    m_window->installEventFilter(this);
}

void FullscreenControls::toggle()
{
    if (m_window->isFullScreen()) {
        leave();
        return;
    }
    m_window->showFullScreen();
    // The picture may be drawn in a native child window that takes the moves itself: while
    // fullscreen the whole application is watched.
    qApp->installEventFilter(this);
    show_controls();
}

void FullscreenControls::leave()
{
    qApp->removeEventFilter(this);
    m_hide_timer->stop();
    set_bars_visible(true);
    m_window->setCursor(Qt::ArrowCursor);
    m_window->showNormal();
}

void FullscreenControls::show_controls()
{
    if (!m_window->isFullScreen()) {
        return;
    }
    set_bars_visible(true);
    m_window->setCursor(Qt::ArrowCursor);
    m_hide_timer->start();
}

void FullscreenControls::hide_controls()
{
    if (!m_window->isFullScreen()) {
        set_bars_visible(true);
        m_window->setCursor(Qt::ArrowCursor);
        return;
    }
    // A list hidden with its bar would float alone, and its choice would be lost: the bars
    // wait for it to close, then count again.
    if (bar_popup_open()) {
        return;
    }
    set_bars_visible(false);
    m_window->setCursor(Qt::BlankCursor);
}

void FullscreenControls::stop()
{
    qApp->removeEventFilter(this);
    m_hide_timer->stop();
}

void FullscreenControls::set_bars_visible(bool visible)
{
    for (QWidget* bar : std::as_const(m_bars)) {
        bar->setVisible(visible);
    }
}

bool FullscreenControls::bar_popup_open() const
{
    const QWidget* popup = QApplication::activePopupWidget();
    // A combo box's list is a window of its own whose parent chain leads back to the box.
    for (const QWidget* widget = popup; widget; widget = widget->parentWidget()) {
        for (const QWidget* bar : m_bars) {
            if (widget == bar) {
                return true;
            }
        }
    }
    return false;
}

bool FullscreenControls::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_window->isFullScreen()) {
        return QObject::eventFilter(watched, event);
    }
    if (watched == m_picture || watched == m_window) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            show_controls();
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::MouseMove) {
        // A move anywhere in this window counts, in a widget or in a native child window.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        const auto* window = qobject_cast<const QWindow*>(watched);
        const QWindow* handle = m_window->windowHandle();
        if ((widget && widget->window() == m_window) || (window && handle && handle->isAncestorOf(window))) {
            show_controls();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvela
