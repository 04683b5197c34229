// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include "app/app_paths.h"
#include "dashboard/dashboard_sections.h"
#include "dashboard/recommendation_memo.h"
#include "dashboard/recommendation_queries.h"
#include "library/database.h"
#include "support/library_fixture.h"

using namespace orvela;
using orvela::test::LibraryFixture;

// Checks that the memo hands back a kept list while the library stands still and computes it again
// once a write has happened, whichever connection made it. The tests wrap the computation in a
// counting lambda or compare the memo's answer with a fresh read, so a stale answer and a needless
// query both show. Each test builds its own LibraryFixture, and the memo must be filled before a
// write for that write to prove anything.
class TestRecommendationMemo : public QObject {
    Q_OBJECT

private slots:
    void kept_until_the_library_changes_data();
    void kept_until_the_library_changes();
    void failed_list_is_not_kept();
    void counters_follow_every_change();
    void sections_agree_with_fresh_lists_after_each_change();
};

void TestRecommendationMemo::kept_until_the_library_changes_data()
{
    // The tag names the case in the test output and also the fixture; the column selects the write
    // made in the test body.
    QTest::addColumn<QString>("change");
    QTest::newRow("flag through the window's connection") << "own";
    QTest::newRow("commit by another connection") << "other";
    QTest::newRow("row removed") << "delete";
}

// The window's connection is the memo's; a scan or a test writes through another one.
void TestRecommendationMemo::kept_until_the_library_changes()
{
    QFETCH(QString, change);
    LibraryFixture library(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    // Alien leads with 3 plays against 1. Raising Aliens to 9 or deleting Alien both put Aliens
    // first, so one closing check serves the three cases.
    const qint64 first = library.add({{"title", "Alien"}, {"play_count", 3}});
    library.add({{"title", "Aliens"}, {"play_count", 1}});
    Database window;
    window.open(DB_FILE());
    RecommendationMemo memo(window);

    int computed = 0;
    // Counts its own runs, so a call answered from memory leaves computed as it was.
    const auto trending = [&] {
        ++computed;
        return fetch_trending_rows(window, 30);
    };
    const QList<VideoRow> before = memo.remembered(QStringLiteral("trending"), trending);
    QCOMPARE(before.size(), 2);
    QCOMPARE(memo.remembered(QStringLiteral("trending"), trending), before);
    QCOMPARE(computed, 1);
    // Reading changes nothing.
    window.query_rows(QStringLiteral("SELECT * FROM videos"));
    QCOMPARE(memo.remembered(QStringLiteral("trending"), trending), before);
    QCOMPARE(computed, 1);

    if (change == QLatin1String("own")) {
        window.execute(QStringLiteral("UPDATE videos SET play_count = 9 WHERE title = 'Aliens'"));
    } else if (change == QLatin1String("other")) {
        library.db().execute(QStringLiteral("UPDATE videos SET play_count = 9 WHERE title = 'Aliens'"));
    } else {
        library.db().execute(QStringLiteral("DELETE FROM videos WHERE id = ?"), {first});
    }
    const QList<VideoRow> after = memo.remembered(QStringLiteral("trending"), trending);
    QCOMPARE(computed, 2);
    QCOMPARE(after, fetch_trending_rows(window, 30));
    // Without this, a write that left the list alone would let a stale answer pass the comparison
    // above.
    QVERIFY(after != before);
    QCOMPARE(after.first().title(), QStringLiteral("Aliens"));
}

void TestRecommendationMemo::failed_list_is_not_kept()
{
    LibraryFixture library(QStringLiteral("failed_list"));
    library.add({{"title", "Alien"}});
    RecommendationMemo memo(library.db());
    // The explicit return type makes the lambda yield a list although it throws before returning
    // one.
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError, memo.remembered(QStringLiteral("broken"), [&]() -> QList<VideoRow> {
            return library.db().query_rows(QStringLiteral("SELECT * FROM no_such_table"));
        }));
    QCOMPARE(memo.size(), 0);
    int computed = 0;
    // Same key, and no write since the failure: the lambda runs here because the failed attempt
    // left no entry behind.
    memo.remembered(QStringLiteral("broken"), [&] {
        ++computed;
        return QList<VideoRow>{};
    });
    QCOMPARE(computed, 1);
}

