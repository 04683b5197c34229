#pragma once

#include <QString>

#include <functional>

namespace orvela {

// An archive entry's name made relative to the folder it is unpacked into: a drive ("C:"),
// leading separators and every "." or ".." part are dropped, and both "/" and "\" separate
// parts. The empty text when nothing is left (the entry is then skipped).
QString sanitize_archive_entry_name(const QString& name);

// Unpacks the ZIP archive into dest_dir. Everything is first written into a temporary
// folder inside dest_dir and its top-level entries are moved into place only once the whole
// archive has been read, so a cut download or a damaged archive leaves nothing behind.
// Links, devices and other special entries are skipped; nothing is written outside dest_dir.
// tick is called after every entry so the caller can keep its window live.
// On failure returns false with a French sentence in *error.
bool extract_model_archive(const QString& archive_path, const QString& dest_dir, QString* error,
                           const std::function<void()>& tick = {});

// More than this unpacked is not a speech model: the extraction stops with an error.
inline constexpr qint64 MODEL_ARCHIVE_MAX_UNPACKED_BYTES = qint64(4) * 1024 * 1024 * 1024;

} // namespace orvela
