// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>

#include "library/video_row.h"

namespace orvela {
class Database;
}

// What the lists of recommendation_queries.h share: the columns of a scan read as a row reads
// them, titles in code-point order, and the kept rows read back whole. Only those lists use it.
namespace orvela::recommendation {

// A column of a scan as a row reads it (VideoRow::real and integer): null and a damaged
// value read as 0, so a list weighs a video as its card shows it.
double number_or_zero(const QVariant& value, QStringView column);
qint64 integer_or_zero(const QVariant& value, QStringView column);
QString text_or_empty(const QVariant& value);

// Negative, zero or positive as a is before, equal to or after b in code-point order.
int compare_code_points(const QString& a, const QString& b);

// A negative limit counts as 0.
int clamp_limit(int limit);

// Whole rows for ids chosen by a scan, in the order of ids; a protected row is left out.
// Throws DatabaseError.
QList<VideoRow> rows_by_ids(Database& db, const QList<qint64>& ids);

} // namespace orvela::recommendation
