// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stored_number.h"

#include <cmath>

namespace orvela {

std::optional<double> read_stored_number(const QVariant& value, double min, double max)
{
    if (!value.isValid() || value.isNull()) {
        return 0.0;
    }
    bool ok = false;
    double number = 0.0;
    switch (value.typeId()) {
    case QMetaType::LongLong: {
        // Compared as an integer: 2^53 + 1 would round to 2^53 as a double.
        const qint64 whole = value.toLongLong();
        if (whole > qint64(STORED_NUMBER_LIMIT) || whole < -qint64(STORED_NUMBER_LIMIT)) {
            return std::nullopt;
        }
        number = double(whole);
        ok = true;
        break;
    }
    case QMetaType::ULongLong:
        if (value.toULongLong() > quint64(STORED_NUMBER_LIMIT)) {
            return std::nullopt;
        }
        number = value.toDouble(&ok);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Double:
    case QMetaType::Float:
        number = value.toDouble(&ok);
        break;
    case QMetaType::QString:
        // ok is false unless the whole text parses, so "12abc" fails here, while "inf" parses and
        // is stopped by isfinite below.
        number = value.toString().trimmed().toDouble(&ok);
        break;
    default:
        return std::nullopt; // a blob, or a type no column holds
    }
    // NaN compares false with both bounds, so the range tests alone would let it through.
    if (!ok || !std::isfinite(number) || number < min || number > max) {
        return std::nullopt;
    }
    return number;
}

} // namespace orvela
