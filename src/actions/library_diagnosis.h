#pragma once

#include <QString>

namespace orvela {

class Database;

// What the diagnosis counts over every video, protected ones included.
struct LibraryDiagnosis {
    int total = 0;
    int missing = 0;          // no file at its path
    int without_duration = 0; // duration null or 0
    int without_poster = 0;   // no poster path, or no file there (a generic picture counts as one)
    int protected_videos = 0;
    int shorts = 0;
    int in_progress = 0;

    bool operator==(const LibraryDiagnosis&) const = default;
};

// One pass over the whole table; changes nothing. Throws DatabaseError when the table
// cannot be read.
LibraryDiagnosis diagnose_library(Database& db);

// The seven lines of the diagnosis box: "Total : 3\nIntrouvables : 1\n...".
QString diagnosis_text(const LibraryDiagnosis& diagnosis);

// Clears every stored poster that is_generic_or_bad_poster rejects, in one transaction,
// so a real one is made the next time the video is shown. The number cleared; 0 when the
// read or the commit fails (then nothing changes). Never throws.
int repair_generic_posters(Database& db);

} // namespace orvela
