// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/video_row.h"

#include <cmath>
#include <iterator>

namespace orvela {

namespace {

// Pairs a list of column names with a vector of values and reads a column by finding its name's
// index in the first, then taking that index in the second. Numeric reads pass from value() to
// read_video_number, which picks the column's bounds before read_stored_number judges the value. A
// damaged number shows only in number(); real() and integer() flatten it to 0.
constexpr double kExactLimit = STORED_NUMBER_LIMIT;
constexpr double kWeekSeconds = 7.0 * 24 * 3600;

} // namespace

const StoredNumberBounds STORED_NUMBER_BOUNDS[] = {
    {"id", 1, kExactLimit}, {"season", 0, 9999},
    {"episode", 0, 99999},  {"duration", 0, kWeekSeconds},
    {"progress", 0, 1},     {"progress_position", 0, kWeekSeconds},
    {"favorite", 0, 1},     {"watched", 0, 1},
    {"protected", 0, 1},    {"play_count", 0, 1e9},
};
// The header declares the array without a size, so code that includes only the header needs this
// count to loop over it.
const int STORED_NUMBER_BOUNDS_COUNT = int(std::size(STORED_NUMBER_BOUNDS));

std::optional<double> read_video_number(const QVariant& value, QStringView column)
{
    for (const StoredNumberBounds& bounds : STORED_NUMBER_BOUNDS) {
        if (column == QLatin1String(bounds.column)) {
            return read_stored_number(value, bounds.min, bounds.max);
        }
    }
    return read_stored_number(value);
}

VideoRow::VideoRow(std::shared_ptr<const QStringList> names, QVector<QVariant> values)
    : m_names(std::move(names)), m_values(std::move(values))
{
}

// Names are compared in order: two rows with the same columns listed differently are unequal, even
// if each column holds the same value.
bool VideoRow::operator==(const VideoRow& other) const
{
    if (m_values != other.m_values) {
        return false;
    }
    // Rows of one query share their list of names.
    return m_names == other.m_names || names() == other.names();
}

QStringList VideoRow::names() const
{
    return m_names ? *m_names : QStringList{};
}

bool VideoRow::has(const QString& name) const
{
    return m_names && m_names->contains(name);
}

QVariant VideoRow::value(const QString& name) const
{
    if (!m_names) {
        return {};
    }
    const qsizetype index = m_names->indexOf(name);
    // The two lists may differ in length: with three names and two values, the third column reads
    // as absent although has() finds it.
    if (index < 0 || index >= m_values.size()) {
        return {};
    }
    return m_values.at(index);
}

void VideoRow::set_value(const QString& name, const QVariant& value)
{
    const qsizetype index = m_names ? m_names->indexOf(name) : -1;
    if (index >= 0 && index < m_values.size()) {
        // QVector detaches on write, so copies of this row keep the old value.
        m_values[index] = value;
    }
}

qint64 VideoRow::id() const
{
    return integer(QStringLiteral("id"));
}

QString VideoRow::path() const
{
    return text(QStringLiteral("path"));
}

QString VideoRow::title() const
{
    return text(QStringLiteral("title"));
}

QString VideoRow::text(const QString& name) const
{
    const QVariant v = value(name);
    return v.isNull() ? QString() : v.toString();
}

std::optional<double> VideoRow::number(const QString& name) const
{
    return read_video_number(value(name), name);
}

double VideoRow::real(const QString& name) const
{
    return number(name).value_or(0.0);
}

qint64 VideoRow::integer(const QString& name) const
{
    // Bounded above, so the conversion is always defined.
    return static_cast<qint64>(std::trunc(number(name).value_or(0.0)));
}

bool VideoRow::is_null_value(const QString& name) const
{
    // Also true for a column the row lacks, since an invalid QVariant counts as null.
    return value(name).isNull();
}

} // namespace orvela
