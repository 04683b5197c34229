// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/media_remote.h"

#include "app/app_paths.h"
#include "app/logging.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUrl>
#include <QVariantMap>

namespace orvela {

namespace {

// Puts the open player on the session bus as an MPRIS media player. Two adaptors hang on one plain
// root object and turn bus calls and property reads into calls on the service's current target,
// doing nothing or giving neutral values when there is none. The service takes its bus name when a
// target is first set, then announces changes of target or state with signals. Times are
// milliseconds on the target's side and microseconds on the bus, so they are converted at this
// border.
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

MediaRemoteTarget::~MediaRemoteTarget() = default;

// org.mpris.MediaPlayer2: the program itself.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ can_quit)
    Q_PROPERTY(bool CanRaise READ can_raise)
    Q_PROPERTY(bool HasTrackList READ has_track_list)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktop_entry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ uri_schemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ mime_types)

public:
    MprisRootAdaptor(QObject* root, MprisService* service) : QDBusAbstractAdaptor(root), m_service(service) {}
    bool can_quit() const { return false; }
    // Follows the target, since raising is passed on to it and has no effect without one.
    bool can_raise() const { return m_service->target() != nullptr; }
    bool has_track_list() const { return false; }
    QString identity() const { return APP_TITLE; }
    QString desktop_entry() const { return DESKTOP_FILE_ID; }
    QStringList uri_schemes() const { return {}; }
    QStringList mime_types() const { return {}; }

public slots:
    void Raise()
    {
        if (MediaRemoteTarget* target = m_service->target()) {
            target->remote_raise();
        }
    }
    void Quit() {}

private:
    MprisService* m_service;
};

// org.mpris.MediaPlayer2.Player: the open player.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playback_status)
    Q_PROPERTY(double Rate READ rate WRITE set_rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(double Volume READ volume WRITE set_volume)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ can_go_next)
    Q_PROPERTY(bool CanGoPrevious READ can_go_previous)
    Q_PROPERTY(bool CanPlay READ has_target)
    Q_PROPERTY(bool CanPause READ has_target)
    Q_PROPERTY(bool CanSeek READ has_target)
    Q_PROPERTY(bool CanControl READ can_control)

public:
    // The parent must be the object that gets registered, as Qt exports the adaptors found among
    // its children; it also deletes them.
    MprisPlayerAdaptor(QObject* root, MprisService* service) : QDBusAbstractAdaptor(root), m_service(service)
    {
    }

    // "Stopped" is kept for the absence of a target; an open player that is not playing reads
    // "Paused".
    QString playback_status() const
    {
        const MediaRemoteTarget* target = m_service->target();
        if (!target) {
            return QStringLiteral("Stopped");
        }
        return target->remote_playing() ? QStringLiteral("Playing") : QStringLiteral("Paused");
    }
    double rate() const { return 1.0; }
    // Speed is fixed: the minimum and maximum properties read the same 1.0, and a written value is
    // ignored.
    void set_rate(double) {}
    double volume() const { return 1.0; }
    void set_volume(double) {}
    QVariantMap metadata() const
    {
        const MediaRemoteTarget* target = m_service->target();
        if (!target) {
            return {};
        }
        QVariantMap map;
        // MPRIS wants an object path here, so the value is wrapped in its D-Bus type instead of
        // being sent as a string. The path is constant, whichever video is open.
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/orvela/VideoRozir/current"))));
        // Microseconds need 64 bits: a 90-minute film is 5,400,000 ms, hence 5,400,000,000 here,
        // beyond a 32-bit integer.
        map.insert(QStringLiteral("mpris:length"), qlonglong(target->remote_length_ms() * 1000));
        map.insert(QStringLiteral("xesam:title"), target->remote_title());
        const QString poster = target->remote_poster();
        // The art key is left out when there is no poster, rather than sent as an empty address.
        if (!poster.isEmpty()) {
            map.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(poster).toString());
        }
        return map;
    }
    qlonglong position() const
    {
        const MediaRemoteTarget* target = m_service->target();
        return target ? qlonglong(target->remote_position_ms() * 1000) : 0;
    }
    bool can_go_next() const { return m_service->target() && m_service->target()->remote_has_next(); }
    bool can_go_previous() const { return m_service->target() && m_service->target()->remote_has_previous(); }
    bool has_target() const { return m_service->target() != nullptr; }
    bool can_control() const { return true; }

