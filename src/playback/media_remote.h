// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>

namespace orvela {

// What the desktop's media controls and the keyboard's media keys drive: the open player.
class MediaRemoteTarget {
public:
    virtual ~MediaRemoteTarget();
    virtual void remote_play() = 0;
    virtual void remote_pause() = 0;
    virtual void remote_next() = 0;
    virtual void remote_previous() = 0;
    virtual void remote_seek_to_ms(qint64 position_ms) = 0;
    virtual void remote_raise() = 0;
    virtual bool remote_playing() const = 0;
    virtual qint64 remote_position_ms() const = 0;
    virtual qint64 remote_length_ms() const = 0;
    virtual QString remote_title() const = 0;
    // The poster's file, or the empty text.
    virtual QString remote_poster() const = 0;
    virtual bool remote_has_next() const = 0;
    virtual bool remote_has_previous() const = 0;
};

// The program on the session bus as a media player (MPRIS 2, under
// org.mpris.MediaPlayer2.orvela): play, pause, next, previous, seek, position, title and
// poster of the player last shown. Registers itself when a player first asks; without a
// session bus nothing happens.
class MprisService : public QObject {
    Q_OBJECT

public:
    explicit MprisService(const QDBusConnection& bus, QObject* parent = nullptr);
    ~MprisService() override;

    // The program's own, on the session bus.
    static MprisService& instance();

    void set_target(MediaRemoteTarget* target);
    // The target goes (closed): the controls show nothing playing.
    void clear_target(MediaRemoteTarget* target);
    MediaRemoteTarget* target() const { return m_target; }
    // The target's state or its video changed: the desktop is told.
    void target_changed();
    // The target jumped (MPRIS's Seeked signal).
    void target_seeked();

    // The bus name, once registered.
    QString service_name() const { return m_service_name; }

private:
    void register_once();

    QDBusConnection m_bus;
    QObject* m_root = nullptr;
    MediaRemoteTarget* m_target = nullptr;
    QString m_service_name;
    bool m_registered = false;
};

} // namespace orvela
