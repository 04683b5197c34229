// SPDX-License-Identifier: GPL-3.0-or-later
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "playback/ui/skip_offer.h"

using namespace orvela;

namespace {

// Titles from 31.7 s to 76.7 s, credits from 390 s.
EpisodeMarks marks()
{
    EpisodeMarks marks;
    marks.intro = MarkedPart{31.7, 76.7, 0.9};
    marks.credits = MarkedPart{390.0, 420.0, 0.9};
    return marks;
}

// Sends the move straight to the widget with sendEvent(), so its handlers have run when this
// returns and the real pointer plays no part. The local point is mapped to the screen as well, so
// that both positions in the event agree.
void move_mouse(QWidget* picture, const QPoint& at)
{
    QMouseEvent move(QEvent::MouseMove, at, picture->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(picture, &move);
}

} // namespace

// Each test gets its own picture and offer from init(), drives the offer with position_changed()
// as a player would, in milliseconds, and reads back showing(), the button and the two request
// signals.
class TestSkipOffer : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_picture;
    // Nothing here deletes it: cleanup() destroys the picture it was made for, and the pointer
    // must not be used again until init() has assigned a new one.
    SkipOffer* m_offer = nullptr;

private slots:
    void init()
    {
        m_picture = std::make_unique<QWidget>();
        m_picture->resize(960, 540);
        m_picture->setMouseTracking(true);
        m_offer = new SkipOffer(m_picture.get());
        m_offer->set_marks(marks(), true, true);
        m_picture->show();
        // A child widget counts as visible only once its window is shown, so the tests on
        // button()->isVisible() need the picture on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_picture.get()));
    }

    void cleanup() { m_picture.reset(); }

