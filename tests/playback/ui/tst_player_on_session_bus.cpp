// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/dialog_service.h"
#include "library/database.h"
#include "playback/ui/orvela_video_player.h"
#include "support/player_fixture.h"
#include "support/private_session_bus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace orvela;
using test::Clip;

namespace {

// Runs the real player on a D-Bus session bus private to the test, to check that it holds the
// screen awake only during playback and that it obeys MPRIS calls. initTestCase starts the bus and
// publishes its address before a player exists, then puts a fake screen saver on it; both tests
// share these and build their own host and player. Player, screen saver and MPRIS client depend on
// this thread's events, so the tests poll with QTRY macros instead of checking at once.
constexpr int kPlayTimeoutMs = 30000;

class TestHost : public test::FakePlayerHost {
public:
    using FakePlayerHost::FakePlayerHost;

    qint64 add(const QString& path, const QString& poster = QString())
    {
        db->execute(QStringLiteral("INSERT INTO videos (path, title, poster_path) VALUES (?, ?, ?)"),
                    {path, QStringLiteral("Film"), poster});
        // Read straight after the insert, since another insert on this connection would change it.
        return db->last_insert_id();
    }
};

// A desktop's media controls: calls on the program's MPRIS object, answered while this thread's
// events run (the program answers on this thread too).
class MprisClient {
public:
    explicit MprisClient(const QDBusConnection& bus) : m_bus(bus) {}

    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.orvela"),
                                           QStringLiteral("/org/mpris/MediaPlayer2"), interface, method);
        message.setArguments(arguments);
        // Sent without blocking: a blocking call would hold up the very thread that has to produce
        // the answer.
        QDBusPendingCallWatcher watcher(m_bus.asyncCall(message, kPlayTimeoutMs));
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // Ends the wait if no answer comes, so that a silent player fails the test instead of
        // hanging it.
        QTimer::singleShot(kPlayTimeoutMs, &loop, &QEventLoop::quit);
        if (!watcher.isFinished()) {
            loop.exec();
        }
        return watcher.reply();
    }
    void player(const QString& method, const QVariantList& arguments = {})
    {
        call(QStringLiteral("org.mpris.MediaPlayer2.Player"), method, arguments);
    }
    // Properties.Get wraps the value in a D-Bus variant, which is taken off here. A reply without
    // arguments gives an invalid QVariant, so status() is then an empty string and a polling
    // caller simply asks again.
    QVariant property(const QString& name)
    {
        const QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {QStringLiteral("org.mpris.MediaPlayer2.Player"), name});
        return reply.arguments().isEmpty() ? QVariant()
                                           : reply.arguments().constFirst().value<QDBusVariant>().variant();
    }
    QString status() { return property(QStringLiteral("PlaybackStatus")).toString(); }
    QVariantMap metadata()
    {
        QVariantMap map;
        // A D-Bus dictionary arrives still marshalled in a QDBusArgument, and has to be streamed
        // out to become a map.
        property(QStringLiteral("Metadata")).value<QDBusArgument>() >> map;
        return map;
    }

private:
    QDBusConnection m_bus;
};

} // namespace