public slots:
    void Play()
    {
        if (MediaRemoteTarget* target = m_service->target()) {
            target->remote_play();
        }
    }
    void Pause()
    {
        if (MediaRemoteTarget* target = m_service->target()) {
            target->remote_pause();
        }
    }
    // Stopping pauses and keeps the target, so a later Play can resume the same video.
    void Stop() { Pause(); }
    void PlayPause()
    {
        if (MediaRemoteTarget* target = m_service->target()) {
            if (target->remote_playing()) {
                target->remote_pause();
            } else {
                target->remote_play();
            }
        }
    }
    void Next()
    {
        // The neighbour is checked again because a bus client may call this without having read
        // CanGoNext.
        if (MediaRemoteTarget* target = m_service->target(); target && target->remote_has_next()) {
            target->remote_next();
        }
    }
    void Previous()
    {
        if (MediaRemoteTarget* target = m_service->target(); target && target->remote_has_previous()) {
            target->remote_previous();
        }
    }
    // offset in microseconds, from the current position.
    void Seek(qlonglong offset)
    {
        if (MediaRemoteTarget* target = m_service->target()) {
            // Clamped to the video: at 5,000 ms an offset of -10,000,000 gives 5,000 - 10,000 =
            // -5,000, so the seek goes to 0.
            const qint64 to =
                qBound<qint64>(0, target->remote_position_ms() + offset / 1000, target->remote_length_ms());
            target->remote_seek_to_ms(to);
        }
    }
    // Unlike Seek, an absolute position outside the video is ignored, not clamped. The track id is
    // not compared with the current one.
    void SetPosition(const QDBusObjectPath&, qlonglong position)
    {
        MediaRemoteTarget* target = m_service->target();
        if (target && position >= 0 && position / 1000 <= target->remote_length_ms()) {
            target->remote_seek_to_ms(position / 1000);
        }
    }
    void OpenUri(const QString&) {}

signals:
    void Seeked(qlonglong position);

private:
    MprisService* m_service;
};

MprisService::MprisService(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    // A separate root carries nothing but the adaptors, so the service's own members stay off the
    // bus.
    m_root = new QObject(this);
    new MprisRootAdaptor(m_root, this);
    new MprisPlayerAdaptor(m_root, this);
}

// Runs before QObject deletes the children, so the object leaves the bus while the root still
// exists.
MprisService::~MprisService()
{
    if (m_registered) {
        m_bus.unregisterObject(kObjectPath);
        m_bus.unregisterService(m_service_name);
    }
}

MprisService& MprisService::instance()
{
    // Never destroyed: the bus connection is gone by the time static objects are.
    static auto* service = new MprisService(QDBusConnection::sessionBus());
    return *service;
}

void MprisService::register_once()
{
    // With no connection the flag stays false, and the next set_target tries again.
    if (m_registered || !m_bus.isConnected()) {
        return;
    }
    // Set before the attempt, so a refused object or name is not tried again by later targets.
    m_registered = true;
    // The object is registered before the name, so a client that sees the name appear finds the
    // object already there.
    if (!m_bus.registerObject(kObjectPath, m_root, QDBusConnection::ExportAdaptors)) {
        qCDebug(lc_playback) << "media controls not offered:" << m_bus.lastError().message();
        return;
    }
    // A second program (another library) takes a name of its own, as MPRIS allows.
    for (const QString& name : {QStringLiteral("org.mpris.MediaPlayer2.orvela"),
                                QStringLiteral("org.mpris.MediaPlayer2.orvela.instance%1")
                                    .arg(QCoreApplication::applicationPid())}) {
        // The first name granted is kept. With the plain one taken, process 4242 asks for the name
        // ending in "instance4242". If both are refused, m_service_name stays empty, which
        // silences target_changed and target_seeked.
        if (m_bus.registerService(name)) {
            m_service_name = name;
            qCDebug(lc_playback) << "media controls offered as" << name;
            return;
        }
    }
    qCDebug(lc_playback) << "media controls not offered:" << m_bus.lastError().message();
}

// The target is not owned: it must call clear_target before it is destroyed, or the adaptors would
// use a dangling pointer. Setting the same target again sends no signal.
void MprisService::set_target(MediaRemoteTarget* target)
{
    register_once();
    if (m_target != target) {
        m_target = target;
        target_changed();
    }
}

void MprisService::clear_target(MediaRemoteTarget* target)
{
    // A player that closes after another has taken over must not remove the newer one.
    if (m_target == target) {
        m_target = nullptr;
        target_changed();
    }
}

void MprisService::target_changed()
{
    if (m_service_name.isEmpty()) {
        return;
    }
    // The values are read through the adaptor's own getters, so the signal agrees with what a
    // client reading the properties gets.
    auto* player = m_root->findChild<MprisPlayerAdaptor*>();
    QVariantMap changed;
    changed.insert(QStringLiteral("PlaybackStatus"), player->playback_status());
    changed.insert(QStringLiteral("Metadata"), player->metadata());
    changed.insert(QStringLiteral("CanGoNext"), player->can_go_next());
    changed.insert(QStringLiteral("CanGoPrevious"), player->can_go_previous());
    // Built by hand because Qt's adaptors do not send PropertiesChanged themselves. Position is
    // absent, as MPRIS clients work it out from the playback state and learn of jumps through
    // Seeked.
    QDBusMessage signal = QDBusMessage::createSignal(
        kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << changed << QStringList();
    m_bus.send(signal);
}

void MprisService::target_seeked()
{
    if (m_service_name.isEmpty() || !m_target) {
        return;
    }
    // Call it once the target has moved, since the position sent is the one it reports now.
    // Emitting on the adaptor is enough for Qt to relay the signal to the bus.
    emit m_root->findChild<MprisPlayerAdaptor*>()->Seeked(qlonglong(m_target->remote_position_ms() * 1000));
}

} // namespace orvela

#include "media_remote.moc"
