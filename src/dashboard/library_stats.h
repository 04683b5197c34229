// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

namespace orvela {

class Database;

// The five counters under the hero panel, over the videos the lists show: an extra or the
// second part of a film is no video of its own. Only total counts protected videos.
struct LibraryStats {
    qint64 total = 0;  // every video
    qint64 cont = 0;   // in progress, to resume
    qint64 fav = 0;    // favourites
    qint64 series = 0; // series episode files, not shows
    qint64 shorts = 0; // measured and shorter than a minute
};

// The aggregate statement behind the counters: one pass over videos.
QString library_stats_sql();

// Counts the library. Never fails: a database error (or a closed connection) gives all zeros.
LibraryStats fetch_library_stats(Database& db);

} // namespace orvela
