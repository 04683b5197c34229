// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/private_session_bus.h"

#include <QDBusConnectionInterface>

namespace orvela::test {

PrivateSessionBus::PrivateSessionBus()
{
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000)) {
        m_why_not = QStringLiteral("dbus-daemon not started: ") + m_daemon.errorString();
        return;
    }
    // The first line it writes is its address.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_why_not = QStringLiteral("dbus-daemon gave no address");
    }
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

QDBusConnection PrivateSessionBus::connect_as(const QString& name) const
{
    return QDBusConnection::connectToBus(m_address, name);
}

FakeScreenSaver::FakeScreenSaver(const QDBusConnection& bus) : m_bus(bus)
{
    m_ok = m_bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this,
                                QDBusConnection::ExportAllSlots) &&
           m_bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
}

FakeScreenSaver::~FakeScreenSaver()
{
    m_bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    m_bus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
}

uint FakeScreenSaver::Inhibit(const QString& application, const QString&)
{
    ++inhibits;
    last_application = application;
    active.insert(m_next);
    return m_next++;
}

void FakeScreenSaver::UnInhibit(uint cookie)
{
    ++releases;
    active.remove(cookie);
}

} // namespace orvela::test
