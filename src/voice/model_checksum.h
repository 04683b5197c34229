// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace orvela {

// What a downloaded file must be, byte for byte: its size and its SHA-256.
struct PinnedFile {
    qint64 bytes = 0;
    QByteArray sha256; // lower-case hex
};

// The archive of the speech model VOSK_FR_MODEL_NAME as its publisher serves it.
extern const PinnedFile VOSK_FR_MODEL_ARCHIVE;

// The file's digest and size, read from disk (seconds for a large file: not on the main
// thread). Empty when the file is the pinned one; otherwise a French sentence naming the cause
// (unreadable, another size, another content). Never throws.
QString pinned_file_problem(const QString& path, const PinnedFile& pin);

} // namespace orvela
