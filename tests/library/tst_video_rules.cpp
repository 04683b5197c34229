// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>
#include <QVariant>

#include <sqlite3.h>

#include "library/browse_state.h"
#include "library/database.h"
#include "library/video_rules.h"
#include "support/library_fixture.h"

using namespace orvela;

// Holds the rules on progress and protection to one meaning in C++ and in SQL, since a video
// sorted one way by a list and another way by the window would be listed but refused, or the
// reverse. The remaining tests cover reading one record and the length limit of LIKE patterns.
class TestVideoRules : public QObject {
    Q_OBJECT

private slots:
    void in_progress_bounds_data();
    void in_progress_bounds();
    void protected_rule_agrees_with_the_lists_data();
    void protected_rule_agrees_with_the_lists();
    void protected_space_opens_only_unlocked();
    void fetch_video_by_id_reads_one_record();
    void like_pattern_limit();
};

// Both bounds are excluded: in progress means above 0.02 and below 0.90. Started has the lower
// bound alone, so 0.90 and 1.0 are started but no longer in progress.
void TestVideoRules::in_progress_bounds_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("in_progress");
    QTest::addColumn<bool>("started");

    QTest::newRow("untouched") << 0.0 << false << false;
    QTest::newRow("a glance, on the lower bound") << 0.02 << false << false;
    QTest::newRow("just past the lower bound") << 0.021 << true << true;
    QTest::newRow("half way") << 0.5 << true << true;
    QTest::newRow("just below the upper bound") << 0.899 << true << true;
    QTest::newRow("on the upper bound") << 0.90 << false << true;
    QTest::newRow("seen") << 1.0 << false << true;
}

// The C++ rule and the SQL the lists run must sort every value the same way.
void TestVideoRules::in_progress_bounds()
{
    QFETCH(double, progress);
    QFETCH(bool, in_progress);
    QFETCH(bool, started);

    QCOMPARE(is_in_progress(progress), in_progress);

    // An empty in-memory database will do, because the conditions are evaluated on a bound value
    // and read no table.
    Database db;
    db.open(QStringLiteral(":memory:"));
    // Both conditions are built around ?1, so a single bind feeds each place where the value
    // appears.
    const QString sql =
        QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END, CASE WHEN %2 THEN 1 ELSE 0 END")
            .arg(in_progress_sql(u"?1"), progress_started_sql(u"?1"));
    Statement statement(db, sql);
    statement.bind(1, progress);
    QVERIFY(statement.step());
    // Result columns count from 0, while the parameter above was bound as number 1.
    QCOMPARE(statement.value(0).toInt() == 1, in_progress);
    QCOMPARE(statement.value(1).toInt() == 1, started);
}

// Anything stored other than null or 0 protects the video. The odd values catch a rule that goes
// through an integer: 0.5 would be cut to 0 and the text would convert to 0, both wrongly
// unprotected.
void TestVideoRules::protected_rule_agrees_with_the_lists_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("is_protected");

    QTest::newRow("null") << QVariant() << false;
    QTest::newRow("0") << QVariant(0) << false;
    QTest::newRow("1") << QVariant(1) << true;
    QTest::newRow("2") << QVariant(2) << true;
    QTest::newRow("0.5") << QVariant(0.5) << true;
    QTest::newRow("text") << QVariant(QStringLiteral("oui")) << true;
}

