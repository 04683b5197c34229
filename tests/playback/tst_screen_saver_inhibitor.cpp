// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/screen_saver_inhibitor.h"
#include "support/private_session_bus.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace orvela;

namespace {

// Two players' moves, in order: "a+" player a plays, "b-" player b pauses or ends, "wait" waits
// for the screen saver to answer.
void apply(ScreenSaverInhibitor& inhibitor, const QStringList& moves, test::FakeScreenSaver* fake)
{
    static const char a = 0;
    static const char b = 0;
    for (const QString& move : moves) {
        if (move == QLatin1String("wait")) {
            const int answered = fake ? fake->inhibits + fake->releases : 0;
            if (fake) {
                QTRY_VERIFY(fake->inhibits + fake->releases > answered || !inhibitor.inhibiting());
            }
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
    QTest::newRow("paused before the screen saver answered") << QStringList{"a+", "a-"} << 1 << false;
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
        apply(inhibitor, moves, &fake);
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

QTEST_GUILESS_MAIN(TestScreenSaverInhibitor)
#include "tst_screen_saver_inhibitor.moc"
