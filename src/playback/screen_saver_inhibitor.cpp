// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/screen_saver_inhibitor.h"

#include "app/app_paths.h"
#include "app/logging.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace orvela {

namespace {

// Turns the set of playing owners into one hold on the desktop, asked for over D-Bus.
// set_playing() changes the set, and update() acts only when it goes from empty to non-empty or
// back. While an Inhibit call is unanswered only m_wanted is updated; the reply handler stores
// what came back, m_request from the portal or m_cookie from the screen saver, and answered() lets
// it go if it is no longer wanted.
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kPortalRequest = QStringLiteral("org.freedesktop.portal.Request");
// The portal's flags: 4 suspending, 8 the session going idle (the screen saver and blanking).
constexpr uint kSuspendAndIdle = 4 | 8;

const QString kReason = QStringLiteral("Lecture d'une vidéo");

void close_portal_request(const QDBusConnection& bus, const QString& request)
{
    bus.call(QDBusMessage::createMethodCall(kPortalService, request, kPortalRequest, QStringLiteral("Close")),
             QDBus::NoBlock);
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    if (!m_bus.isConnected()) {
        return;
    }
    if (!m_request.isEmpty()) {
        close_portal_request(m_bus, m_request);
    }
    if (m_cookie != 0) {
        m_bus.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"))
                       << m_cookie,
                   QDBus::NoBlock);
    }
}

ScreenSaverInhibitor& ScreenSaverInhibitor::instance()
{
    // Never destroyed: the bus connection is gone by the time static objects are.
    static auto* inhibitor = new ScreenSaverInhibitor(QDBusConnection::sessionBus());
    return *inhibitor;
}

void ScreenSaverInhibitor::set_playing(const void* owner, bool playing)
{
    if (playing) {
        // A set, not a count: an owner that reports playing twice is still removed by one pause.
        m_playing.insert(owner);
    } else {
        m_playing.remove(owner);
    }
    update();
}

void ScreenSaverInhibitor::update()
{
    // With players A and B: A starting makes this true and sends a request; B starting and then A
    // pausing leave it true, so nothing is sent; B pausing makes it false and releases.
    const bool wanted = !m_playing.isEmpty();
    if (wanted == m_wanted) {
        return;
    }
    // Recorded before the pending check because the reply handlers read it. Play, pause, play
    // before the answer ends with true, so the one request already sent is kept.
    m_wanted = wanted;
    if (m_pending) {
        return; // the answer decides
    }
    if (wanted) {
        inhibit();
    } else {
        release();
    }
}

void ScreenSaverInhibitor::inhibit()
{
    if (!m_bus.isConnected()) {
        return;
    }
    if (m_portal_absent) {
        inhibit_through_screen_saver();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInhibit,
                                                       QStringLiteral("Inhibit"));
    // No window of the portal's kind to name (it wants a Wayland handle or an X11 id, and
    // accepts none); the token names the request object the answer points to.
    const QVariantMap options{
        {QStringLiteral("handle_token"), QStringLiteral("orvela_inhibit_%1").arg(++m_requests)},
        {QStringLiteral("reason"), kReason}};
    // The order and types are those of the portal's method: window string, unsigned flags (4 | 8 =
    // 12), then the options map.
    call << QString() << kSuspendAndIdle << options;
    m_pending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        // Deferred, since the watcher is still emitting its signal here and is read on the next
        // line.
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            // No portal, or one without this interface: the screen saver, now and later.
            qCDebug(lc_playback) << "no portal to hold the screen off:" << reply.error().message();
            m_portal_absent = true;
            if (m_wanted) {
                inhibit_through_screen_saver();
                // m_pending stays true across the fallback, so a set_playing() between the two
                // calls cannot start another request.
                return;
            }
            // Nothing was granted, so there is nothing to release.
            m_pending = false;
            emit changed();
            return;
        }
        m_request = reply.value().path();
        qCDebug(lc_playback) << "screen saver held off through the portal, request" << m_request;
        answered();
    });
}

void ScreenSaverInhibitor::inhibit_through_screen_saver()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << APP_TITLE << kReason;
    m_pending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            qCDebug(lc_playback) << "screen saver not held off:" << reply.error().message();
            // Zero stands for no cookie: release() and the destructor then send no UnInhibit.
            m_cookie = 0;
        } else {
            m_cookie = reply.value();
            qCDebug(lc_playback) << "screen saver held off, cookie" << m_cookie;
        }
        answered();
    });
}

void ScreenSaverInhibitor::answered()
{
    // Cleared before release() and changed(), so that a slot calling set_playing() from the signal
    // can send a new request instead of only being recorded.
    m_pending = false;
    // Paused or closed meanwhile: let it go now.
    if (!m_wanted) {
        release();
    }
    emit changed();
}

void ScreenSaverInhibitor::release()
{
    if (!m_bus.isConnected()) {
        return;
    }
    if (!m_request.isEmpty()) {
        // The member is emptied before changed() is emitted, so a slot that re-enters cannot close
        // the same request twice.
        close_portal_request(m_bus, std::exchange(m_request, QString()));
        qCDebug(lc_playback) << "screen saver let go (portal)";
        emit changed();
        return;
    }
    if (m_cookie == 0) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << m_cookie;
    m_cookie = 0;
    m_bus.call(call, QDBus::NoBlock);
    qCDebug(lc_playback) << "screen saver let go";
    emit changed();
}

} // namespace orvela