void TestRecommendationMemo::counters_follow_every_change()
{
    LibraryFixture library(QStringLiteral("counters_follow"));
    const qint64 id = library.add({{"title", "Alien"}});
    Database window;
    window.open(DB_FILE());
    RecommendationMemo memo(window);
    QCOMPARE(memo.library_stats().total, 1);
    QCOMPARE(memo.library_stats().fav, 0);

    window.execute(QStringLiteral("UPDATE videos SET favorite = 1 WHERE id = ?"), {id});
    QCOMPARE(memo.library_stats().fav, 1);
    // Of the two rows, the one with a duration of 12 is counted in shorts; Alien, added without a
    // duration, is not.
    library.add({{"title", "Court"}, {"duration", 12}});
    QCOMPARE(memo.library_stats().total, 2);
    QCOMPARE(memo.library_stats().shorts, 1);
    library.db().execute(QStringLiteral("DELETE FROM videos"));
    QCOMPARE(memo.library_stats().total, 0);
    QCOMPARE(memo.library_stats().fav, 0);
}

// What the home view shows from memory is what it would read afresh, after each kind of write.
void TestRecommendationMemo::sections_agree_with_fresh_lists_after_each_change()
{
    LibraryFixture library(QStringLiteral("sections_agree"));
    QList<qint64> ids;
    // Three shows of four episodes; i % 3 and i % 4 together give each show one episode at each
    // play count from 0 to 3.
    for (int i = 0; i < 12; ++i) {
        ids << library.add({{"title", QStringLiteral("Show %1").arg(i % 3)},
                            {"folder", QStringLiteral("Show %1").arg(i % 3)},
                            {"media_type", "Série"},
                            {"season", 1},
                            {"episode", i},
                            {"play_count", i % 4}});
    }
    RecommendationMemo memo(library.db());
    // The writes pile up from one round to the next. None touches ids[2], the selection, so the
    // reference stays valid throughout.
    const QStringList writes{
        QStringLiteral("UPDATE videos SET favorite = 1 WHERE id = %1").arg(ids[3]),
        QStringLiteral("UPDATE videos SET progress = 0.5, last_opened = '2030-01-01 10:00:00' WHERE id = %1")
            .arg(ids[5]),
        QStringLiteral("UPDATE videos SET protected = 1 WHERE id = %1").arg(ids[0]),
        QStringLiteral("UPDATE videos SET watched = 1 WHERE id = %1").arg(ids[1]),
        QStringLiteral("DELETE FROM videos WHERE id = %1").arg(ids[7]),
    };
    const auto same = [](const QList<DashboardSection>& a, const QList<DashboardSection>& b) {
        // Equal sizes are settled first, so b[i] stays in range; order counts as well as content.
        if (a.size() != b.size()) {
            return false;
        }
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i].title != b[i].title || a[i].rows != b[i].rows) {
                return false;
            }
        }
        return true;
    };
    for (const QString& write : writes) {
        // Fills the memo before the write; on the first round an empty memo could not give a stale
        // answer.
        fetch_smart_dashboard_sections(library.db(), BrowseState{}, ids[2], &memo);
        library.db().exec(write);
        const auto remembered = fetch_smart_dashboard_sections(library.db(), BrowseState{}, ids[2], &memo);
        QVERIFY2(same(remembered, fetch_smart_dashboard_sections(library.db(), BrowseState{}, ids[2])),
                 qPrintable(write));
        // Shows that the sections did go through the memo; otherwise the agreement above would
        // prove nothing.
        QVERIFY(memo.size() > 0);
    }
}

QTEST_GUILESS_MAIN(TestRecommendationMemo)
#include "tst_recommendation_memo.moc"
