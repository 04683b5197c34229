// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace orvela {

class Database;
class VideoRow;

// A trailer, a sample, a featurette... of a film, known by its name ("Heat (1995)-trailer.mkv",
// "sample-heat.mkv", "trailer.mp4") or by its folder ("Extras", "Trailers", "Bonus",
// "Behind The Scenes", "Scènes coupées"...).
struct ExtraFile {
    QString kind; // "trailer", "sample", "featurette", "deleted", "behindthescenes", "interview", "extra"...
    // Whose extra it is: "<folder>/<stem>" for a name that says it ("…/Heat (1995)/Heat (1995)"
    // for "Heat (1995)-trailer.mkv"), "<folder>/" for every video of a folder (the one holding
    // the extras folder, or holding the extra named by its kind alone).
    QString owner;
};

// The extra the path names, or no value for a video of its own. Pure; never throws.
std::optional<ExtraFile> extra_file_of(const QString& path);

// Whether the film the extra names is there: a video beside it (or, for an extras folder,
// beside that folder) that is no extra itself and whose name begins with the owner's stem. A
// folder of trailers scanned for themselves holds no film: its files are videos of their own.
// Reads the folder; never throws.
bool extra_has_its_film(const ExtraFile& extra);

// The "<folder>/<stem>" and "<folder>/" that a video's extras name as their owner.
QString extra_owner_of_video(const QString& path);
QString extra_owner_of_folder(const QString& path);

// One file of a film cut into several ("Heat (1995) - part1.mkv", "Heat CD2.avi",
// "heat.disc.b.mkv"): the marker is cd, dvd, part, partie, pt, disc, disk or disque, after a
// space, dot, dash or underscore, with a number or a letter from a to d.
struct FilePart {
    // The same for every part of the film: the folder and the name without its marker.
    QString group;
    int number = 0;     // 1 for "cd1" or "a"
    QString plain_stem; // the name without its marker: what the title is guessed from
};

// The part the path names, or no value. Pure; never throws.
std::optional<FilePart> file_part_of(const QString& path);

// The condition that keeps a video in the sections, the home lists, the counters and Shorts:
// not an extra, and not the second or a later part of a film (its first part stands for it).
// A macro so that the lists' SQL texts take it in at compile time, as one text.
#define ORVELA_LISTED_VIDEO_SQL "id NOT IN (SELECT id FROM video_files WHERE hidden = 1)"
inline constexpr char LISTED_VIDEO_SQL[] = ORVELA_LISTED_VIDEO_SQL;

// The extras of the video (a trailer named after it, the extras folder beside it), by kind
// then name, each row with its "extra_kind"; protected ones only when protected_open. Throws
// DatabaseError.
QList<VideoRow> fetch_video_extras(Database& db, const VideoRow& video, bool protected_open);

// The other parts of the film the video is a part of, by number, each row with its
// "part_number"; protected ones only when protected_open. Throws DatabaseError.
QList<VideoRow> fetch_other_parts(Database& db, const VideoRow& video, bool protected_open);

// One file of a film cut in several, as the player walks them.
struct FilmPart {
    qint64 id = 0;
    QString path;
    double duration_seconds = 0.0; // the file's own length; 0 while unknown
    int number = 0;
};

// The files of the film the video is a part of, in the order they play (the first is the one
// the lists show: its id is the film's); empty when the video is no part of a film. Two files
// with one number (a "cd1" and a "cd01") play the older only. Throws DatabaseError.
QList<FilmPart> fetch_film_parts(Database& db, qint64 video_id);

// Gives the row of each film's first part the length of the whole film, the sum of its files'
// own lengths: the cards, the hero panel, Shorts and the counters see one film. Run after the
// rows of parts were stored or their lists changed. Throws DatabaseError.
void refresh_film_durations(Database& db);

// An entry of the hero panel's Bonus menu: the kind ("Bande-annonce", "Partie 2"), the name
// when it says more than the film's own name and the kind ("Making of"; none for "Heat
// (1995)-trailer" beside "Heat (1995).mkv"), and the length when known: "Bande-annonce ·
// 0:12", "Bonus · Making of · 0:20", "Partie 2 · 1:35". kind_label is the kind's words;
// duration_seconds 0 when unknown. Pure; never throws.
QString bonus_entry_label(const QString& kind_label, const QString& film_path, const QString& entry_path,
                          double duration_seconds);

// How the hero panel names an extra's kind: "Bande-annonce", "Scène coupée", "Coulisses"...
QString extra_kind_label(const QString& kind);

} // namespace orvela
