// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>

namespace orvela {

// Keeps the screen awake while a video plays: asks the desktop to hold off blanking and sleep
// as long as one player at least says it plays, and lets it go when the last one pauses, ends
// or closes. The desktop portal (org.freedesktop.portal.Inhibit, what a sandboxed program and
// the newer desktops offer) is asked first; where it is missing or refuses, the screen saver
// (org.freedesktop.ScreenSaver). The calls do not wait: a release asked before the desktop's
// answer is sent once the answer comes. Without a session bus, or with neither service, nothing
// happens.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT

public:
    explicit ScreenSaverInhibitor(const QDBusConnection& bus, QObject* parent = nullptr);
    ~ScreenSaverInhibitor() override;

    // The program's own, on the session bus.
    static ScreenSaverInhibitor& instance();

    // owner (a player) plays, or no longer does. Never throws.
    void set_playing(const void* owner, bool playing);
    // True while the desktop is asked to hold off (or the request is on its way).
    bool inhibiting() const { return m_wanted; }

signals:
    // The desktop's answer came (a refusal or no desktop included), or the release went.
    void changed();

private:
    void update();
    void inhibit();
    void inhibit_through_screen_saver();
    void answered();
    void release();

    QDBusConnection m_bus;
    QSet<const void*> m_playing;
    bool m_wanted = false;
    bool m_pending = false;       // an Inhibit call has no answer yet
    bool m_portal_absent = false; // the portal refused once: the screen saver from then on
    uint m_cookie = 0;            // the screen saver's
    QString m_request;            // the portal's request object, closed to let go
    uint m_requests = 0;          // names the portal's request objects
};

} // namespace orvela
