#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>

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

    // The one reader of stored numbers, which may hold anything a file was given:
    // - SQL NULL, or a column the row lacks: 0;
    // - an integer, or a finite real: the value, when it lies within what the column can
    //   mean (STORED_NUMBER_BOUNDS: a progress within 0..1, a duration or a position within a
    //   week, a season, an episode or a play count from 0 up, flags 0 or 1);
    // - a text that reads in full as such a number (as SQLite itself would take it): the same;
    // - anything else (other text, a blob, an infinite or out-of-range value): no value. The
    //   number is damaged, and is shown as unknown.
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
