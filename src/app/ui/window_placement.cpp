// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace orvela {

namespace {

// Room kept for the window manager's frame until the window is mapped and its real frame is
// known: a title bar and thin borders.
const QMargins kExpectedFrame(4, 32, 4, 4);

const QScreen* screen_of(const QWidget* anchor)
{
    const QScreen* screen = anchor ? anchor->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

void fit(QWidget* window, QSize wanted, const QRect& area, const QMargins& frame)
{
    const QSize room(qMax(1, area.width() - frame.left() - frame.right()),
                     qMax(1, area.height() - frame.top() - frame.bottom()));
    const QSize size = wanted.boundedTo(room);
    window->setMinimumSize(window->minimumSize().boundedTo(size));
    window->resize(size);
    // A window's position is its frame's: centred, never above or left of the area.
    QRect placed(QPoint(0, 0), size.grownBy(frame));
    placed.moveCenter(area.center());
    placed.moveTopLeft(QPoint(qMax(area.left(), placed.left()), qMax(area.top(), placed.top())));
    window->move(placed.topLeft());
}

// Once the window is shown and its real frame known, fits it again with that frame.
class RefitOnShow : public QObject {
public:
    RefitOnShow(QWidget* window, QSize wanted, const QScreen* screen)
        : QObject(window), m_window(window), m_wanted(wanted), m_screen(screen)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            m_window->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { refit(); });
        }
        return false;
    }

private:
    void refit()
    {
        if (m_window && m_screen &&
            !(m_window->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized))) {
            const QRect outer = m_window->frameGeometry();
            const QRect inner = m_window->geometry();
            const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                                 outer.right() - inner.right(), outer.bottom() - inner.bottom());
            // No margins yet means the window manager has not framed it: the estimate stays.
            if (!frame.isNull() && frame != kExpectedFrame) {
                fit(m_window, m_wanted, m_screen->availableGeometry(), frame);
            }
        }
        deleteLater();
    }

    QPointer<QWidget> m_window;
    QSize m_wanted;
    QPointer<const QScreen> m_screen;
};

} // namespace

void place_on_screen(QWidget* window, QSize wanted, const QWidget* anchor)
{
    const QScreen* screen = screen_of(anchor);
    if (!screen) {
        window->resize(wanted);
        return;
    }
    fit(window, wanted, screen->availableGeometry(), kExpectedFrame);
    new RefitOnShow(window, wanted, screen);
}

} // namespace orvela
