#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

namespace orvela {

// One row as read by a query: every column readable by name, and the names listable.
// A snapshot: later writes to the table do not change it.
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

    // Typed helpers for the columns of videos. Numeric nulls read as 0.
    qint64 id() const;
    QString path() const;
    QString title() const;
    QString text(const QString& name) const;
    double real(const QString& name) const;
    qint64 integer(const QString& name) const;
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
