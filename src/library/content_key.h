// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela {

// Bytes read at each end of a file for its content key.
inline constexpr qint64 CONTENT_KEY_SPAN_BYTES = 64 * 1024;

// What a file is, whatever its name: "<size>:<SHA-1 of its first and last 64 KiB>" (the whole
// file when it is shorter). A renamed or moved file keeps it; another version of the film (a
// different size) never shares it. The empty text when the file cannot be read. Reads at most
// 128 KiB; never throws.
QString file_content_key(const QString& path);

} // namespace orvela
