// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace orvela {

// An archive entry's name made relative to the folder it is unpacked into: a drive ("C:"),
// leading separators and every "." or ".." part are dropped, and both "/" and "\" separate
// parts. The empty text when nothing is left (the entry is then skipped).
QString sanitize_archive_entry_name(const QString& name);

// Unpacks the model folder model_name of the ZIP archive into dest_dir; the archive's other
// entries are not unpacked. Everything is first written into a temporary folder inside
// dest_dir, and the model folder is moved into place only once the whole archive has been
// read and the folder holds a model (is_vosk_model_folder), so a cut download, a damaged
// archive or one without a model leaves nothing behind. Nothing in dest_dir is replaced or
// deleted: an existing entry of that name stops the extraction, unless it is an empty folder.
// Links, devices and other special entries are skipped; nothing is written outside dest_dir.
// tick is called after every file unpacked. On failure returns false with a French sentence
// in *error.
bool extract_model_archive(const QString& archive_path, const QString& dest_dir, const QString& model_name,
                           QString* error, const std::function<void()>& tick = {});

// The empty text when the file looks like a whole ZIP archive: it starts with a ZIP entry's
// signature and ends with the end-of-central-directory record, whose central directory lies
// inside the file and starts where it says. Otherwise a French sentence saying what the file
// is instead (a web page, a cut or damaged archive, not an archive). Reads at most 64 KiB from
// the file's start and end. Never throws.
QString zip_archive_problem(const QString& path);

// Removes the temporary extraction folders that a run killed in mid-extraction left in
// models_dir, once they are older than min_age_seconds (so one being written by another
// copy of the program is left alone). Returns how many were removed. Never throws.
int remove_stale_model_extractions(const QString& models_dir, int min_age_seconds = 300);

// Removes what a run killed during the model's download or extraction left in models_dir: the
// temporary file of the download (remove_abandoned_downloads) and the finished archive
// model_name + ".zip", which the program deletes itself once unpacked. Returns how many files
// were removed. Never throws.
int remove_abandoned_model_downloads(const QString& models_dir, const QString& model_name);

// More than this unpacked is not the speech model asked for (about 40 MB packed, under 50 MB
// unpacked): the extraction stops with an error, and leaves nothing.
inline constexpr qint64 MODEL_ARCHIVE_MAX_UNPACKED_BYTES = qint64(400) * 1024 * 1024;

} // namespace orvela
