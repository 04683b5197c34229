// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "dashboard/library_stats.h"
#include "library/extras_and_parts.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "support/test_environment.h"

#include <QTest>

using namespace orvela;

namespace {

// Checks the five home view counters that fetch_library_stats returns: total, in progress,
// favourites, series and shorts. Tests insert rows made from this struct into a fresh database,
// fetch the counters and compare them, often as one list in that order. They cover the exact
// limits of each counter, the rule that a protected video counts in the total alone, and the
// fallback to zeros when the query fails. The last test looks at the SQL text itself and its
// result columns.
struct Video {
    // The members are QVariant so that a test can store NULL as well as a number or a text.
    QVariant progress;
    QVariant duration;
    QVariant media_type;
    QVariant favorite;
    QVariant is_protected;
};

void insert_video(Database& db, const Video& video)
{
    // Never reset, so each video of the whole run gets its own path.
    static int counter = 0;
    db.execute("INSERT INTO videos (path, title, progress, duration, media_type, favorite, protected) "
               "VALUES (?, 'Vidéo', ?, ?, ?, ?, ?)",
               {QString("/films/%1.mkv").arg(++counter), video.progress, video.duration, video.media_type,
                video.favorite, video.is_protected});
}

// The order of this list is the one used in every expected list below, for example {1, 0, 0, 0, 1}
// for a lone short.
QList<qint64> as_list(const LibraryStats& stats)
{
    return {stats.total, stats.cont, stats.fav, stats.series, stats.shorts};
}

} // namespace

class TestLibraryStats : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void empty_library_counts_zero();
    void only_total_counts_protected_videos();
    void thresholds_data();
    void thresholds();
    void twelve_episodes_count_twelve();
    void failures_count_zero();
    void one_aggregate_statement();

private:
    Database m_db;
};

// Each data row of thresholds() runs under the same function name and still expects a total of 1,
// so the tests rely on an empty library being opened here every time.
void TestLibraryStats::init()
{
    test::make_app_dir(QString::fromLatin1(QTest::currentTestFunction()));
    // Comes after make_app_dir, since the database file belongs in the directory made for this
    // test.
    m_db.open(DB_FILE());
    setup_database(m_db);
}

void TestLibraryStats::cleanup()
{
    // After failures_count_zero the database is already closed, so this must also work a second
    // time.
    m_db.close();
}

void TestLibraryStats::empty_library_counts_zero()
{
    // SUM over no rows is NULL in SQL, and the counters have to read that as 0.
    QCOMPARE(as_list(fetch_library_stats(m_db)), (QList<qint64>{0, 0, 0, 0, 0}));
}

void TestLibraryStats::only_total_counts_protected_videos()
{
    // Stored as SQL NULL, which is what a column holds when nothing was ever measured or set.
    const QVariant null = QVariant::fromValue(nullptr);
    const QList<Video> videos{
        // Seven visible ones.
        {0.5, 30, "Série", 1, 0},      // resume, favourite, series, short
        {0.02, 60, "Série", 0, 0},     // series only
        {0.90, 59.9, "Film", 0, null}, // short only
        {0.3, 0, "Série", 0, 0},       // resume, series
        {null, null, null, 1, 0},      // favourite only
        {0, 1500, "Film", 0, 0},       // nothing
        {null, 2400, "Série", null, 0},
        // Three protected ones that would count everywhere.
        {0.5, 20, "Série", 1, 1},
        {0.4, 10, "Série", 1, 1},
        {0.6, 50, "Série", 1, 1},
    };
    for (const Video& video : videos) {
        insert_video(m_db, video);
    }

    const LibraryStats stats = fetch_library_stats(m_db);
    QCOMPARE(stats.total, 10);
    // The visible rows with 0.5 and 0.3. The ones at 0.02 and 0.90 sit on the limits and do not
    // count.
    QCOMPARE(stats.cont, 2);
    QCOMPARE(stats.fav, 2);
    // Four visible rows have the type "Série", including the one with no progress and no favourite
    // value.
    QCOMPARE(stats.series, 4);
    // 30 and 59.9 seconds count; 60 is too long and 0 is no length. The 59.9 row has NULL for
    // protected, which is read as not protected.
    QCOMPARE(stats.shorts, 2);
}

