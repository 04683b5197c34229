// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <atomic>

namespace orvela {

class Database;

// What the diagnosis counts over every video the lists show, protected ones included; the files
// kept under their film (extras, a film's later parts) are counted apart.
struct LibraryDiagnosis {
    int total = 0;
    int missing = 0;          // no file at its path
    int without_duration = 0; // duration null or 0
    int without_poster = 0;   // no poster path, or no file there (a generic picture counts as one)
    int protected_videos = 0;
    int shorts = 0;
    int in_progress = 0;
    int attached = 0;

    bool operator==(const LibraryDiagnosis&) const = default;
};

// One pass over the whole table; changes nothing. Throws DatabaseError when the table
// cannot be read.
LibraryDiagnosis diagnose_library(Database& db);

// The seven lines of the diagnosis box: "Total : 3\nIntrouvables : 1\n...", and an eighth
// for the files kept under their film, when there are some.
QString diagnosis_text(const LibraryDiagnosis& diagnosis);

// A stored poster as the repair judged it.
struct StoredPoster {
    qint64 id = 0;
    QString poster_path;
    bool operator==(const StoredPoster&) const = default;
};

// Every stored poster that is_generic_or_bad_poster rejects. Only reads: made for a worker's
// read-only connection, since it looks at every poster file of the library. Stops early,
// with what it found so far, once *stop is true. Throws DatabaseError.
QList<StoredPoster> find_generic_posters(Database& db, const std::atomic_bool* stop = nullptr);

// Clears the posters found, in one transaction, each only while the row still stores the
// poster that was judged (a poster made since is kept), so a real one is made the next time
// the video is shown. The number cleared; 0 when the commit fails (then nothing changes).
// Never throws.
int clear_generic_posters(Database& db, const QList<StoredPoster>& found);

// find_generic_posters, then clear_generic_posters, on one connection. 0 when the read
// fails. Never throws.
int repair_generic_posters(Database& db);

} // namespace orvela
