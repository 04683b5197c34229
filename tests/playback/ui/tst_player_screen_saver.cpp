// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/dialog_service.h"
#include "library/database.h"
#include "playback/ui/orvela_video_player.h"
#include "support/player_fixture.h"
#include "support/private_session_bus.h"

#include <QMediaPlayer>
#include <QTest>

#include <memory>

using namespace orvela;
using test::Clip;

namespace {

// Checks, with a fake screen saver on a private session bus, that the real player inhibits the
// screen saver during playback and releases it on pause and on close. The bus address goes into
// the environment before the first player is built, because the program reads it at its first use
// of the session bus. The screen saver's active requests and running totals are what the test
// compares with the player's state.
constexpr int kPlayTimeoutMs = 30000;

class TestHost : public test::FakePlayerHost {
public:
    using FakePlayerHost::FakePlayerHost;

    qint64 add(const QString& path)
    {
        db->execute(QStringLiteral("INSERT INTO videos (path, title) VALUES (?, ?)"),
                    {path, QStringLiteral("Film")});
        return db->last_insert_id();
    }
};

} // namespace

// The real player on a real clip, on a session bus of the test's own where a screen saver
// listens as a desktop's does.
class TestPlayerScreenSaver : public QObject, public test::PlayerFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DialogService::set_instance(&m_dialogs);
        m_bus = std::make_unique<test::PrivateSessionBus>();
        // Stops here without a bus; Qt Test then skips the test function, and the environment is
        // left as it was.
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
        // Destroyed before its connection is dropped by name.
        m_screen_saver.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }

    void screen_kept_awake_only_while_the_video_plays()
    {
        start_fixture(QStringLiteral("screen-saver"));
        auto host = std::make_unique<TestHost>(m_calls);
        const QString path = copy(Clip::Mp4_70s, QStringLiteral("film.mp4"));
        const qint64 id = host->add(path);
        // The host is passed as a bare pointer and must outlive the player, hence the order of the
        // two declarations.
        auto player =
            std::make_unique<OrvelaVideoPlayer>(path, QString(), host.get(), id, QList<qint64>{id}, true);
        player->show();
        QTRY_COMPARE_WITH_TIMEOUT(player->player()->playbackState(), QMediaPlayer::PlayingState,
                                  kPlayTimeoutMs);
        // Playing and inhibiting are awaited separately, as the request reaches the screen saver
        // over the bus, possibly after the state has changed.
        QTRY_COMPARE_WITH_TIMEOUT(m_screen_saver->active.size(), 1, kPlayTimeoutMs);

        player->toggle_play(); // pause
        QTRY_COMPARE_WITH_TIMEOUT(m_screen_saver->active.size(), 0, kPlayTimeoutMs);
        player->toggle_play(); // and play again
        QTRY_COMPARE_WITH_TIMEOUT(m_screen_saver->active.size(), 1, kPlayTimeoutMs);

        player->close();
        QTRY_COMPARE_WITH_TIMEOUT(m_screen_saver->active.size(), 0, kPlayTimeoutMs);
        // Two stretches of playback, before and after the pause, make two inhibits, each matched
        // by one release.
        QCOMPARE(m_screen_saver->inhibits, 2);
        QCOMPARE(m_screen_saver->releases, 2);
    }

private:
    std::unique_ptr<test::PrivateSessionBus> m_bus;
    std::unique_ptr<test::FakeScreenSaver> m_screen_saver;
};

QTEST_MAIN(TestPlayerScreenSaver)
#include "tst_player_screen_saver.moc"