void TestLibraryStats::thresholds_data()
{
    QTest::addColumn<QVariant>("progress");
    QTest::addColumn<QVariant>("duration");
    QTest::addColumn<QVariant>("media_type");
    QTest::addColumn<QVariant>("favorite");
    QTest::addColumn<QList<qint64>>("expected");

    const QVariant null = QVariant::fromValue(nullptr);
    // Both ends of the progress range are excluded: 0.02 and 0.90 count nothing, 0.021 and 0.899
    // do.
    QTest::newRow("progress 0.02") << QVariant(0.02) << QVariant(0) << QVariant("Film") << QVariant(0)
                                   << QList<qint64>{1, 0, 0, 0, 0};
    QTest::newRow("progress 0.021") << QVariant(0.021) << QVariant(0) << QVariant("Film") << QVariant(0)
                                    << QList<qint64>{1, 1, 0, 0, 0};
    QTest::newRow("progress 0.899") << QVariant(0.899) << QVariant(0) << QVariant("Film") << QVariant(0)
                                    << QList<qint64>{1, 1, 0, 0, 0};
    QTest::newRow("progress 0.90") << QVariant(0.90) << QVariant(0) << QVariant("Film") << QVariant(0)
                                   << QList<qint64>{1, 0, 0, 0, 0};
    QTest::newRow("duration never measured") << null << null << null << null << QList<qint64>{1, 0, 0, 0, 0};
    // A short lasts more than 0 and less than 60 seconds, so 60 is out while 59.9 and 0.1 are in.
    QTest::newRow("duration 60") << QVariant(0) << QVariant(60) << QVariant("Film") << QVariant(0)
                                 << QList<qint64>{1, 0, 0, 0, 0};
    QTest::newRow("duration 59.9") << QVariant(0) << QVariant(59.9) << QVariant("Film") << QVariant(0)
                                   << QList<qint64>{1, 0, 0, 0, 1};
    QTest::newRow("duration 0.1") << QVariant(0) << QVariant(0.1) << QVariant("Film") << QVariant(0)
                                  << QList<qint64>{1, 0, 0, 0, 1};
    QTest::newRow("series, exact spelling")
        << QVariant(0) << QVariant(0) << QVariant("Série") << QVariant(0) << QList<qint64>{1, 0, 0, 1, 0};
    // The type is compared with its accent, so "Serie" is just another type and adds to the total
    // alone.
    QTest::newRow("series, unaccented")
        << QVariant(0) << QVariant(0) << QVariant("Serie") << QVariant(0) << QList<qint64>{1, 0, 0, 0, 0};
    QTest::newRow("favourite") << QVariant(0) << QVariant(0) << QVariant("Film") << QVariant(1)
                               << QList<qint64>{1, 0, 1, 0, 0};
}

void TestLibraryStats::thresholds()
{
    QFETCH(QVariant, progress);
    QFETCH(QVariant, duration);
    QFETCH(QVariant, media_type);
    QFETCH(QVariant, favorite);
    QFETCH(QList<qint64>, expected);

    insert_video(m_db, {progress, duration, media_type, favorite, 0});
    QCOMPARE(as_list(fetch_library_stats(m_db)), expected);

    // The same video protected counts in the total only.
    m_db.execute("UPDATE videos SET protected = 1");
    // Whatever the row expected before, four of the counters drop to 0 and the total stays 1.
    QCOMPARE(as_list(fetch_library_stats(m_db)), (QList<qint64>{1, 0, 0, 0, 0}));
}

// Episode files are counted, not shows.
void TestLibraryStats::twelve_episodes_count_twelve()
{
    for (int i = 0; i < 12; ++i) {
        insert_video(m_db, {0, 1500, "Série", 0, 0});
    }
    QCOMPARE(fetch_library_stats(m_db).series, 12);
}

void TestLibraryStats::failures_count_zero()
{
    insert_video(m_db, {0.5, 30, "Série", 1, 0});
    // Shows that every counter is 1 while the database works, so the zeros below come from the
    // failure and not from an empty table.
    QCOMPARE(as_list(fetch_library_stats(m_db)), (QList<qint64>{1, 1, 1, 1, 1}));

    m_db.close();
    QCOMPARE(as_list(fetch_library_stats(m_db)), (QList<qint64>{0, 0, 0, 0, 0}));

    // Opened without setup_database, so the query meets a database that answers but has no videos
    // table.
    Database without_table;
    without_table.open(APP_DIR() + "/other.db");
    QCOMPARE(as_list(fetch_library_stats(without_table)), (QList<qint64>{0, 0, 0, 0, 0}));
}

// Holds the query to a single pass over the videos, with one conditional sum for each counter
// besides the total.
void TestLibraryStats::one_aggregate_statement()
{
    const QString sql = library_stats_sql();
    QVERIFY(sql.startsWith("SELECT COUNT(*) AS total, "));
    // Over the videos the lists show: the aggregate, and the listed videos' one test.
    QVERIFY(sql.endsWith(QStringLiteral(" FROM videos WHERE ") + QLatin1String(LISTED_VIDEO_SQL)));
    // One for the aggregate and one inside the listed-video condition; a separate query per
    // counter would raise this.
    QCOMPARE(sql.count("SELECT"), 2);
    QCOMPARE(sql.count("SUM(CASE WHEN"), 4);
    // One test per conditional sum and none for the total. COALESCE turns a NULL flag into 0, so
    // such a video counts as visible.
    QCOMPARE(sql.count("COALESCE(protected,0)=0"), 4);
    QVERIFY(sql.contains("media_type='Série' AND COALESCE(protected,0)=0 THEN 1 ELSE 0 END) AS series"));

    Statement statement(m_db, sql);
    QCOMPARE(statement.column_count(), 5);
    QStringList names;
    for (int i = 0; i < statement.column_count(); ++i) {
        names << statement.column_name(i);
    }
    // Names and order of the columns are fixed together, and they match the order of as_list().
    QCOMPARE(names, (QStringList{"total", "cont", "fav", "series", "shorts"}));
}

QTEST_GUILESS_MAIN(TestLibraryStats)
#include "tst_library_stats.moc"
