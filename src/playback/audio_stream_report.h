#pragma once

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

namespace orvela {

// One audio stream as ffmpeg describes it in its report on a file.
struct AudioStreamInfo {
    int index = -1;   // stream number in the file ("Stream #0:2" -> 2)
    QString language; // the tag as written ("fre", "eng"); empty when absent or undetermined
    QString title;    // the stream's "title" tag; empty when absent

    bool operator==(const AudioStreamInfo&) const = default;
};

// The audio streams of the first input of an "ffmpeg -i" report (its standard error), in
// file order. input_name is the file given to ffmpeg: its echo in the report is ignored, so
// a file name cannot pose as a stream line.
QList<AudioStreamInfo> parse_audio_stream_report(const QByteArray& report,
                                                 const QString& input_name = QString());

// Runs "ffmpeg -hide_banner -i <path>" under a time limit and parses its report. The empty
// list when ffmpeg is missing, times out or reports nothing usable. Blocks: call it off the
// UI thread.
QList<AudioStreamInfo> read_audio_stream_report(const QString& path);

// A readable name for a language tag, in French: the ISO 639 code "fre" gives "Français",
// "eng" gives "Anglais". Codes that name no language ("und", "mis", "zxx", the empty text)
// give the empty text; an unknown code is kept as it is.
QString audio_language_name(const QString& code);

// The language's name in French, capitalised as a label starts ("Anglais"); a language
// missing from the table keeps the media player's English name. The empty text for no
// language (AnyLanguage, C).
QString french_language_name(QLocale::Language language);

} // namespace orvela
