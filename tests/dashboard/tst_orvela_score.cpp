// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>

#include <QTest>

#include "support/library_fixture.h"
#include "dashboard/orvela_score.h"
#include "library/video_row.h"

using namespace orvela;
using orvela::test::LibraryFixture;

// Checks the Orvela score of a video and the badge text made from it. The data-driven test stores
// play count, favourite, progress, watched and last opening in a fresh library, reads the row
// back, and compares the score and its label. The expected numbers fit a base of 48 with a bonus
// for each sign of interest, and 50 stands for a score that cannot be known. A last test covers a
// record with no columns at all and a row that comes from no table.
class TestOrvelaScore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void score_data();
    void score();
    void empty_record();

private:
    std::unique_ptr<LibraryFixture> m_library;
    // Counts up for each data row, so every fixture gets a name of its own.
    int m_run = 0;
};

void TestOrvelaScore::init()
{
    m_library = std::make_unique<LibraryFixture>(QStringLiteral("score_%1").arg(++m_run));
}

void TestOrvelaScore::cleanup()
{
    m_library.reset();
}

// The rows isolate the bonuses first seen together: 18 for a favourite, 12 for progress under way,
// 4 per play up to 22, 6 for watched and 6 for opened, all on top of 48.
void TestOrvelaScore::score_data()
{
    QTest::addColumn<QVariant>("play_count");
    QTest::addColumn<QVariant>("favorite");
    QTest::addColumn<QVariant>("progress");
    QTest::addColumn<QVariant>("watched");
    QTest::addColumn<QVariant>("last_opened");
    QTest::addColumn<int>("expected");

    const QVariant null;
    const QVariant opened(QStringLiteral("2024-03-01 20:15:00"));
    QTest::newRow("never touched") << QVariant(0) << QVariant(0) << QVariant(0.0) << QVariant(0) << null
                                   << 48;
    // NULL in every column scores like an untouched video; it is not taken as damage.
    QTest::newRow("all null") << null << null << null << null << null << 48;
    // 48 + 8 for two plays + 18 + 12 + 6 = 92.
    QTest::newRow("favourite in progress, played twice, opened")
        << QVariant(2) << QVariant(1) << QVariant(0.5) << QVariant(0) << opened << 92;
    // 48 + 22 for the capped plays + 18 + 6 for watched + 6 for opened = 100, and the score stops
    // at 99. Progress 1.0 is past the range and adds nothing.
    QTest::newRow("watched favourite played 10 times, opened: 100 shown as 99")
        << QVariant(10) << QVariant(1) << QVariant(1.0) << QVariant(1) << opened << 99;
    // The limits 0.02 and 0.9 are outside the range that earns the 12 points, so both stay at 48,
    // while 0.89 gives 60.
    QTest::newRow("progress exactly 0.9")
        << QVariant(0) << QVariant(0) << QVariant(0.9) << QVariant(0) << null << 48;
    QTest::newRow("progress exactly 0.02")
        << QVariant(0) << QVariant(0) << QVariant(0.02) << QVariant(0) << null << 48;
    QTest::newRow("progress 0.89") << QVariant(0) << QVariant(0) << QVariant(0.89) << QVariant(0) << null
                                   << 60;
    QTest::newRow("five plays: 20") << QVariant(5) << QVariant(0) << QVariant(0.0) << QVariant(0) << null
                                    << 68;
    // Six plays would be 24, over the cap, so the score is 48 + 22 = 70. A billion plays end at
    // the same 70.
    QTest::newRow("six plays: capped at 22")
        << QVariant(6) << QVariant(0) << QVariant(0.0) << QVariant(0) << null << 70;
    QTest::newRow("watched only") << QVariant(0) << QVariant(0) << QVariant(1.0) << QVariant(1) << null << 54;
    QTest::newRow("opened only") << QVariant(0) << QVariant(0) << QVariant(0.0) << QVariant(0) << opened
                                 << 54;
    // An empty text counts as never opened, so the 6 points are not given.
    QTest::newRow("opened as empty text") << QVariant(0) << QVariant(0) << QVariant(0.0) << QVariant(0)
                                          << QVariant(QString::fromLatin1("")) << 48;
    // A number stored as text is still read as a number: 48 + 18 = 66.
    QTest::newRow("favourite stored as text")
        << QVariant(0) << QVariant(QStringLiteral("1")) << QVariant(0.0) << QVariant(0) << null << 66;
    // One unreadable value discards the rest: the favourite, the progress and the opening would
    // otherwise have added 36.
    QTest::newRow("play count that is no number: 50")
        << QVariant(QStringLiteral("often")) << QVariant(1) << QVariant(0.5) << QVariant(0) << opened << 50;
    QTest::newRow("progress that is no number: 50")
        << QVariant(0) << QVariant(0) << QVariant(QStringLiteral("half")) << QVariant(0) << null << 50;
    // A value that is a number but out of range is treated the same way, instead of lowering the
    // score or being clamped.
    QTest::newRow("negative play count: damaged, 50")
        << QVariant(-20) << QVariant(0) << QVariant(0.0) << QVariant(0) << null << 50;
    QTest::newRow("favourite 2: damaged, 50")
        << QVariant(0) << QVariant(2) << QVariant(0.0) << QVariant(0) << null << 50;
    QTest::newRow("progress 5: damaged, 50")
        << QVariant(0) << QVariant(0) << QVariant(5.0) << QVariant(0) << null << 50;
    QTest::newRow("a billion plays: capped at 22")
        << QVariant(1000000000) << QVariant(0) << QVariant(0.0) << QVariant(0) << null << 70;
}

void TestOrvelaScore::score()
{
    QFETCH(QVariant, play_count);
    QFETCH(QVariant, favorite);
    QFETCH(QVariant, progress);
    QFETCH(QVariant, watched);
    QFETCH(QVariant, last_opened);
    QFETCH(int, expected);

    LibraryFixture& f = *m_library;
    const qint64 id = f.add({{"title", "Clip"},
                             {"play_count", play_count},
                             {"favorite", favorite},
                             {"progress", progress},
                             {"watched", watched},
                             {"last_opened", last_opened}});
    const QList<VideoRow> rows = f.db().query_rows(QStringLiteral("SELECT * FROM videos WHERE id=?"), {id});
    // Ends the test before first() is called on an empty list.
    QCOMPARE(rows.size(), 1);

    QCOMPARE(orvela_score_for_row(rows.first()), expected);
    QCOMPARE(orvela_score_label_for_row(rows.first()), QStringLiteral("💜 %1%").arg(expected));
}

void TestOrvelaScore::empty_record()
{
    // A row without columns gets the unknown score of 50, but an empty label, so no badge claims a
    // score for it.
    QCOMPARE(orvela_score_for_row(VideoRow()), 50);
    QCOMPARE(orvela_score_label_for_row(VideoRow()), QString());

    // The badge text as the cards show it.
    const QList<VideoRow> rows = m_library->db().query_rows(
        QStringLiteral("SELECT 2 AS play_count, 1 AS favorite, 0.5 AS progress, 0 AS watched, "
                       "'2024-01-01 00:00:00' AS last_opened"));
    // The row comes from a plain SELECT without a table, so the column names are all the label
    // needs. The sum is again 48 + 8 + 18 + 12 + 6 = 92.
    QCOMPARE(orvela_score_label_for_row(rows.first()), QString::fromUtf8("\xF0\x9F\x92\x9C 92%"));
}

QTEST_GUILESS_MAIN(TestOrvelaScore)
#include "tst_orvela_score.moc"
