// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

#include <vector>

#include "media/season_marks.h"

namespace orvela {

class Database;

// One episode file of a season, as the library holds it.
struct SeasonFile {
    qint64 id = 0;
    QString path;
    double duration = 0.0;
    // file_content_key(): the stored one, or worked out from the file when the library had
    // none (new_key then says it must be stored with the marks).
    QString content_key;
    bool new_key = false;
};

// The episodes of one folder and season, in episode order, and the digest of their content
// keys that the marks stored for them must carry.
struct SeasonToMark {
    QString folder;
    QVariant season;
    std::vector<SeasonFile> files;
    QString signature;
};

// The seasons whose episodes have not all been compared as the season now stands: the
// series episodes ("Série") of the library, grouped by the folder that holds them and their
// season, files gone from the disk left out. A season of one episode counts too (it gets
// its "nothing found"). Content keys missing from the library are worked out from the files
// (128 KiB read each), so this belongs on a worker with a read-only connection. Database
// errors are thrown.
std::vector<SeasonToMark> fetch_seasons_to_mark(Database& db);

// The digest of the season's content keys, whatever their order.
QString season_signature(const std::vector<SeasonFile>& files);

// Keeps the marks of every file of the season (marks[i] for files[i]), nothing found
// included, replacing what was kept for those files, and the content keys the library
// lacked; one transaction. Database errors are thrown.
void store_season_marks(Database& db, const SeasonToMark& season, const std::vector<EpisodeMarks>& marks);

// The marks kept for the video's file; none when it was never compared or has none.
// Database errors are thrown.
EpisodeMarks fetch_episode_marks(Database& db, qint64 video_id);

// The series a video belongs to, as its choice to skip the titles is kept: the title key its
// episodes share; the empty text for a film or an unknown id. Database errors are thrown.
QString series_key_of(Database& db, qint64 video_id);
// "Passer les génériques automatiquement" for the series (off until set). Database errors
// are thrown.
bool series_skips_credits(Database& db, const QString& series_key);
void set_series_skips_credits(Database& db, const QString& series_key, bool skip);

} // namespace orvela
