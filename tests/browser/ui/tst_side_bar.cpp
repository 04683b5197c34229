// SPDX-License-Identifier: GPL-3.0-or-later
#include <QProgressBar>
#include <QTest>

#include "browser/ui/side_bar.h"

#include <QLabel>

using namespace orvela;

// Checks the progress bar inside SideBar through what a user would see: hidden until set_progress
// is called, scaled to a range of 0 to 1000, and hidden again by hide_progress. The data-driven
// test feeds pairs of done and total and compares the range and value that come out. The layout
// test checks that the bar takes its place below the status line and gives the space back
// afterwards. Both show a real window first.
class TestSideBar : public QObject {
    Q_OBJECT

private slots:
    void progress_bar_data();
    void progress_bar();
    void progress_bar_sits_under_the_status_line();
};

void TestSideBar::progress_bar_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("maximum"); // 0: moving on its own
    QTest::addColumn<int>("value");

    QTest::newRow("first file of three") << qint64(0) << qint64(3) << 1000 << 0;
    // 1 of 3 is 333.33 thousandths, and the expected value drops the fraction.
    QTest::newRow("second file of three") << qint64(1) << qint64(3) << 1000 << 333;
    QTest::newRow("all files") << qint64(3) << qint64(3) << 1000 << 1000;
    // Bytes of a large download: past what an int holds.
    QTest::newRow("5 GB of 6 GB") << qint64(5) * 1024 * 1024 * 1024 << qint64(6) * 1024 * 1024 * 1024 << 1000
                                  << 833;
    QTest::newRow("more than announced") << qint64(70) << qint64(40) << 1000 << 1000;
    // A total of zero or less gives the range 0 to 0, which QProgressBar draws as a busy
    // indicator. The -1 tells progress_bar() to skip the value check.
    QTest::newRow("no length given") << qint64(1048576) << qint64(-1) << 0 << -1;
    QTest::newRow("zero length") << qint64(0) << qint64(0) << 0 << -1;
}

void TestSideBar::progress_bar()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, maximum);
    QFETCH(int, value);

    SideBar bar;
    bar.show();
    // isVisible() is true for a child only once its window is shown, so without this the check for
    // a hidden bar would pass for the wrong reason.
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QVERIFY(!bar.progress()->isVisible());

    bar.set_progress(done, total);
    QVERIFY(bar.progress()->isVisible());
    QCOMPARE(bar.progress()->minimum(), 0);
    QCOMPARE(bar.progress()->maximum(), maximum);
    if (value >= 0) {
        QCOMPARE(bar.progress()->value(), value);
    }
    // The numbers are the status line's business.
    QVERIFY(!bar.progress()->isTextVisible());

    bar.hide_progress();
    QVERIFY(!bar.progress()->isVisible());
    // A later run starts from an empty bar.
    bar.set_progress(0, 10);
    QCOMPARE(bar.progress()->value(), 0);
}

void TestSideBar::progress_bar_sits_under_the_status_line()
{
    SideBar bar;
    bar.resize(255, 700);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const int status_bottom = bar.status()->geometry().bottom();
    bar.set_progress(1, 2);
    // Showing the bar changes the layout through the event loop, so the geometry is polled instead
    // of read once.
    QTRY_VERIFY(bar.progress()->geometry().top() > bar.status()->geometry().bottom());
    QVERIFY(bar.progress()->geometry().bottom() < bar.height());
    QVERIFY(bar.progress()->height() <= 8);
    QVERIFY(bar.progress()->width() >= bar.status()->width() - 2);
    bar.hide_progress();
    // The space goes back to the section list.
    QTRY_COMPARE(bar.status()->geometry().bottom(), status_bottom);
}

QTEST_MAIN(TestSideBar)
#include "tst_side_bar.moc"
