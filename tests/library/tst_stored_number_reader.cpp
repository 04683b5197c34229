// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stored_number.h"
#include "library/video_row.h"
#include "support/library_fixture.h"

#include <QTest>

#include <cmath>
#include <memory>

using namespace orvela;

// The one reader of stored numbers, on values as SQLite hands them back: each case is an SQL
// literal, read in a column of that name (an empty name: no column's bounds).
class TestStoredNumberReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void odd_values_data();
    void odd_values();
    void row_reads_as_the_reader();
    // Sharing the table sends every literal through both the reader and VideoRow, so a row added
    // there must hold for both.
    void row_reads_as_the_reader_data() { odd_values_data(); }
    void values_no_file_holds_are_damaged_data();
    void values_no_file_holds_are_damaged();

private:
    QVariant stored(const QString& literal);
    // Created once in initTestCase and shared by the slots, which only select literals through it
    // and leave no state behind for one another.
    std::unique_ptr<test::LibraryFixture> m_library;
};

void TestStoredNumberReader::initTestCase()
{
    m_library = std::make_unique<test::LibraryFixture>(QStringLiteral("stored_number"));
}

// The literal is spliced into the statement instead of being bound, so SQLite itself picks the
// storage class: 12 comes back as an integer, '12' as text and X'3132' as a blob.
QVariant TestStoredNumberReader::stored(const QString& literal)
{
    return m_library->db().query_value(QStringLiteral("SELECT %1").arg(literal));
}

void TestStoredNumberReader::odd_values_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("expected"); // an invalid QVariant: damaged

    const QVariant damaged;
    // Nothing stored is not damage: NULL reads as 0, with or without a column's bounds.
    QTest::newRow("NULL") << "NULL"
                          << "" << QVariant(0.0);
    QTest::newRow("NULL flag") << "NULL"
                               << "favorite" << QVariant(0.0);
    QTest::newRow("integer") << "12"
                             << "" << QVariant(12.0);
    QTest::newRow("real") << "2.5"
                          << "" << QVariant(2.5);
    QTest::newRow("-1") << "-1"
                        << "" << QVariant(-1.0);
    // The same -1 is accepted just above without a column; it is the bounds of play_count that
    // refuse it.
    QTest::newRow("-1 plays") << "-1"
                              << "play_count" << damaged;
    QTest::newRow("text of a number") << "'12'"
                                      << "" << QVariant(12.0);
    // Spaces around a number are tolerated, but text made of spaces alone is damaged, as is empty
    // text.
    QTest::newRow("text with spaces") << "' 7 '"
                                      << "" << QVariant(7.0);
    QTest::newRow("text with an exponent") << "'1e3'"
                                           << "" << QVariant(1000.0);
    QTest::newRow("12abc") << "'12abc'"
                           << "" << damaged;
    QTest::newRow("empty text") << "''"
                                << "" << damaged;
    QTest::newRow("blank text") << "'   '"
                                << "" << damaged;
    QTest::newRow("NaN as text") << "'NaN'"
                                 << "" << damaged;
    QTest::newRow("inf as text") << "'inf'"
                                 << "" << damaged;
    QTest::newRow("hexadecimal text") << "'0x10'"
                                      << "" << damaged;
    QTest::newRow("words") << "'beaucoup'"
                           << "play_count" << damaged;
    // Finite, yet refused even without a column, because the general limit on magnitude applies to
    // reals and to text as well as to integers.
    QTest::newRow("1e300") << "1e300"
                           << "" << damaged;
    QTest::newRow("1e300 as text") << "'1e300'"
                                   << "" << damaged;
    // The product overflows a double, which makes SQLite return a real infinity.
    QTest::newRow("infinite real") << "1e300 * 1e300"
                                   << "" << damaged;
    QTest::newRow("largest integer") << "9223372036854775807"
                                     << "" << damaged;
    QTest::newRow("smallest integer") << "-9223372036854775808"
                                      << "" << damaged;
    QTest::newRow("2^53, the last exact integer") << "9007199254740992"
                                                  << "" << QVariant(9007199254740992.0);
    // Converted to double, this integer rounds to 9007199254740992, which the row above accepts.
    // It can only be told apart by checking the integer before the conversion.
    QTest::newRow("2^53 + 1") << "9007199254740993"
                              << "" << damaged;
    // The bytes spell "12" in ASCII, but a blob is refused where the text '12' reads as 12.
    QTest::newRow("a blob") << "X'3132'"
                            << "" << damaged;
    QTest::newRow("flag 1") << "1"
                            << "favorite" << QVariant(1.0);
    QTest::newRow("flag 1 as a real") << "1.0"
                                      << "watched" << QVariant(1.0);
    QTest::newRow("flag 2") << "2"
                            << "favorite" << damaged;
    QTest::newRow("flag 2.5") << "2.5"
                              << "watched" << damaged;
    QTest::newRow("flag -1") << "-1"
                             << "protected" << damaged;
    // Flags are held to the range 0 to 1, not to whole numbers, so 0.5 passes while 2 and -1 do
    // not.
    QTest::newRow("flag 0.5") << "0.5"
                              << "favorite" << QVariant(0.5);
    QTest::newRow("progress 0.5") << "0.5"
                                  << "progress" << QVariant(0.5);
    QTest::newRow("progress 5") << "5"
                                << "progress" << damaged;
    // The limit is inclusive: 7 * 24 * 3600 = 604800 seconds is kept and one second more is
    // damaged.
    QTest::newRow("a week") << "604800"
                            << "duration" << QVariant(604800.0);
    QTest::newRow("a week and a second") << "604801"
                                         << "duration" << damaged;
    QTest::newRow("duration 1e15") << "1e15"
                                   << "progress_position" << damaged;
    QTest::newRow("negative duration") << "-5"
                                       << "duration" << damaged;
    QTest::newRow("season 9999") << "9999"
                                 << "season" << QVariant(9999.0);
    QTest::newRow("season 10000") << "10000"
                                  << "season" << damaged;
    QTest::newRow("episode as text") << "'7'"
                                     << "episode" << QVariant(7.0);
    QTest::newRow("a billion plays") << "1000000000"
                                     << "play_count" << QVariant(1e9);
    QTest::newRow("more plays than that") << "1000000001"
                                          << "play_count" << damaged;
    // Unlike the other columns tried here with small values, id refuses 0.
    QTest::newRow("id 0") << "0"
                          << "id" << damaged;
}

