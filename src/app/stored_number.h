// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariant>

#include <optional>

namespace orvela {

// Every integer up to 2^53 is exact in a double: a stored number within it converts to a
// 64-bit integer and back unchanged.
inline constexpr double STORED_NUMBER_LIMIT = 9007199254740992.0;

// The one reader of a number the library file stores (a column of a row, a count, a sum),
// which may hold anything a file was given:
// - SQL NULL, or no value at all (a column the row lacks): 0;
// - an integer, or a finite real, within [min, max]: the value;
// - a text that reads in full as such a number, spaces around it allowed ("12", " 2.5 ",
//   "1e3"): the same;
// - anything else: no value, the number is damaged. That is other text ("12abc", "", "NaN",
//   "inf"), a blob, an infinite or NaN real, and any value outside [min, max] ("1e300", a
//   huge integer, -1 where nothing below 0 has a meaning).
// Callers show a damaged number as unknown, or read it as 0 where a number is needed.
// Never throws.
std::optional<double> read_stored_number(const QVariant& value, double min = -STORED_NUMBER_LIMIT,
                                         double max = STORED_NUMBER_LIMIT);

} // namespace orvela
