// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/audio_stream_report.h"

#include <QLocale>
#include <QStringList>

#include "media/language_names.h"

namespace orvela {

namespace {

// Subtitle codecs that carry pictures, not text.
bool is_image_subtitle_codec(const QString& codec)
{
    // The match is exact and case-sensitive; a codec absent from this list is treated as text.
    return codec == QLatin1String("hdmv_pgs_subtitle") || codec == QLatin1String("dvd_subtitle") ||
           codec == QLatin1String("dvb_subtitle") || codec == QLatin1String("xsub") ||
           codec == QLatin1String("dvb_teletext") || codec == QLatin1String("pgssub");
}

// Compares a lower-case copy but returns the tag in its own case, only trimmed: " FRE " gives
// "FRE", while "UND" gives the empty text.
QString clean_language_tag(const QString& tag)
{
    const QString code = tag.trimmed().toLower();
    if (code.isEmpty() || code == QLatin1String("und") || code == QLatin1String("mis") ||
        code == QLatin1String("zxx") || code == QLatin1String("mul")) {
        return QString();
    }
    return tag.trimmed();
}

} // namespace

QList<AudioStreamInfo> audio_streams_of(const MediaProbe& probe)
{
    QList<AudioStreamInfo> audio;
    for (const ProbedStream& stream : probe.streams) {
        if (stream.kind == QLatin1String("audio")) {
            // The index counts all the file's streams, not just audio: with video at 0 and audio
            // at 1 and 2, the entries carry 1 and 2 at list places 0 and 1.
            audio << AudioStreamInfo{stream.index, stream.language, stream.title};
        }
    }
    return audio;
}

QList<SubtitleTrack> subtitle_tracks_of(const MediaProbe& probe, const QString& video_path)
{
    QList<SubtitleTrack> tracks;
    for (const ProbedStream& stream : probe.streams) {
        if (stream.kind != QLatin1String("subtitle")) {
            continue;
        }
        SubtitleTrack track;
        track.source = SubtitleTrack::Source::Embedded;
        // An embedded track has no file of its own, so it is found by the video's path together
        // with the stream index.
        track.path = video_path;
        track.stream_index = stream.index;
        track.codec = stream.codec;
        // Converted here, whereas audio_streams_of copies the language unchanged.
        track.language = language_code(stream.language);
        track.title = stream.title;
        track.forced = stream.forced;
        track.sdh = stream.hearing_impaired;
        track.image = is_image_subtitle_codec(stream.codec);
        tracks << track;
    }
    return tracks;
}

MediaStreamReport media_stream_report_of(const MediaProbe& probe, const QString& video_path)
{
    return MediaStreamReport{audio_streams_of(probe), subtitle_tracks_of(probe, video_path), probe};
}

QList<AudioStreamInfo> read_audio_stream_report(const QString& path)
{
    // Runs the whole probe and keeps just the audio part; a caller that also needs subtitles
    // should call read_media_stream_report once rather than probe twice.
    return read_media_stream_report(path).audio;
}

MediaStreamReport read_media_stream_report(const QString& path)
{
    return media_stream_report_of(read_media_probe(path), path);
}

QString audio_language_name(const QString& code)
{
    const QString tag = clean_language_tag(code);
    if (tag.isEmpty()) {
        return QString();
    }
    const QLocale::Language language = QLocale::codeToLanguage(tag.toLower());
    // Qt answers AnyLanguage for a code it does not know, and C is no spoken language; the trimmed
    // tag is then shown in its original case.
    if (language == QLocale::AnyLanguage || language == QLocale::C) {
        return tag;
    }
    return french_language_name(language);
}

} // namespace orvela
