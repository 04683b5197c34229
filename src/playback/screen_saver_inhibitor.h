// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>

namespace orvela {

// Keeps the screen awake while a video plays: asks the desktop's screen saver
// (org.freedesktop.ScreenSaver on the session bus) to hold off blanking and sleep as long as
// one player at least says it plays, and lets it go when the last one pauses, ends or closes.
// The calls do not wait: a release asked before the desktop's answer is sent once the answer
// comes. Without a session bus or a screen saver nothing happens.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT

public:
    explicit ScreenSaverInhibitor(const QDBusConnection& bus, QObject* parent = nullptr);
    ~ScreenSaverInhibitor() override;

    // The program's own, on the session bus.
    static ScreenSaverInhibitor& instance();

    // owner (a player) plays, or no longer does. Never throws.
    void set_playing(const void* owner, bool playing);
    // True while the screen saver is asked to hold off (or the request is on its way).
    bool inhibiting() const { return m_wanted; }

signals:
    // The screen saver's answer came (cookie 0 when it refused or is absent), or the release went.
    void changed();

private:
    void update();
    void inhibit();
    void release();

    QDBusConnection m_bus;
    QSet<const void*> m_playing;
    bool m_wanted = false;
    bool m_pending = false; // an Inhibit call has no answer yet
    uint m_cookie = 0;
};

} // namespace orvela