// The real player on a real clip, on a session bus of the test's own where a screen saver
// listens as a desktop's does.
class TestPlayerOnSessionBus : public QObject, public test::PlayerFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DialogService::set_instance(&m_dialogs);
        m_bus = std::make_unique<test::PrivateSessionBus>();
        // A failure returns before the environment is changed, and Qt Test then skips the test
        // functions, so no player is started on another session bus.
        QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->why_not()));
        // Read by the program's first use of the session bus, which comes with the first player.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
        m_screen_saver =
            std::make_unique<test::FakeScreenSaver>(m_bus->connect_as(QStringLiteral("desktop")));
        QVERIFY(m_screen_saver->ok());
        check_headless_playback(kPlayTimeoutMs);
    }

    void cleanupTestCase()
    {
        // The screen saver goes before the connection it was built on is dropped by name.
        m_screen_saver.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }

    void screen_kept_awake_only_while_the_video_plays()
    {
        start_fixture(QStringLiteral("screen-saver"));
        auto host = std::make_unique<TestHost>(m_calls);
        const QString path = copy(Clip::Mp4_70s, QStringLiteral("film.mp4"));
        const qint64 id = host->add(path);
        // The player gets a bare pointer to the host, so the host is declared first and destroyed
        // last.
        auto player =
            std::make_unique<OrvelaVideoPlayer>(path, QString(), host.get(), id, QList<qint64>{id}, true);
        player->show();
        QTRY_COMPARE_WITH_TIMEOUT(player->player()->playbackState(), QMediaPlayer::PlayingState,
                                  kPlayTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_screen_saver->active.size(), 1, kPlayTimeoutMs);

        player->toggle_play(); // pause
        QTRY_COMPARE_WITH_TIMEOUT(m_screen_saver->active.size(), 0, kPlayTimeoutMs);
        player->toggle_play(); // and play again
        QTRY_COMPARE_WITH_TIMEOUT(m_screen_saver->active.size(), 1, kPlayTimeoutMs);

        player->close();
        QTRY_COMPARE_WITH_TIMEOUT(m_screen_saver->active.size(), 0, kPlayTimeoutMs);
        // Counts over the whole run: play and resume make two inhibits, pause and close two
        // releases. A request repeated during one stretch of playback would show here, though not
        // necessarily in the active count.
        QCOMPARE(m_screen_saver->inhibits, 2);
        QCOMPARE(m_screen_saver->releases, 2);
    }

    void media_controls_drive_the_open_player()
    {
        start_fixture(QStringLiteral("media-controls"));
        auto host = std::make_unique<TestHost>(m_calls);
        const QString first = copy(Clip::Mp4_70s, QStringLiteral("first.mp4"));
        const QString poster = m_videos + QStringLiteral("/affiche.jpg");
        const qint64 a = host->add(first, poster);
        // The 70 s clip leaves room for the jumps to about 20 s and 30 s; the second one only has
        // to open when Next is called.
        const qint64 b = host->add(copy(Clip::Mp4_5s, QStringLiteral("second.mp4")));
        auto player = std::make_unique<OrvelaVideoPlayer>(first, QStringLiteral("Premier film"), host.get(),
                                                          a, QList<qint64>{a, b}, true);
        player->show();
        MprisClient controls(m_bus->connect_as(QStringLiteral("media controls")));
        QTRY_COMPARE_WITH_TIMEOUT(controls.status(), QStringLiteral("Playing"), kPlayTimeoutMs);
        // MPRIS counts in microseconds: 60000000 is 60 s, which the 70 s clip exceeds. Polled,
        // since the length may become known only after playback starts.
        QTRY_VERIFY_WITH_TIMEOUT(controls.metadata().value(QStringLiteral("mpris:length")).toLongLong() >
                                     60000000,
                                 kPlayTimeoutMs);
        QCOMPARE(controls.metadata().value(QStringLiteral("xesam:title")).toString(), player->remote_title());
        // Without this, two empty titles would pass the comparison above.
        QVERIFY(!player->remote_title().isEmpty());
        QCOMPARE(controls.metadata().value(QStringLiteral("mpris:artUrl")).toString(),
                 QUrl::fromLocalFile(poster).toString());

        controls.player(QStringLiteral("PlayPause"));
        QTRY_COMPARE_WITH_TIMEOUT(player->player()->playbackState(), QMediaPlayer::PausedState,
                                  kPlayTimeoutMs);
        QCOMPARE(controls.status(), QStringLiteral("Paused"));

        // MPRIS has SetPosition ignored unless its track id is the current one, so this path must
        // match the one the player publishes. 20000000 µs is 20 s.
        controls.player(
            QStringLiteral("SetPosition"),
            {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/orvela/VideoRozir/current"))),
             qlonglong(20000000)});
        // The player counts in milliseconds, so the jump may land between 18.5 s and 21.5 s.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player->player()->position() - 20000) < 1500, kPlayTimeoutMs);
        const qint64 landed = player->player()->position();
        controls.player(QStringLiteral("Seek"), {qlonglong(10000000)});
        // Seek is relative: from the earliest accepted landing, 18.5 s, 10 s more gives 28.5 s,
        // the lower bound here and, in microseconds, for the Position property below.
        QTRY_VERIFY2_WITH_TIMEOUT(
            player->player()->position() >= 28500,
            qPrintable(
                QStringLiteral("landed at %1, then at %2").arg(landed).arg(player->player()->position())),
            kPlayTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(controls.property(QStringLiteral("Position")).toLongLong() >= 28500000,
                                 kPlayTimeoutMs);

        controls.player(QStringLiteral("Next"));
        QTRY_COMPARE_WITH_TIMEOUT(player->video_id(), std::optional<qint64>(b), kPlayTimeoutMs);

        player->close();
        // The closed player is not yet destroyed, and its MPRIS object must still answer.
        QTRY_COMPARE_WITH_TIMEOUT(controls.status(), QStringLiteral("Stopped"), kPlayTimeoutMs);
        QDBusConnection::disconnectFromBus(QStringLiteral("media controls"));
    }

private:
    // Declared before the screen saver, so destroyed after it.
    std::unique_ptr<test::PrivateSessionBus> m_bus;
    std::unique_ptr<test::FakeScreenSaver> m_screen_saver;
};

QTEST_MAIN(TestPlayerOnSessionBus)
#include "tst_player_on_session_bus.moc"
