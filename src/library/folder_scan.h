// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/metadata_guess.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace orvela {

class Database;

// The size and modification time a file had when it was last scanned.
struct FileStamp {
    qint64 size = -1;
    qint64 modified_ms = -1;
    bool operator==(const FileStamp&) const = default;
};

// Everything the scan learns about one file before it touches the library.
struct ScannedFile {
    QString path;
    GuessedMetadata meta;
    QString poster_path;
    double duration = 0.0;
    FileStamp stamp;
    // file_content_key(): finds the row of a file renamed or moved since the last scan.
    QString content_key;
    // From the video's .nfo, when it has one (its title, year, season and episode are in meta
    // already); empty otherwise, and then the row keeps what it holds.
    QString summary;
    QString genres; // "Action, Crime"
    QString original_title;
    // An extra of a film (extra_file_of, its film there), or a part of one (file_part_of).
    QString extra_kind;
    QString extra_owner;
    QString part_group;
    int part_number = 0;
    bool probe_skipped = false; // the duration was taken from the unchanged file's row
    // ffmpeg answered and found no length: remembered with the stamp, so that the unchanged
    // file is not probed again at every scan.
    bool unmeasurable = false;
};

// What the library holds about a file from an earlier scan.
struct KnownFile {
    FileStamp stamp;
    double duration = 0.0;        // the row's
    double probed_duration = 0.0; // what ffmpeg measured at that scan; -1: it could not measure it
    QString poster_path;
};

// What a walk found and cannot catalogue, each path as far as it can be shown.
struct WalkProblems {
    QStringList unnameable;         // a name that is not valid UTF-8, a path too long
    QStringList unreadable_folders; // a sub-folder that cannot be opened or listed
    QStringList unopenable_files;   // a video file that cannot be opened for reading
    QStringList too_deep;           // a folder past the walk's depth limit, left unwalked
    int count() const;
};

// Every regular file below folder, at any depth, whose suffix is a video suffix, in the
// order the walk yields them. Links to folders are not followed (no loops); a link to a
// file counts as a file; unreadable sub-folders and video files that cannot be opened are
// skipped. Entries the program cannot name (a name that is not valid UTF-8, a path too long
// for the system) go, as far as they can be shown, into *unreadable.
QStringList collect_video_files(const QString& folder, QStringList* unreadable = nullptr);

// The same walk; every entry left out, and why, goes into *problems. Video files that cannot
// be opened are left out too.
QStringList collect_video_files(const QString& folder, WalkProblems* problems);

// The status line's account of what a walk left out ("2 dossier(s) illisible(s) · 1 fichier(s)
// impossible(s) à ouvrir"); the empty text when nothing was.
QString left_out_status_text(const WalkProblems& problems);

// The end-of-scan summary's list of what was left out, one line per path and at most `shown`
// lines, headed "Non catalogué(s) :"; the empty text when nothing was. A path longer than
// SUMMARY_PATH_LENGTH characters shows its start and its end around "…": the box stays short
// however long the names; the whole list goes to the log (log_left_out).
inline constexpr int SUMMARY_PATH_LENGTH = 80;
QString left_out_summary_text(const WalkProblems& problems, int shown = 5);

// The same for the files catalogued without a duration (ffmpeg could not read them), headed
// "Durée inconnue :"; the empty text when there are none.
QString unknown_duration_summary_text(const QStringList& paths, int shown = 5);

// A path as the summary shows it (see above).
QString summary_path(const QString& path);

// Writes every path a scan left out, and every one catalogued without a duration, to the log.
void log_left_out(const WalkProblems& problems, const QStringList& unknown_duration);

// The file's current size and modification time; -1 fields when it cannot be read.
FileStamp read_file_stamp(const QString& path);

// What the video's .nfo says, over what its name tells: title (for an episode, the show's),
// year, kind, season and episode, plot and genres. An .nfo that cannot be read changes
// nothing and leaves a line in the log. Pure but for the file it reads.
void apply_nfo(ScannedFile& file, const QString& nfo_path);

// Guesses the metadata, reads the video's .nfo (apply_nfo), measures the duration, then
// resolves the poster (the user's own first: find_local_poster) with at most one frame grab (ffmpeg work;
// safe to run on a worker thread: it touches no database and no widget). A file gone since the walk gets its
// metadata only, and no stamp. When known is given and the file has its size and time, a duration above 0 and
// a poster that still passes the poster test, the duration measured at that scan is used without running
// ffmpeg; every other value is worked out as for a new file. A file ffmpeg could not measure at that
// scan, unchanged since, is not probed nor grabbed again either: it keeps its row's duration and
// poster (a poster of the user's beside it is still taken).
ScannedFile examine_video_file(const QString& path, const KnownFile* known = nullptr);

// The stamps, durations and posters of every catalogued file scanned before (creates the
// scan's own table on first use).
QHash<QString, KnownFile> fetch_known_files(Database& db);
// The scan's own table, made on first use (fetch_known_files makes it too).
void prepare_scan_stamps(Database& db);
// What fetch_known_files() reads, read through any connection (a worker's read-only one) once
// the table exists. Throws DatabaseError.
QHash<QString, KnownFile> read_known_files(Database& reader);

// False when the file was gone when examined, or is gone now (removed, or renamed: the new
// name is the next scan's); such a file gets no row.
bool scanned_file_still_there(const ScannedFile& file);

// How store_scanned_file() kept a file.
enum class StoredAs {
    Added,   // a new row
    Updated, // the row with its path, refreshed
    Moved,   // the row of the same content whose file is gone, given the new path and refreshed
};

class Statement;

// Writes scanned files into one library with its statements prepared once, for the many rows
// of a scan (store_scanned_file() below, for one file, makes one). Database errors are thrown.
class ScanStore {
public:
    explicit ScanStore(Database& db);
    ~ScanStore();
    ScanStore(const ScanStore&) = delete;
    ScanStore& operator=(const ScanStore&) = delete;

    // As store_scanned_file().
    StoredAs store(const ScannedFile& file);

private:
    Database& m_db;
    std::unique_ptr<Statement> m_find_by_path;
    std::unique_ptr<Statement> m_update_names;
    std::unique_ptr<Statement> m_update;
    std::unique_ptr<Statement> m_insert;
    std::unique_ptr<Statement> m_stamp;
    std::unique_ptr<Statement> m_facts;
};

// Inserts the file's row, or refreshes the row with the same path, and records its stamp and
// content key. A file with no row under its path takes the row of the same content key whose
// file is gone (renamed or moved since): the row keeps its id and every column of the user
// (favourite, watched, protected, position, progress, plays, the choices kept by id) and is
// never duplicated. Database errors are thrown to the caller.
StoredAs store_scanned_file(Database& db, const ScannedFile& file);

// Marks which videos the lists leave out after rows were stored: the extras, and every part of
// a film but its first, whose row takes the length of the whole film (refresh_film_durations).
// Database errors are thrown to the caller.
void refresh_listed_videos(Database& db);

// The paths of the files kept under their film (extras, a film's later parts): the lists leave
// them out. Database errors are thrown to the caller.
QSet<QString> fetch_attached_paths(Database& db);

// The final message of a finished scan: the videos added, those whose row changed, (when there
// are some) those found as they were, and the files kept under their film (extras, later
// parts), which the lists do not show as videos of their own.
QString scan_summary_text(int added, int updated, int unchanged = 0, int attached = 0);

} // namespace orvela
