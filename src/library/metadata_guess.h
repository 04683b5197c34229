// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>
#include <QVariant>

namespace orvela {

// What a file name tells about a video.
struct GuessedMetadata {
    QString title;
    QString clean_title;
    QString year;       // four digits, or the empty text
    QString media_type; // "Film" or "Série"
    QVariant season;    // int, or a null QVariant
    QVariant episode;   // int, or a null QVariant
    QString folder;     // name of the folder holding the file

    // Read from the name but kept out of the library: shown with the episode, worked out
    // again from the path whenever it is shown.
    QString episode_title; // "And the Bags in the River" after S01E03, or empty
    QString air_date;      // "2015-07-22" for a show named by its date, or empty
};

const QSet<QString>& SMART_STOPWORDS();

// All four are pure and never fail.
// The file's stem without the words of release noise, wherever they stand.
QString clean_video_title(const QString& path);
// Title, year, season and episode as a person would write them: the title is the name before
// its first structural mark (an episode, a year before release noise, a resolution, a
// source, a codec...), release groups and checksums go, seasons are also read from the
// folder ("Saison 2", "Season 2", "S02", "Livre II").
GuessedMetadata guess_metadata(const QString& path);
QString smart_title_key(const QString& title);
QSet<QString> smart_common_words(const QString& title);

} // namespace orvela
