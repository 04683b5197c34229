// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/screen_saver_inhibitor.h"

#include "app/app_paths.h"
#include "app/logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace orvela {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    if (m_cookie != 0 && m_bus.isConnected()) {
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
        m_playing.insert(owner);
    } else {
        m_playing.remove(owner);
    }
    update();
}

void ScreenSaverInhibitor::update()
{
    const bool wanted = !m_playing.isEmpty();
    if (wanted == m_wanted) {
        return;
    }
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
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << APP_TITLE << QStringLiteral("Lecture d'une vidéo");
    m_pending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_pending = false;
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            qCDebug(lc_playback) << "screen saver not held off:" << reply.error().message();
            m_cookie = 0;
        } else {
            m_cookie = reply.value();
            qCDebug(lc_playback) << "screen saver held off, cookie" << m_cookie;
        }
        // Paused or closed meanwhile: let it go now.
        if (!m_wanted) {
            release();
        }
        emit changed();
    });
}

void ScreenSaverInhibitor::release()
{
    if (m_cookie == 0 || !m_bus.isConnected()) {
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
