#include "library/video_row.h"

namespace orvela {

VideoRow::VideoRow(std::shared_ptr<const QStringList> names, QVector<QVariant> values)
    : m_names(std::move(names)), m_values(std::move(values))
{
}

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
    if (index < 0 || index >= m_values.size()) {
        return {};
    }
    return m_values.at(index);
}

void VideoRow::set_value(const QString& name, const QVariant& value)
{
    const qsizetype index = m_names ? m_names->indexOf(name) : -1;
    if (index >= 0 && index < m_values.size()) {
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

double VideoRow::real(const QString& name) const
{
    const QVariant v = value(name);
    bool ok = false;
    const double d = v.toDouble(&ok);
    return (v.isNull() || !ok) ? 0.0 : d;
}

qint64 VideoRow::integer(const QString& name) const
{
    const QVariant v = value(name);
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    if (ok) {
        return i;
    }
    const double d = v.toDouble(&ok);
    return (v.isNull() || !ok) ? 0 : static_cast<qint64>(d);
}

bool VideoRow::is_null_value(const QString& name) const
{
    return value(name).isNull();
}

} // namespace orvela
