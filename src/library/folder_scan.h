#pragma once

#include "library/metadata_guess.h"

#include <QString>
#include <QStringList>

namespace orvela {

class Database;

// Everything the scan learns about one file before it touches the library.
struct ScannedFile {
    QString path;
    GuessedMetadata meta;
    QString poster_path;
    double duration = 0.0;
};

// Every regular file below folder, at any depth, whose suffix is a video suffix, in the
// order the walk yields them. Links to folders are not followed (no loops); a link to a
// file counts as a file; unreadable sub-folders are skipped.
QStringList collect_video_files(const QString& folder);

// Guesses the metadata, resolves the poster, then measures the duration (ffmpeg work;
// safe to run on a worker thread: it touches no database and no widget).
ScannedFile examine_video_file(const QString& path);

// Inserts the file's row, or refreshes the row with the same path. Returns true when a
// row was added. Database errors are thrown to the caller.
bool store_scanned_file(Database& db, const ScannedFile& file);

// The final message of a finished scan.
QString scan_summary_text(int added, int updated);

} // namespace orvela
