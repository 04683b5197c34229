// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "library/video_presentation.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/video_row.h"
#include "library/video_rules.h"
#include "media/video_duration.h"
#include "support/test_environment.h"

#include <QRegularExpression>
#include <QTest>

using namespace orvela;

// Odd values a library file may hold in its numeric columns, stored by SQLite itself and read
// back as the program reads them: the number each gives, and what the user is shown.
class TestStoredNumbers : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function, so all data rows share one database.
    // The order counts: the directory comes before the file path is asked for, and the database is
    // opened before its tables are set up.
    void initTestCase()
    {
        test::make_app_dir(QStringLiteral("stored-numbers"));
        m_db.open(DB_FILE());
        setup_database(m_db);
    }

    // Qt Test pairs this with the test function by the _data suffix. Each row must stream its
    // values in the order and types of the columns declared here, and the QFETCH names and types
    // must match them too.
    void odd_values_read_as_a_person_would_data()
    {
        QTest::addColumn<QString>("assignments"); // SQL, as a damaged file would hold it
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("number"); // an invalid QVariant: damaged, shown as unknown
        QTest::addColumn<QString>("plays");
        QTest::addColumn<QString>("episode"); // expected in the details; empty: no episode label
        QTest::addColumn<QString>("duration");

        const QVariant damaged;
        QTest::newRow("sane episode") << "season = 2, episode = 5"
                                      << "season" << QVariant(2.0) << "0 lecture(s)"
                                      << "S02E05"
                                      << "";
        // This is the minimum of a signed 64-bit integer, whose negation overflows. Only the
        // season is lost: the label falls back to E03.
        QTest::newRow("season: smallest integer") << "season = -9223372036854775808, episode = 3"
                                                  << "season" << damaged << "0 lecture(s)"
                                                  << "E03"
                                                  << "";
        // A double this large has no qint64 equivalent, and casting it is undefined in C++. The
        // season is valid here, yet without an episode no label is expected at all.
        QTest::newRow("episode as 1e300") << "season = 1, episode = 1e300"
                                          << "episode" << damaged << "0 lecture(s)"
                                          << ""
                                          << "";
        QTest::newRow("play count: smallest integer") << "play_count = -9223372036854775808"
                                                      << "play_count" << damaged << "lectures : inconnu"
                                                      << ""
                                                      << "";
        QTest::newRow("play count 1e300") << "play_count = 1e300"
                                          << "play_count" << damaged << "lectures : inconnu"
                                          << ""
                                          << "";
        QTest::newRow("play count as words") << "play_count = 'beaucoup'"
                                             << "play_count" << damaged << "lectures : inconnu"
                                             << ""
                                             << "";
        QTest::newRow("play count as a blob") << "play_count = X'0102'"
                                              << "play_count" << damaged << "lectures : inconnu"
                                              << ""
                                              << "";
        // NULL is not damage: it reads as a valid 0.0 and shows zero plays, where an unreadable
        // count shows "inconnu".
        QTest::newRow("play count NULL") << "play_count = NULL"
                                         << "play_count" << QVariant(0.0) << "0 lecture(s)"
                                         << ""
                                         << "";
        QTest::newRow("play count 12") << "play_count = 12"
                                       << "play_count" << QVariant(12.0) << "12 lecture(s)"
                                       << ""
                                       << "";
        // 1e15 fits in a qint64, so this row needs a limit on plausible durations and not just
        // protection from overflow.
        QTest::newRow("duration of 31 700 years") << "duration = 1e15"
                                                  << "duration" << damaged << "0 lecture(s)"
                                                  << ""
                                                  << "";
        QTest::newRow("duration 1e300 as text") << "duration = '1e300'"
                                                << "duration" << damaged << "0 lecture(s)"
                                                << ""
                                                << "";
        QTest::newRow("negative duration") << "duration = -5"
                                           << "duration" << damaged << "0 lecture(s)"
                                           << ""
                                           << "";
        // 90 seconds is 1 × 60 + 30, hence 1:30. The other rows expect an empty duration text.
        QTest::newRow("duration of 90 s") << "duration = 90"
                                          << "duration" << QVariant(90.0) << "0 lecture(s)"
                                          << ""
                                          << "1:30";
        QTest::newRow("progress 5") << "progress = 5"
                                    << "progress" << damaged << "0 lecture(s)"
                                    << ""
                                    << "";
        // The fraction also exercises the integer read, which must truncate 0.5 to 0.
        QTest::newRow("progress 0.5") << "progress = 0.5"
                                      << "progress" << QVariant(0.5) << "0 lecture(s)"
                                      << ""
                                      << "";
    }

    void odd_values_read_as_a_person_would()
    {
        QFETCH(QString, assignments);
        QFETCH(QString, column);
        QFETCH(QVariant, number);
        QFETCH(QString, plays);
        QFETCH(QString, episode);
        QFETCH(QString, duration);

        // The database outlives each data row, so the previous video has to go for the single-row
        // check below to hold.
        m_db.exec(QStringLiteral("DELETE FROM videos"));
        // The path contains S02E05 on purpose of no column: rows expecting no episode label would
        // fail if the details took one from the file name.
        m_db.exec(QStringLiteral("INSERT INTO videos (path, title, media_type) VALUES "
                                 "('/v/Show.S02E05.mkv', 'Show', 'Série')"));
        // The assignments are spliced in as SQL, not bound, because they may set several columns
        // and must keep their literal form: integer, real, text, blob or NULL.
        m_db.exec(QStringLiteral("UPDATE videos SET %1").arg(assignments));
        const QList<VideoRow> rows = m_db.query_rows(QStringLiteral("SELECT * FROM videos"));
        // QCOMPARE leaves the function on failure, so first() is not reached with an empty list.
        QCOMPARE(rows.size(), 1);
        const VideoRow& row = rows.first();

        // number() keeps damaged apart from zero by returning an empty optional, while real() and
        // integer() below turn both into 0.
        const std::optional<double> read = row.number(column);
        QCOMPARE(read.has_value(), number.isValid());
        // Dereferencing an empty optional is undefined, so the value is compared only when there
        // is one.
        if (read) {
            QCOMPARE(*read, number.toDouble());
        }
        // Damaged reads like nothing stored, and every conversion stays defined.
        QCOMPARE(row.real(column), number.isValid() ? number.toDouble() : 0.0);
        QCOMPARE(row.integer(column), number.isValid() ? qint64(number.toDouble()) : qint64(0));

        QCOMPARE(play_count_text(row), plays);
        const QString details = hero_details_text(row, format_duration_seconds(row.real("duration")));
        // These are the leading digits of the smallest 64-bit integer, which would show up if a
        // raw stored value leaked into the text.
        QVERIFY2(!details.contains(QStringLiteral("922337")), qPrintable(details));
        QVERIFY2(!details.contains(QStringLiteral("S-")), qPrintable(details));
        if (episode.isEmpty()) {
            // The pattern catches a season and episode label with any digits or a minus sign, such
            // as S02E05 or S-1E3.
            QVERIFY2(!details.contains(QRegularExpression(QStringLiteral("S-?\\d+E"))), qPrintable(details));
        } else {
            QVERIFY2(details.contains(episode), qPrintable(details));
        }
        // A damaged duration arrives here as 0.0 and must format as an empty string, not as a zero
        // time.
        QCOMPARE(format_duration_seconds(row.real(QStringLiteral("duration"))), duration);
        // A progress that no bar can show counts as none.
        QVERIFY(progress_ratio_for_row(row) >= 0.0 && progress_ratio_for_row(row) <= 1.0);
    }

private:
    Database m_db;
};

// Runs the tests under a QCoreApplication, without a GUI. The .moc include that follows is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStoredNumbers)
#include "tst_stored_numbers.moc"