    void the_offer_follows_the_parts_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("has_next");
        QTest::addColumn<int>("showing");
        QTest::addColumn<QString>("text");
        // The column is an int, so the enum values are cast here and showing() is cast the same
        // way in the test.
        const int nothing = int(SkipOffer::Showing::Nothing);
        const int intro = int(SkipOffer::Showing::Intro);
        const int next = int(SkipOffer::Showing::Next);
        QTest::newRow("the cold open") << qint64(20'000) << true << nothing << QString();
        QTest::newRow("the titles begin") << qint64(31'800) << true << intro << "Passer l'intro";
        QTest::newRow("within the titles") << qint64(60'000) << true << intro << "Passer l'intro";
        // 76.0 s is still inside the titles, which end at 76.7 s, but with 0.7 s left there is no
        // offer any more.
        QTest::newRow("their last second: gone by itself") << qint64(76'000) << true << nothing << QString();
        QTest::newRow("the episode") << qint64(200'000) << true << nothing << QString();
        // The 8 is the countdown a new offer starts from, as nothing in this test sets another
        // length.
        QTest::newRow("the credits") << qint64(391'000) << true << next << "Épisode suivant  ▶  8";
        QTest::newRow("the credits of the last episode") << qint64(391'000) << false << nothing << QString();
    }

    void the_offer_follows_the_parts()
    {
        QFETCH(qint64, position);
        QFETCH(bool, has_next);
        QFETCH(int, showing);
        QFETCH(QString, text);
        // Replaces the marks from init(), which always claim a next episode, before the position
        // is reported.
        m_offer->set_marks(marks(), has_next, true);
        m_offer->position_changed(position);
        QCOMPARE(int(m_offer->showing()), showing);
        QCOMPARE(m_offer->button()->isVisible(), showing != int(SkipOffer::Showing::Nothing));
        if (!text.isEmpty()) {
            QCOMPARE(m_offer->button()->text(), text);
            // Bottom right of the picture, whole.
            const QRect at = m_offer->button()->geometry();
            QVERIFY(m_picture->rect().contains(at));
            // In the 960 x 540 picture the button has to start right of 480 and below 270.
            QVERIFY(at.left() > m_picture->width() / 2 && at.top() > m_picture->height() / 2);
        }
    }

    void skipping_jumps_to_the_end_of_the_titles_once()
    {
        QSignalSpy seeks(m_offer, &SkipOffer::seek_requested);
        QVERIFY(!m_offer->skip_intro()); // nothing to skip yet
        m_offer->position_changed(40'000);
        QVERIFY(m_offer->skip_intro());
        QCOMPARE(seeks.size(), 1);
        // The end of the titles, 76.7 s, in milliseconds. The count of one above also shows that
        // the refused call before it asked for no jump.
        QCOMPARE(seeks.first().first().toLongLong(), qint64(76'700));
        QVERIFY(!m_offer->button()->isVisible());
        // Still inside the titles until the jump lands: not offered again.
        m_offer->position_changed(40'500);
        QCOMPARE(m_offer->showing(), SkipOffer::Showing::Nothing);
        // Back before them, the offer is there again when they come.
        m_offer->position_changed(10'000);
        m_offer->position_changed(32'000);
        QCOMPARE(m_offer->showing(), SkipOffer::Showing::Intro);
    }

    void the_next_episode_follows_at_the_end_of_the_countdown_or_at_a_click()
    {
        QSignalSpy next(m_offer, &SkipOffer::next_requested);
        // Two seconds keep the wait short, as the countdown runs in real time.
        m_offer->set_countdown_seconds(2);
        m_offer->position_changed(391'000);
        QCOMPARE(m_offer->seconds_left(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(next.size(), 1, 10'000);
        QCOMPARE(m_offer->showing(), SkipOffer::Showing::Nothing);

        // Without "Suivant auto" it waits for the click.
        m_offer->set_marks(marks(), true, false);
        // Same position as before: setting the marks again makes the offer available once more
        // after it has been used.
        m_offer->position_changed(391'000);
        QCOMPARE(m_offer->button()->text(), QStringLiteral("Épisode suivant  ▶"));
        m_offer->button()->click();
        // One request from the countdown, one from the click.
        QCOMPARE(next.size(), 2);
    }

    void escape_or_the_mouse_moving_away_keeps_watching_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("kept_watching");
        QTest::newRow("Escape") << "escape" << true;
        QTest::newRow("the mouse moving away") << "away" << true;
        QTest::newRow("the mouse moving towards it") << "towards" << false;
    }

    void escape_or_the_mouse_moving_away_keeps_watching()
    {
        QFETCH(QString, gesture);
        QFETCH(bool, kept_watching);
        QSignalSpy next(m_offer, &SkipOffer::next_requested);
        m_offer->set_countdown_seconds(1);
        m_offer->position_changed(391'000);
        QCOMPARE(m_offer->showing(), SkipOffer::Showing::Next);
        QVERIFY(m_offer->counting_down());
        // Gives the pointer a known start in the middle of the picture, so that the next move has
        // a direction relative to the button at the bottom right.
        move_mouse(m_picture.get(), QPoint(480, 270));
        const QPoint button = m_offer->button()->geometry().center();
        if (gesture == QLatin1String("escape")) {
            QVERIFY(m_offer->dismiss());
        } else if (gesture == QLatin1String("away")) {
            move_mouse(m_picture.get(), QPoint(100, 60));
        } else {
            // Half of the way from the middle to the button: with its centre at (860, 500) the
            // pointer would go to (670, 385), which is nearer and must leave the countdown
            // running.
            move_mouse(m_picture.get(), (QPoint(480, 270) + button) / 2);
        }
        QCOMPARE(m_offer->showing() == SkipOffer::Showing::Nothing, kept_watching);
        QCOMPARE(m_offer->counting_down(), !kept_watching);
        if (kept_watching) {
            // The countdown stopped with it, and the credits play on without the offer.
            QVERIFY(!m_offer->counting_down());
            m_offer->position_changed(395'000);
            QCOMPARE(next.size(), 0);
            QCOMPARE(m_offer->showing(), SkipOffer::Showing::Nothing);
        }
    }

    void with_the_automatic_skip_both_happen_without_asking()
    {
        QSignalSpy seeks(m_offer, &SkipOffer::seek_requested);
        QSignalSpy next(m_offer, &SkipOffer::next_requested);
        m_offer->set_skip_automatically(true);
        m_offer->position_changed(32'000);
        // Checked without waiting: the jump is requested within position_changed() itself.
        QCOMPARE(seeks.size(), 1);
        QCOMPARE(seeks.first().first().toLongLong(), qint64(76'700));
        QCOMPARE(m_offer->showing(), SkipOffer::Showing::Nothing);
        // Half a second into the credits the next episode is requested at once, with no countdown
        // before it.
        m_offer->position_changed(390'500);
        QCOMPARE(next.size(), 1);
        QCOMPARE(m_offer->showing(), SkipOffer::Showing::Nothing);
    }
};

QTEST_MAIN(TestSkipOffer)
#include "tst_skip_offer.moc"
