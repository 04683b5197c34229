// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>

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

} // namespace orvela::test
