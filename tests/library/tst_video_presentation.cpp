// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/video_presentation.h"
#include "support/library_fixture.h"
#include "library/database.h"
#include "library/video_row.h"

#include <QTest>

#include <optional>

using namespace orvela;

namespace {

// A row as the browser reads it back from the library.
VideoRow stored(test::LibraryFixture& library, const QVariantMap& values)
{
    // The values go in through the fixture and the id that add returns picks the row back out, so
    // the functions under test see database values and columns, not a row built by hand.
    const std::optional<VideoRow> row = fetch_video_by_id(library.db(), library.add(values));
    // QVERIFY can't be used here: on failure it returns without a value, and this helper must
    // return a row.
    Q_ASSERT(row);
    return *row;
}

} // namespace

// Checks the texts and numbers shown for videos. Qt Test calls the slot ending in _data first,
// then runs the slot of the same name once for each row it added. Most of the functions take plain
// values; hero_details and progress_ratio first store their values in a library and read the row
// back.
class TestVideoPresentation : public QObject {
    Q_OBJECT

private slots:
    void grid_texts_data();
    void grid_texts();
    void grid_column_count_data();
    void grid_column_count();
    void hero_seek_data();
    void hero_seek();
    void hero_details_data();
    void hero_details();
    void progress_ratio_data();
    void progress_ratio();
    void film_parts_lengths_data();
    void film_parts_lengths();
};

void TestVideoPresentation::grid_texts_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("more");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("status");
    // French keeps the singular for zero, so 0 reads "0 vidéo" just as 1 does, while the status
    // line writes "(s)" whatever the number.
    QTest::newRow("empty") << 0 << false << "0 vidéo"
                           << "0 vidéo(s) affichée(s).";
    QTest::newRow("one") << 1 << false << "1 vidéo"
                         << "1 vidéo(s) affichée(s).";
    QTest::newRow("full page") << 240 << false << "240 vidéos"
                               << "240 vidéo(s) affichée(s).";
    // The functions get the number of rows shown and a flag, not the total: 241 matches arrive as
    // 240 and true, hence "240+".
    QTest::newRow("241 found") << 240 << true << "240+ vidéos"
                               << "240 vidéo(s) affichée(s) · d'autres vidéos sont disponibles";
}

void TestVideoPresentation::grid_texts()
{
    QFETCH(int, rows);
    QFETCH(bool, more);
    // QTEST compares with the named column of the current data row, so these names must match the
    // addColumn calls.
    QTEST(grid_count_text(rows, more), "count");
    QTEST(grid_status_text(rows, more), "status");
}

void TestVideoPresentation::grid_column_count_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("700 counts as 900") << 700 << 3;
    // The step lies between 1199 and 1200: three columns below it, four from it on, and still four
    // at 4000.
    QTest::newRow("1199") << 1199 << 3;
    QTest::newRow("1200") << 1200 << 4;
    QTest::newRow("very wide") << 4000 << 4;
}

void TestVideoPresentation::grid_column_count()
{
    QFETCH(int, width);
    // The namespace is needed: inside this slot the bare name finds the slot itself, which takes
    // no argument, and the call would not compile.
    QTEST(orvela::grid_column_count(width), "columns");
}

// The expected position is 18 % of the duration, held between 18 and 90 seconds and given in
// milliseconds. A video of 45 seconds or less, or of unknown length, gets no position.
void TestVideoPresentation::hero_seek_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<qint64>("seek"); // -1: plays from its start
    QTest::newRow("unknown") << 0.0 << qint64(-1);
    QTest::newRow("30 s") << 30.0 << qint64(-1);
    QTest::newRow("exactly 45 s") << 45.0 << qint64(-1);
    // 18 % of 50 s is 9 s, which the floor raises to 18 s, or 18000 ms.
    QTest::newRow("50 s: floor of 18 s") << 50.0 << qint64(18000);
    // 300 s × 0.18 = 54 s lies between the two limits and is kept as it is.
    QTest::newRow("5 min: 18 %") << 300.0 << qint64(54000);
    QTest::newRow("10 min: 108 s, above the ceiling") << 600.0 << qint64(90000);
    QTest::newRow("2 h: ceiling of 90 s") << 7200.0 << qint64(90000);
}

void TestVideoPresentation::hero_seek()
{
    QFETCH(double, duration);
    QFETCH(qint64, seek);
    // An absent position becomes -1, which can't be mistaken for a real one.
    QCOMPARE(hero_seek_ms(duration).value_or(-1), seek);
}

