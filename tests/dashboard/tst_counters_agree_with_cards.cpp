// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions/library_diagnosis.h"
#include "actions/video_flags.h"
#include "library/video_presentation.h"
#include "dashboard/library_stats.h"
#include "dashboard/orvela_score.h"
#include "dashboard/recommendation_queries.h"
#include "library/video_rules.h"
#include "support/library_fixture.h"

#include <QTest>

#include <memory>

using namespace orvela;

// A library file may hold anything in its numeric columns. Whatever a card shows for such a
// value, the home view's counters, the lists, the diagnosis, the score and the toggles read
// the same way.
class TestCountersAgreeWithCards : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void odd_value_reads_alike_everywhere_data();
    void odd_value_reads_alike_everywhere();

private:
    // Rebuilt for every data row, so the single video a row adds is the whole library and each
    // counter can only be 0 or 1.
    std::unique_ptr<test::LibraryFixture> m_library;
    // Numbers the fixtures agree_1, agree_2 and so on, since init() runs before every data row and
    // each library needs its own name.
    int m_run = 0;
};

void TestCountersAgreeWithCards::init()
{
    m_library = std::make_unique<test::LibraryFixture>(QStringLiteral("agree_%1").arg(++m_run));
}

void TestCountersAgreeWithCards::cleanup()
{
    m_library.reset();
}

// Each row holds one SQL assignment and the four readings expected after it. The readings not
// touched by the assignment keep their sane values, so a row also shows that one odd column does
// not disturb the others.
void TestCountersAgreeWithCards::odd_value_reads_alike_everywhere_data()
{
    // The video is a favourite, half seen, 30 s long and open, until the one column is
    // given the odd value.
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<bool>("favorite");
    QTest::addColumn<bool>("in_progress");
    QTest::addColumn<bool>("is_short");
    QTest::addColumn<bool>("is_protected");

    QTest::newRow("sane") << "favorite = 1" << true << true << true << false;
    // A favourite is exactly 1 in value: 2, -1 and 0.5 are all read as not favourite, while 1.0
    // and the text '1' are.
    QTest::newRow("favorite 2") << "favorite = 2" << false << true << true << false;
    QTest::newRow("favorite -1") << "favorite = -1" << false << true << true << false;
    QTest::newRow("favorite 0.5") << "favorite = 0.5" << false << true << true << false;
    QTest::newRow("favorite 2.5") << "favorite = 2.5" << false << true << true << false;
    QTest::newRow("favorite 1.0") << "favorite = 1.0" << true << true << true << false;
    QTest::newRow("favorite as text") << "favorite = '1'" << true << true << true << false;
    QTest::newRow("favorite as words") << "favorite = 'oui'" << false << true << true << false;
    QTest::newRow("favorite empty text") << "favorite = ''" << false << true << true << false;
    QTest::newRow("favorite NaN") << "favorite = 'NaN'" << false << true << true << false;
    QTest::newRow("favorite 1e300") << "favorite = 1e300" << false << true << true << false;
    QTest::newRow("favorite: largest integer")
        << "favorite = 9223372036854775807" << false << true << true << false;
    QTest::newRow("favorite NULL") << "favorite = NULL" << false << true << true << false;
    QTest::newRow("favorite blob") << "favorite = X'01'" << false << true << true << false;
    QTest::newRow("progress 5") << "progress = 5" << true << false << true << false;
    // Out of range or not a number means not in progress, with no clamping: -0.5, 5 and '12abc'
    // all give false, although '12abc' starts with digits. The text '0.5' is still read as the
    // number.
    QTest::newRow("progress -0.5") << "progress = -0.5" << true << false << true << false;
    QTest::newRow("progress as text") << "progress = '0.5'" << true << true << true << false;
    QTest::newRow("progress 12abc") << "progress = '12abc'" << true << false << true << false;
    QTest::newRow("progress 1e300") << "progress = 1e300" << true << false << true << false;
    QTest::newRow("progress NULL") << "progress = NULL" << true << false << true << false;
    // A short needs a real positive length. Negative, huge and non-numeric durations are all read
    // as not short.
    QTest::newRow("duration -30") << "duration = -30" << true << true << false << false;
    QTest::newRow("duration as text") << "duration = '30'" << true << true << true << false;
    QTest::newRow("duration as words") << "duration = 'abc'" << true << true << false << false;
    QTest::newRow("duration 1e300") << "duration = 1e300" << true << true << false << false;
    QTest::newRow("duration: smallest integer")
        << "duration = -9223372036854775808" << true << true << false << false;
    // Protection leans the other way from the favourite flag: whatever is stored hides the video
    // unless it is NULL or zero. So 0.5, 'oui' and 'NaN' protect, while '0' as text does not.
    QTest::newRow("protected 1") << "protected = 1" << true << true << true << true;
    QTest::newRow("protected 2") << "protected = 2" << true << true << true << true;
    QTest::newRow("protected 0.5") << "protected = 0.5" << true << true << true << true;
    QTest::newRow("protected -1") << "protected = -1" << true << true << true << true;
    QTest::newRow("protected as words") << "protected = 'oui'" << true << true << true << true;
    QTest::newRow("protected NaN") << "protected = 'NaN'" << true << true << true << true;
    QTest::newRow("protected NULL") << "protected = NULL" << true << true << true << false;
    QTest::newRow("protected 0 as text") << "protected = '0'" << true << true << true << false;
}

