// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela {

// The video file's stem made fit for a file name: every run of characters other than
// ASCII letters, digits, ".", "_" and "-" becomes one "_", leading and trailing ".",
// "_" and "-" are removed, the rest is cut to maxLength; "video" when nothing is left.
QString safe_media_stem(const QString& video_path, int maxLength);

// The first hex_chars lower-case hexadecimal digits of the SHA-1 of the path text in
// UTF-8 (characters UTF-8 cannot hold are dropped). Same text, same digest, every run.
QString path_digest_hex(const QString& path_text, int hex_chars);

} // namespace orvela
