// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>

#include "app/stored_number.h"

namespace orvela {

// One row as read by a query: every column readable by name, and the names listable.
// A snapshot: later writes to the table do not change it.
// The range of each numeric column of videos; a column not listed only has to be finite and
// within what a 64-bit integer holds exactly.
struct StoredNumberBounds {
    const char* column;
    double min;
    double max;
};
extern const StoredNumberBounds STORED_NUMBER_BOUNDS[];
extern const int STORED_NUMBER_BOUNDS_COUNT;

// A value of a column of videos as read_stored_number reads it, within the column's bounds.
// Never throws.
std::optional<double> read_video_number(const QVariant& value, QStringView column);

class VideoRow {
public:
    VideoRow() = default;
    VideoRow(std::shared_ptr<const QStringList> names, QVector<QVariant> values);

    bool is_null() const { return !m_names; }
    QStringList names() const;
    bool has(const QString& name) const;
    // The column's value; an invalid QVariant when the row has no such column, a null
    // QVariant for SQL NULL.
    QVariant value(const QString& name) const;
    QVariant operator[](const QString& name) const { return value(name); }

    // Typed helpers for the columns of videos.
    qint64 id() const;
    QString path() const;
    QString title() const;
    QString text(const QString& name) const;

    // The column's number (read_video_number): NULL, or a column the row lacks, reads 0; a
    // value outside what the column can mean (STORED_NUMBER_BOUNDS: a progress within 0..1, a
    // duration or a position within a week, a season, an episode or a play count from 0 up,
    // flags 0 or 1), a text that is no number, a blob: no value. The number is damaged, and
    // is shown as unknown.
    std::optional<double> number(const QString& name) const;
    // The number, with damaged read as 0 like NULL; integer() truncates toward zero.
    double real(const QString& name) const;
    qint64 integer(const QString& name) const;
    // A value is stored, and it is damaged.
    bool is_damaged_number(const QString& name) const { return !number(name).has_value(); }
    bool is_null_value(const QString& name) const;

    // Replaces the value of a column the row has; a column it lacks is left out.
    void set_value(const QString& name, const QVariant& value);

    // Same columns holding the same values.
    bool operator==(const VideoRow& other) const;

private:
    std::shared_ptr<const QStringList> m_names;
    QVector<QVariant> m_values;
};

} // namespace orvela
