// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/private_session_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace orvela::test {

// Runs a dbus-daemon as a child process and serves two desktop services over connections to it: a
// screen saver that hands out cookies and a portal that hands out request objects. The bus
// constructor blocks until the daemon has printed its address, which connect_as() then uses. Each
// fake exports its object and service name on construction, withdraws them on destruction, and its
// slots update the public counters and the set of active inhibitions.
PrivateSessionBus::PrivateSessionBus()
{
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // Without a fork, the process that QProcess tracks is the daemon itself, so the destructor can
    // end it. Descriptor 1 is the standard output read below.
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
    // The wait ends on a whole line, on 10 s of silence or on the daemon's exit; with nothing to
    // read, the address is empty.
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
    // QtDBus keeps connections by name, and a name already in use gives back its existing
    // connection, so separate peers need separate names.
    return QDBusConnection::connectToBus(m_address, name);
}

FakeScreenSaver::FakeScreenSaver(const QDBusConnection& bus) : m_bus(bus)
{
    // The object goes first, so that whoever sees the name appear also finds the object behind it.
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
    // Stored before the increment, so the set holds the very cookie returned: 41 first, then 42.
    active.insert(m_next);
    return m_next++;
}

void FakeScreenSaver::UnInhibit(uint cookie)
{
    ++releases;
    active.remove(cookie);
}

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A stand-in for some other portal interface, for a portal that has no Inhibit.
class OtherPortalInterface : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    using QObject::QObject;

public slots:
    QString Read(const QString&, const QString&) { return {}; }
};

} // namespace

FakeInhibitPortal::FakeInhibitPortal(const QDBusConnection& bus, bool with_inhibit) : m_bus(bus)
{
    QObject* exported = this;
    if (!with_inhibit) {
        // A child of the portal, so it is deleted with it.
        exported = new OtherPortalInterface(this);
    }
    m_ok = m_bus.registerObject(kPortalPath, exported, QDBusConnection::ExportAllSlots) &&
           m_bus.registerService(kPortalService);
}

FakeInhibitPortal::~FakeInhibitPortal()
{
    m_bus.unregisterService(kPortalService);
    // The tree includes request objects still registered below this path.
    m_bus.unregisterObject(kPortalPath, QDBusConnection::UnregisterTree);
}

QDBusObjectPath FakeInhibitPortal::Inhibit(const QString& window, uint flags, const QVariantMap& options)
{
    ++inhibits;
    last_window = window;
    last_flags = flags;
    last_options = options;
    // As the portal names it: the caller's unique name without its colon, dots made
    // underscores, then the caller's token (or one of the portal's own).
    QString sender = message().service();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    QString token = options.value(QStringLiteral("handle_token")).toString();
    if (token.isEmpty()) {
        token = QStringLiteral("t%1").arg(m_next++);
    }
    // Caller ":1.42" with token "abc" gets ".../request/1_42/abc".
    const QString path = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    auto* request = new FakePortalRequest(this, path);
    // Registration fails when the path is in use, as when a caller repeats a token before closing
    // its first request. The error reply replaces the return value, and the path is not added to
    // active.
    if (!m_bus.registerObject(path, request, QDBusConnection::ExportAllSlots)) {
        delete request;
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("request object taken: ") + path);
        return {};
    }
    active.insert(path);
    last_handle = path;
    return QDBusObjectPath(path);
}

void FakeInhibitPortal::closed(const QString& path)
{
    ++closes;
    active.remove(path);
    m_bus.unregisterObject(path);
}

void FakePortalRequest::Close()
{
    m_portal->closed(m_path);
    // Deletion waits for the event loop, because this object's own slot is still running.
    deleteLater();
}

} // namespace orvela::test

#include "private_session_bus.moc"
