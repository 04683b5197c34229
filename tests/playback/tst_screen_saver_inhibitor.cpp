// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/screen_saver_inhibitor.h"
#include "support/private_session_bus.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace orvela;

namespace {

// Two players' moves, in order: "a+" player a plays, "b-" player b pauses or ends, "wait" waits
// for the desktop's answer to reach the program (answered spies on its changed()).
void apply(ScreenSaverInhibitor& inhibitor, const QStringList& moves, QSignalSpy& answered)
{
    static const char a = 0;
    static const char b = 0;
    for (const QString& move : moves) {
        if (move == QLatin1String("wait")) {
            const qsizetype before = answered.size();
            QTRY_VERIFY(answered.size() > before);
            continue;
        }
        const void* owner = move.startsWith(QLatin1Char('a')) ? static_cast<const void*>(&a) : &b;
        inhibitor.set_playing(owner, move.endsWith(QLatin1Char('+')));
    }
}

} // namespace

class TestScreenSaverInhibitor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void held_off_while_something_plays_data();
    void held_off_while_something_plays();
    void no_screen_saver_on_the_bus_is_no_fault();
    void held_off_through_the_portal_when_it_is_there_data();
    void held_off_through_the_portal_when_it_is_there();
    void a_portal_without_inhibit_leaves_it_to_the_screen_saver();

private:
    std::unique_ptr<test::PrivateSessionBus> m_bus;
};

void TestScreenSaverInhibitor::initTestCase()
{
    m_bus = std::make_unique<test::PrivateSessionBus>();
    QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->why_not()));
}

void TestScreenSaverInhibitor::held_off_while_something_plays_data()
{
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<int>("inhibits"); // Inhibit calls the screen saver got
    QTest::addColumn<bool>("held");    // a cookie not given back at the end

    QTest::newRow("plays") << QStringList{"a+"} << 1 << true;
    QTest::newRow("plays, then pauses") << QStringList{"a+", "wait", "a-"} << 1 << false;
    // The first call goes to the portal, which is not there: the screen saver is asked once the
    // refusal came, and only when a player still plays by then.
    QTest::newRow("paused before any desktop answered") << QStringList{"a+", "a-"} << 0 << false;
    QTest::newRow("paused before the screen saver answered")
        << QStringList{"a+", "wait", "a-", "a+", "a-"} << 2 << false;
    QTest::newRow("paused and played again before the answer") << QStringList{"a+", "a-", "a+"} << 1 << true;
    QTest::newRow("two players: held until the last one stops")
        << QStringList{"a+", "b+", "wait", "a-"} << 1 << true;
    QTest::newRow("two players, both stopped") << QStringList{"a+", "b+", "wait", "a-", "b-"} << 1 << false;
    QTest::newRow("played again after a pause") << QStringList{"a+", "wait", "a-", "a+"} << 2 << true;
    QTest::newRow("a pause of a player that never played") << QStringList{"b-"} << 0 << false;
}

