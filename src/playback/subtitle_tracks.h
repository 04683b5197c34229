// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace orvela {

// One subtitle track a video can be shown with: a text stream inside the file, or a file
// beside it.
struct SubtitleTrack {
    enum class Source { Embedded, File };
    Source source = Source::File;
    // The subtitle file, or the video itself for an embedded stream.
    QString path;
    // Embedded: the stream's number in the file ("Stream #0:3" -> 3).
    int stream_index = -1;
    // Embedded: the codec as ffmpeg names it ("subrip", "mov_text", "ass", "hdmv_pgs_subtitle").
    QString codec;
    QString language; // ISO 639-1 ("fr"); empty when unknown
    QString title;
    bool forced = false;
    bool sdh = false; // for the deaf and hard of hearing
    // A picture track (PGS, VobSub, DVB): listed, never chosen.
    bool image = false;

    // What the choice is remembered by: "file:<file name>" or "stream:<number>".
    QString key() const;

    bool operator==(const SubtitleTrack&) const = default;
};

// The files that hold the video's own subtitles: beside it, or in a "Subs" or "Subtitles"
// folder beside it (any case), named after the video then ".srt", ".vtt", ".ass" or ".ssa",
// with language and flags between ("Film.fr.srt", "Film.french.forced.srt",
// "Film.en.sdh.srt"). "Film2.srt" is not Film.mkv's. In name order. Reads the folder: call it
// off the UI thread.
QList<SubtitleTrack> find_subtitle_files(const QString& video_path);

// The track a subtitle file's name describes, for a video named video_stem; no value when
// the file is not that video's or not a subtitle file.
std::optional<SubtitleTrack> subtitle_file_track(const QString& video_stem, const QString& file_path);

// The chooser's text for a track: the language in French, then its flags, then where it
// comes from ("Français", "Anglais (SDH)", "Français (forcé) · fichier",
// "Anglais (image, non pris en charge)"). A track without a language shows its title, else
// "Piste N" for a stream or the file's name.
QString subtitle_track_label(const SubtitleTrack& track);

// The track shown when the video was never given a choice: forced French subtitles when the
// audio is French and the video has some; else French subtitles when the audio is not
// French (an audio without a language counts as not French); else none. An index into
// tracks; image tracks are never chosen.
std::optional<int> default_subtitle_track(const QList<SubtitleTrack>& tracks, const QString& audio_language);

} // namespace orvela
