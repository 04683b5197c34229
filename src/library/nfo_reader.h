// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvela {

// The largest .nfo read: the ones library managers write hold a few kilobytes; anything far
// bigger is not one.
inline constexpr qint64 NFO_LARGEST_BYTES = 1024 * 1024;

// What an .nfo file (the XML that library managers keep beside a video: <movie>, <tvshow> or
// <episodedetails>) says about the video. Empty fields were not given.
struct NfoDetails {
    enum class Kind { None, Movie, Show, Episode };
    Kind kind = Kind::None;
    QString title;          // the film's, the show's or the episode's own
    QString show_title;     // <showtitle> of an episode
    QString original_title; // <originaltitle>
    QString year;           // four digits, from <year>, else from <premiered> or <aired>
    QString plot;
    QStringList genres;
    std::optional<int> season;
    std::optional<int> episode;
    // Why nothing was read (not XML, too large, a DTD, another root), for the log; empty
    // when the file was read.
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// Reads the bytes of an .nfo file. Pure and bounded: input over NFO_LARGEST_BYTES and any
// document type declaration (the only way to declare entities, so no entity can expand) are
// refused, and text after the root element (the web address some tools append) is ignored.
// Never throws.
NfoDetails read_nfo(const QByteArray& bytes);

// The .nfo that speaks for the video, in this order: "<name>.nfo" beside it, then
// "movie.nfo" for a film or "tvshow.nfo" (beside it or one folder up) for an episode; the
// empty text when there is none.
QString find_nfo_file(const QString& video_path, bool episode);

} // namespace orvela