// Adds one sane video, damages one column, then asks each reader in turn. The toggle comes near
// the end because it writes to the row, and the earlier checks depend on the favorite value still
// being the odd one.
void TestCountersAgreeWithCards::odd_value_reads_alike_everywhere()
{
    QFETCH(QString, assignment);
    QFETCH(bool, favorite);
    QFETCH(bool, in_progress);
    QFETCH(bool, is_short);
    QFETCH(bool, is_protected);

    test::LibraryFixture& f = *m_library;
    const qint64 id = f.add({{"title", "Clip"},
                             {"favorite", 1},
                             {"progress", 0.5},
                             {"duration", 30},
                             {"protected", 0},
                             {"media_type", "Film"}});
    // The assignment is spliced into the SQL rather than bound, so that the literal reaches SQLite
    // as written: 1.0, '1' and X'01' are different kinds of value. Only the id is a bound
    // parameter.
    f.db().execute(QStringLiteral("UPDATE videos SET %1 WHERE id=?").arg(assignment), {id});
    const std::optional<VideoRow> row = fetch_video_by_id(f.db(), id);
    // A failed QVERIFY returns from the test, which keeps the dereferences below from touching an
    // empty optional.
    QVERIFY(row);

    // What the card and the hero show.
    const QString details = hero_details_text(*row, QString());
    // The favourite mark is the last item of the details text, so looking at the end is enough.
    QCOMPARE(details.endsWith(QStringLiteral("• favori")), favorite);
    QCOMPARE(is_in_progress(row->real(QStringLiteral("progress"))), in_progress);
    QCOMPARE(is_short_video(*row), is_short);
    QCOMPARE(is_protected_video(*row), is_protected);

    // The home view's counters leave protected videos out.
    const LibraryStats stats = fetch_library_stats(f.db());
    QCOMPARE(stats.total, qint64(1));
    // With "protected = 1" the video is a favourite, in progress and short, yet these three
    // counters expect 0 while the total stays 1.
    QCOMPARE(stats.fav, qint64(favorite && !is_protected));
    QCOMPARE(stats.cont, qint64(in_progress && !is_protected));
    QCOMPARE(stats.shorts, qint64(is_short && !is_protected));

    // The diagnosis counts every video.
    const LibraryDiagnosis diagnosis = diagnose_library(f.db());
    QCOMPARE(diagnosis.protected_videos, int(is_protected));
    // Not masked by is_protected: for "protected = 2" this expects 1 where stats.cont above
    // expects 0.
    QCOMPARE(diagnosis.in_progress, int(in_progress));
    QCOMPARE(diagnosis.shorts, int(is_short));

    // The lists hide what the rule protects, and the Continue row holds what is under way.
    QCOMPARE(test::ids_of(fetch_recent_rows(f.db())).contains(id), !is_protected);
    // Needs both conditions, as the Continue row is a list like any other and hides protected
    // videos too.
    QCOMPARE(test::ids_of(fetch_continue_rows(f.db())).contains(id), in_progress && !is_protected);

    // A damaged value makes the whole score unknown: 50, as for a row that cannot be read.
    const bool damaged = row->is_damaged_number(QStringLiteral("favorite")) ||
                         row->is_damaged_number(QStringLiteral("progress"));
    // The row itself says whether a number is damaged, so the table needs no column for it. Rows
    // with undamaged values make no claim about the score here.
    if (damaged) {
        QCOMPARE(orvela_score_for_row(*row), 50);
    }

    // A toggle writes the opposite of what was shown.
    QCOMPARE(toggle_favorite_flag(f.db(), id), std::optional<int>(favorite ? 0 : 1));
    // Any protecting value goes to 0, not to its arithmetic opposite: "protected = 2" and
    // "protected = 'oui'" both expect 0, and NULL expects 1.
    QCOMPARE(next_protected_value(f.db(), id), std::optional<int>(is_protected ? 0 : 1));
}

QTEST_GUILESS_MAIN(TestCountersAgreeWithCards)
#include "tst_counters_agree_with_cards.moc"
