// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QVariantMap>

namespace orvela::test {

// A session bus of the test's own: dbus-daemon --session, ended with the object.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the daemon could not be started (why_not() says why).
    QString address() const { return m_address; }
    QString why_not() const { return m_why_not; }
    // A new connection to it, under a name of the caller's.
    QDBusConnection connect_as(const QString& name) const;

private:
    QProcess m_daemon;
    QString m_address;
    QString m_why_not;
};

// The desktop's screen saver as a desktop serves it on the bus: it hands out a cookie per
// Inhibit and counts those not given back.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // Registers itself on the bus as org.freedesktop.ScreenSaver; ok() tells.
    explicit FakeScreenSaver(const QDBusConnection& bus);
    ~FakeScreenSaver() override;
    bool ok() const { return m_ok; }

    int inhibits = 0;
    int releases = 0;
    QSet<uint> active;
    QString last_application;

public slots:
    uint Inhibit(const QString& application, const QString& reason);
    void UnInhibit(uint cookie);

private:
    QDBusConnection m_bus;
    bool m_ok = false;
    uint m_next = 41;
};

class FakePortalRequest;

// The desktop portal's Inhibit as xdg-desktop-portal serves it on the bus
// (org.freedesktop.portal.Desktop at /org/freedesktop/portal/desktop): Inhibit(s window,
// u flags, a{sv} options) answers with the path of an org.freedesktop.portal.Request object
// named after the caller and its handle_token, and the inhibition lasts until that object's
// Close(). Built with_inhibit false, it is a portal without that interface, as on a desktop
// whose portal has no such back end: the call is refused.
class FakeInhibitPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    explicit FakeInhibitPortal(const QDBusConnection& bus, bool with_inhibit = true);
    ~FakeInhibitPortal() override;
    bool ok() const { return m_ok; }

    int inhibits = 0;
    int closes = 0;
    // The request objects not closed yet.
    QSet<QString> active;
    QString last_window;
    uint last_flags = 0;
    QVariantMap last_options;
    QString last_handle;

public slots:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options);

private:
    friend class FakePortalRequest;
    void closed(const QString& path);

    QDBusConnection m_bus;
    bool m_ok = false;
    uint m_next = 1;
};

// One inhibition's request object.
class FakePortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    FakePortalRequest(FakeInhibitPortal* portal, const QString& path)
        : QObject(portal), m_portal(portal), m_path(path)
    {
    }

public slots:
    void Close();

private:
    FakeInhibitPortal* m_portal;
    QString m_path;
};

} // namespace orvela::test