// The expected text has two lines: what the video is, then its plays, seen state and favourite
// state. Parts that are not known are left out along with their bullet.
void TestVideoPresentation::hero_details_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("duration_label");
    QTest::addColumn<QString>("details");
    // 8168 s is 2 h 16 min 8 s, and the stored position of 2712 s is 45 min 12 s, the "repris à
    // 45:12" below.
    const QVariantMap film{{"title", "Heat"},   {"media_type", "Film"}, {"year", "1999"},
                           {"folder", "Films"}, {"duration", 8168},     {"progress_position", 2712},
                           {"play_count", 3},   {"favorite", 1},        {"watched", 0}};
    QTest::newRow("worked example") << film << "2:16:08"
                                    << "Film • 1999 • Films • 2:16:08 • repris à 45:12\n"
                                       "3 lecture(s) • non vu • favori";
    // The position of 2712 stays in the copy, yet the resume text must go once the duration is 0.
    QVariantMap no_duration = film;
    no_duration["duration"] = 0;
    QTest::newRow("position without stored duration")
        << no_duration << ""
        << "Film • 1999 • Films\n3 lecture(s) • non vu • favori";
    // At 42 seconds the length wins over the stored type, so "Short" replaces "Série" while the
    // episode number stays. The null play count reads as 0.
    QTest::newRow("protected short episode")
        << QVariantMap{{"media_type", "Série"},   {"season", 1},    {"episode", 5},
                       {"duration", 42},          {"protected", 1}, {"watched", 1},
                       {"play_count", QVariant()}}
        << "0:42"
        << "Short • S01E05 • 0:42 • protégé\n0 lecture(s) • vu • normal";
    // The episode title is what stands between S01E03 and 720p in the file name, with its dots
    // turned into spaces.
    QTest::newRow("episode with the title its file name gives")
        << QVariantMap{{"media_type", "Série"},
                       {"season", 1},
                       {"episode", 3},
                       {"folder", "Breaking Bad"},
                       {"path",
                        "/séries/Breaking Bad/Breaking.Bad.S01E03.And.the.Bags.in.the.River.720p.BluRay."
                        "x264-DEMAND.mkv"}}
        << ""
        << "Série • S01E03 · And the Bags in the River • Breaking Bad\n0 lecture(s) • non vu • normal";
    // A null season drops the S part instead of writing S00, and the bracketed 1080p stays out of
    // the title.
    QTest::newRow("episode numbered without seasons")
        << QVariantMap{{"media_type", "Série"},
                       {"season", QVariant()},
                       {"episode", 1071},
                       {"path", "/anime/One Piece - 1071 - The Time Has Come [1080p].mkv"}}
        << ""
        << "Série • E1071 · The Time Has Come\n0 lecture(s) • non vu • normal";
    // With no episode number, the date in the file name takes its place, written day first; the
    // words after it become the title.
    QTest::newRow("show named by its date")
        << QVariantMap{{"media_type", "Série"},
                       {"year", "2015"},
                       {"path", "/tv/The.Daily.Show.2015.07.22.Jon.Stewart.720p.HDTV.x264-BATV.mkv"}}
        << ""
        << "Série • 2015 • 22/07/2015 · Jon Stewart\n0 lecture(s) • non vu • normal";
    // The type decides whether the file name is read for an episode: S01E05 is ignored for a film.
    QTest::newRow("film whose name reads like an episode")
        << QVariantMap{{"media_type", "Film"}, {"path", "/films/Lost.S01E05.White.Rabbit.mkv"}} << ""
        << "Film\n0 lecture(s) • non vu • normal";
    // A null type falls back to "Vidéo", and a season without an episode adds nothing.
    QTest::newRow("nothing known") << QVariantMap{{"media_type", QVariant()}, {"season", 2}} << ""
                                   << "Vidéo\n0 lecture(s) • non vu • normal";
}

void TestVideoPresentation::hero_details()
{
    QFETCH(QVariantMap, values);
    QFETCH(QString, duration_label);
    // Built inside the slot, so each data row gets a fixture of its own, named after its tag.
    test::LibraryFixture library(QString::fromLatin1(QTest::currentDataTag()));
    QTEST(hero_details_text(stored(library, values), duration_label), "details");
}

void TestVideoPresentation::progress_ratio_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<double>("ratio");
    // The watched mark comes first: it gives a full bar even though the stored progress is 0.4.
    QTest::newRow("watched") << QVariantMap{{"watched", 1}, {"progress", 0.4}} << 1.0;
    // A stored progress is used before the play count is looked at.
    QTest::newRow("in progress") << QVariantMap{{"progress", 0.4}, {"play_count", 2}} << 0.4;
    QTest::newRow("two plays, no progress") << QVariantMap{{"play_count", 2}} << 0.18;
    // A null progress must count as a missing one, so the play count still decides.
    QTest::newRow("two plays, null progress")
        << QVariantMap{{"play_count", 2}, {"progress", QVariant()}} << 0.18;
    QTest::newRow("untouched") << QVariantMap{} << 0.0;
}

void TestVideoPresentation::progress_ratio()
{
    QFETCH(QVariantMap, values);
    test::LibraryFixture library(QStringLiteral("progress"));
    QTEST(progress_ratio_for_row(stored(library, values)), "ratio");
}

void TestVideoPresentation::film_parts_lengths_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one file") << "1:43" << 1 << "1:43";
    // The number of parts is added from two upwards; counts of 1 and 0 leave the label alone.
    QTest::newRow("two parts") << "1:43" << 2 << "1:43 en 2 parties";
    QTest::newRow("three discs") << "2:51:04" << 3 << "2:51:04 en 3 parties";
    QTest::newRow("length unknown") << "" << 2 << "";
    QTest::newRow("no count") << "0:09" << 0 << "0:09";
}

void TestVideoPresentation::film_parts_lengths()
{
    QFETCH(QString, label);
    QFETCH(int, parts);
    QFETCH(QString, shown);
    QCOMPARE(film_parts_duration_label(label, parts), shown);
}

// No widget is created here, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestVideoPresentation)
#include "tst_video_presentation.moc"