void TestStoredNumberReader::odd_values()
{
    QFETCH(QString, literal);
    QFETCH(QString, column);
    QFETCH(QVariant, expected);

    const QVariant value = stored(literal);
    const std::optional<double> read = read_video_number(value, column);
    // Presence is compared first, and a failed QCOMPARE leaves the function, so a damaged value
    // that was read anyway is reported here and not as a wrong number.
    QCOMPARE(read.has_value(), expected.isValid());
    if (read) {
        QCOMPARE(*read, expected.toDouble());
    }
    // Without a column, read_video_number has no bounds to add, so it must agree with the plain
    // reader.
    if (column.isEmpty()) {
        QCOMPARE(read_stored_number(value), read);
    }
}

void TestStoredNumberReader::row_reads_as_the_reader()
{
    QFETCH(QString, literal);
    QFETCH(QString, column);
    QFETCH(QVariant, expected);

    // The selected expression needs a name to be looked up by, so an empty column becomes "value".
    // The expected results then hold only as long as "value" has no bounds of its own.
    const QString name = column.isEmpty() ? QStringLiteral("value") : column;
    const QList<VideoRow> rows =
        m_library->db().query_rows(QStringLiteral("SELECT %1 AS %2").arg(literal, name));
    QCOMPARE(rows.size(), 1);
    const VideoRow& row = rows.first();
    // The literal is selected a second time on its own, so the row's answer is compared with the
    // reader's for the same stored value.
    QCOMPARE(row.number(name), read_video_number(stored(literal), name));
    // Damaged reads like nothing stored, and every conversion stays defined.
    const double number = expected.isValid() ? expected.toDouble() : 0.0;
    // NULL and damaged values both give 0 through real and integer; is_damaged_number is what
    // tells them apart.
    QCOMPARE(row.is_damaged_number(name), !expected.isValid());
    QCOMPARE(row.real(name), number);
    // The whole number is cut toward zero: 2.5 gives 2 and the flag 0.5 gives 0. Accepted values
    // reach at most 2^53, which fits a qint64.
    QCOMPARE(row.integer(name), qint64(std::trunc(number)));
}

// Builds the values in C++ because a SELECT would not return them as such: SQLite turns NaN into
// NULL, for example, and has no boolean or date storage class.
void TestStoredNumberReader::values_no_file_holds_are_damaged_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("no value") << QVariant() << QVariant(0.0);
    // Unlike the row above, this QVariant is valid but null, and it must still count as nothing
    // stored.
    QTest::newRow("null") << QVariant::fromValue(nullptr) << QVariant(0.0);
    QTest::newRow("int") << QVariant(3) << QVariant(3.0);
    QTest::newRow("float") << QVariant(1.5f) << QVariant(1.5);
    // An invalid QVariant means "damaged" in the expected column, whereas in the value column it
    // means that there is no value.
    QTest::newRow("NaN") << QVariant(qQNaN()) << QVariant();
    QTest::newRow("infinity") << QVariant(-qInf()) << QVariant();
    // This is 2^64 - 1. Cast to a signed 64-bit integer it would become -1, which is accepted when
    // no column sets bounds, so the unsigned value has to be checked as it is.
    QTest::newRow("huge unsigned") << QVariant(quint64(18446744073709551615ULL)) << QVariant();
    // QVariant would convert true to 1; the reader goes by the type and refuses it, although the
    // integer 1 is a good flag.
    QTest::newRow("a boolean") << QVariant(true) << QVariant();
    QTest::newRow("a date") << QVariant(QDate(2024, 1, 1)) << QVariant();
    QTest::newRow("bytes of a number") << QVariant(QByteArray("12")) << QVariant();
}

void TestStoredNumberReader::values_no_file_holds_are_damaged()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);

    const std::optional<double> read = read_stored_number(value);
    QCOMPARE(read.has_value(), expected.isValid());
    if (read) {
        QCOMPARE(*read, expected.toDouble());
    }
}

QTEST_GUILESS_MAIN(TestStoredNumberReader)
#include "tst_stored_number_reader.moc"
