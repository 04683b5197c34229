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
};

const QSet<QString>& SMART_STOPWORDS();

QString clean_video_title(const QString& path);
GuessedMetadata guess_metadata(const QString& path);
QString smart_title_key(const QString& title);
QSet<QString> smart_common_words(const QString& title);

} // namespace orvela