void TestScreenSaverInhibitor::held_off_while_something_plays()
{
    QFETCH(QStringList, moves);
    QFETCH(int, inhibits);
    QFETCH(bool, held);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    test::FakeScreenSaver fake(m_bus->connect_as(QStringLiteral("desktop ") + tag));
    QVERIFY(fake.ok());
    {
        ScreenSaverInhibitor inhibitor(m_bus->connect_as(QStringLiteral("program ") + tag));
        QSignalSpy answered(&inhibitor, &ScreenSaverInhibitor::changed);
        apply(inhibitor, moves, answered);
        QCOMPARE(inhibitor.inhibiting(), held);
        QTRY_COMPARE(fake.inhibits, inhibits);
        QTRY_COMPARE(fake.active.size(), held ? 1 : 0);
        // And the program has the screen saver's answer (its cookie), as it has long before it ends.
        QTRY_VERIFY(answered.size() >= (inhibits > 0 ? 1 : 0));
        QCOMPARE(fake.last_application, inhibits > 0 ? QStringLiteral("ORVELA • Video Rozir") : QString());
    }
    // A program that ends gives its cookie back.
    QTRY_VERIFY(fake.active.isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop ") + tag);
    QDBusConnection::disconnectFromBus(QStringLiteral("program ") + tag);
}

void TestScreenSaverInhibitor::no_screen_saver_on_the_bus_is_no_fault()
{
    ScreenSaverInhibitor inhibitor(m_bus->connect_as(QStringLiteral("program alone")));
    QSignalSpy answered(&inhibitor, &ScreenSaverInhibitor::changed);
    inhibitor.set_playing(this, true);
    QTRY_COMPARE(answered.size(), 1); // the refusal came back, and nothing else happened
    QVERIFY(inhibitor.inhibiting());
    inhibitor.set_playing(this, false);
    QVERIFY(!inhibitor.inhibiting());
}

void TestScreenSaverInhibitor::held_off_through_the_portal_when_it_is_there_data()
{
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<int>("inhibits"); // Inhibit calls the portal got
    QTest::addColumn<bool>("held");    // a request object not closed at the end

    QTest::newRow("plays") << QStringList{"a+"} << 1 << true;
    QTest::newRow("plays, then pauses") << QStringList{"a+", "wait", "a-"} << 1 << false;
    QTest::newRow("paused before the portal answered") << QStringList{"a+", "a-"} << 1 << false;
    QTest::newRow("paused and played again before the answer") << QStringList{"a+", "a-", "a+"} << 1 << true;
    QTest::newRow("two players, one stops") << QStringList{"a+", "b+", "wait", "a-"} << 1 << true;
    QTest::newRow("two players, both stopped") << QStringList{"a+", "b+", "wait", "a-", "b-"} << 1 << false;
    QTest::newRow("played again after a pause") << QStringList{"a+", "wait", "a-", "a+"} << 2 << true;
}

// Where the portal is (a sandbox, a newer desktop), it holds the screen off and the screen
// saver is not asked; letting go closes the request object the portal handed out.
void TestScreenSaverInhibitor::held_off_through_the_portal_when_it_is_there()
{
    QFETCH(QStringList, moves);
    QFETCH(int, inhibits);
    QFETCH(bool, held);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QDBusConnection desktop = m_bus->connect_as(QStringLiteral("portal desktop ") + tag);
    test::FakeInhibitPortal portal(desktop);
    test::FakeScreenSaver screen_saver(desktop);
    QVERIFY(portal.ok());
    QVERIFY(screen_saver.ok());
    {
        const QDBusConnection program = m_bus->connect_as(QStringLiteral("portal program ") + tag);
        ScreenSaverInhibitor inhibitor(program);
        QSignalSpy answered(&inhibitor, &ScreenSaverInhibitor::changed);
        apply(inhibitor, moves, answered);
        QCOMPARE(inhibitor.inhibiting(), held);
        QTRY_COMPARE(portal.inhibits, inhibits);
        QTRY_COMPARE(portal.active.size(), held ? 1 : 0);
        QCOMPARE(portal.closes, inhibits - (held ? 1 : 0));
        // Suspend (4) and idle (8), no window to name, the reason and a token of the program's.
        QCOMPARE(portal.last_flags, 12u);
        QCOMPARE(portal.last_window, QString());
        QCOMPARE(portal.last_options.value(QStringLiteral("reason")).toString(),
                 QStringLiteral("Lecture d'une vidéo"));
        const QString token = portal.last_options.value(QStringLiteral("handle_token")).toString();
        QVERIFY(!token.isEmpty());
        QVERIFY2(portal.last_handle.endsWith(QLatin1Char('/') + token), qPrintable(portal.last_handle));
        QVERIFY(portal.last_handle.contains(
            program.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'))));
        QCOMPARE(screen_saver.inhibits, 0);
    }
    // A program that ends closes its request.
    QTRY_VERIFY(portal.active.isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("portal desktop ") + tag);
    QDBusConnection::disconnectFromBus(QStringLiteral("portal program ") + tag);
}

// A portal that has no Inhibit (a back end without it) refuses the call: the screen saver
// holds the screen off instead, from the first call on, and the portal is not asked again.
void TestScreenSaverInhibitor::a_portal_without_inhibit_leaves_it_to_the_screen_saver()
{
    const QDBusConnection desktop = m_bus->connect_as(QStringLiteral("bare portal desktop"));
    test::FakeInhibitPortal portal(desktop, false);
    test::FakeScreenSaver screen_saver(desktop);
    QVERIFY(portal.ok());
    QVERIFY(screen_saver.ok());
    {
        ScreenSaverInhibitor inhibitor(m_bus->connect_as(QStringLiteral("bare portal program")));
        inhibitor.set_playing(this, true);
        QTRY_COMPARE(screen_saver.active.size(), 1);
        inhibitor.set_playing(this, false);
        QTRY_COMPARE(screen_saver.active.size(), 0);
        inhibitor.set_playing(this, true);
        QTRY_COMPARE(screen_saver.active.size(), 1);
        QCOMPARE(screen_saver.inhibits, 2);
        QCOMPARE(portal.inhibits, 0);
    }
    QTRY_VERIFY(screen_saver.active.isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("bare portal desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("bare portal program"));
}

QTEST_GUILESS_MAIN(TestScreenSaverInhibitor)
#include "tst_screen_saver_inhibitor.moc"