// A row the lists leave out ("COALESCE(protected,0)=0") is one the window refuses to show,
// and the other way round.
void TestVideoRules::protected_rule_agrees_with_the_lists()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, is_protected);

    test::LibraryFixture library(QStringLiteral("video_rules_protected"));
    const qint64 id = library.add(
        {{QStringLiteral("title"), QStringLiteral("Clip")}, {QStringLiteral("protected"), stored}});
    const std::optional<VideoRow> row = fetch_video_by_id(library.db(), id);
    QVERIFY(row);
    QCOMPARE(is_protected_video(*row), is_protected);

    // The id is part of the query, so an empty result means that the protected condition left this
    // very row out.
    const bool listed =
        !library.db()
             .query_rows(QStringLiteral("SELECT * FROM videos WHERE COALESCE(protected,0)=0 AND id=?"), {id})
             .isEmpty();
    QCOMPARE(!listed, is_protected);

    // A default state has no protected space open, so protection alone decides here.
    BrowseState home;
    QCOMPARE(may_show_video(*row, home), !is_protected);
    BrowseState unlocked;
    // Section and unlock are both set, and then the row may be shown whether it is protected or
    // not.
    unlocked.active_filter = SectionKey::Protected;
    unlocked.protected_unlocked = true;
    QVERIFY(may_show_video(*row, unlocked));
}

void TestVideoRules::protected_space_opens_only_unlocked()
{
    BrowseState state;
    // Being in the protected section is not enough without the unlock. An unprotected video may be
    // played either way.
    state.active_filter = SectionKey::Protected;
    QVERIFY(!protected_space_open(state));
    QVERIFY(!may_play_protected(true, state));
    QVERIFY(may_play_protected(false, state));
    state.protected_unlocked = true;
    QVERIFY(protected_space_open(state));
    QVERIFY(may_play_protected(true, state));
    // Unlocked but looking at another section: closed again.
    state.active_filter = SectionKey::All;
    QVERIFY(!protected_space_open(state));
    QVERIFY(!may_play_protected(true, state));
}

void TestVideoRules::fetch_video_by_id_reads_one_record()
{
    test::LibraryFixture library(QStringLiteral("video_rules_fetch"));
    const qint64 first = library.add({{QStringLiteral("title"), QStringLiteral("One")}});
    // Two records are stored, so a query that ignored the id could not pass by returning the first
    // one.
    const qint64 second = library.add({{QStringLiteral("title"), QStringLiteral("Two")}});

    const std::optional<VideoRow> row = fetch_video_by_id(library.db(), second);
    QVERIFY(row);
    QCOMPARE(row->id(), second);
    QCOMPARE(row->title(), QStringLiteral("Two"));
    // The sum plus 10 lies above both ids, so no record has it and the result is empty.
    QVERIFY(!fetch_video_by_id(library.db(), first + second + 10));

    library.db().close();
    // A closed database throws instead of returning an empty result, which keeps "could not read"
    // apart from "no such video".
    QVERIFY_THROWS_EXCEPTION(DatabaseError, fetch_video_by_id(library.db(), first));
}

void TestVideoRules::like_pattern_limit()
{
    test::LibraryFixture library(QStringLiteral("video_rules_like"));
    Database& db = library.db();
    // A negative new value makes sqlite3_limit return the current limit without changing it.
    const int limit = sqlite3_limit(db.handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
    // The lengths below subtract 2 from the limit and need something left over.
    QVERIFY(limit > 2);

    // Two percent signs and limit - 2 letters make exactly the limit: for a limit of 10, 8 letters
    // and 2 signs. One more letter is then already too long.
    const QString fits = QLatin1Char('%') + QString(limit - 2, QLatin1Char('x')) + QLatin1Char('%');
    const QString too_long = fits + QLatin1Char('x');
    QVERIFY(db.like_pattern_fits(fits));
    QVERIFY(!db.like_pattern_fits(too_long));
    // Counted in UTF-8 bytes, as SQLite counts: two-byte letters overflow at half the length.
    QVERIFY(!db.like_pattern_fits(QString(limit / 2 + 1, QChar(0x00E9))));

    // What the check protects from: SQLite's own refusal of the longer pattern.
    db.query_rows(QStringLiteral("SELECT 'x' LIKE ?"), {fits});
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db.query_rows(QStringLiteral("SELECT 'x' LIKE ?"), {too_long}));

    db.close();
    // With the database closed, the check accepts the pattern it refused a moment ago, so a true
    // answer does not promise that a query can run.
    QVERIFY(db.like_pattern_fits(too_long));
}

QTEST_GUILESS_MAIN(TestVideoRules)
#include "tst_video_rules.moc"
