// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/subtitle_tracks.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "media/language_names.h"

namespace orvela {

namespace {

// Finds the subtitle files that go with a video, describes each from its name, and labels and
// ranks tracks for the viewer. find_subtitle_files lists the video's folder and its subtitle
// subfolders, and passes each file to subtitle_file_track, which turns it down or reads the
// language and flags between the video's name and the suffix. The label and the default choice
// work on the resulting track fields, whether the track is a file or an embedded stream.
bool is_subtitle_suffix(const QString& suffix)
{
    static const QStringList suffixes = {QStringLiteral("srt"), QStringLiteral("vtt"), QStringLiteral("ass"),
                                         QStringLiteral("ssa")};
    return suffixes.contains(suffix.toLower());
}

// Expects a word already in lower case. The accented forms use QStringLiteral because
// QLatin1String would read their UTF-8 bytes as separate Latin-1 characters and never match.
bool is_forced_word(const QString& w)
{
    return w == QLatin1String("forced") || w == QLatin1String("force") || w == QStringLiteral("forcé") ||
           w == QLatin1String("forces") || w == QStringLiteral("forcés");
}

// "hi" is left out on purpose: it can also be a language, which subtitle_file_track settles once
// it has seen all the words.
bool is_sdh_word(const QString& w)
{
    return w == QLatin1String("sdh") || w == QLatin1String("cc") || w == QLatin1String("hoh") ||
           w == QLatin1String("sme");
}

bool is_subtitle_folder(const QString& name)
{
    return name.compare(QLatin1String("subs"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("subtitles"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("sous-titres"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString SubtitleTrack::key() const
{
    if (source == Source::Embedded) {
        return QStringLiteral("stream:%1").arg(stream_index);
    }
    // Only the file name goes in, so the key still matches after the folder is moved or renamed.
    return QStringLiteral("file:") + QFileInfo(path).fileName();
}

std::optional<SubtitleTrack> subtitle_file_track(const QString& video_stem, const QString& file_path)
{
    const QFileInfo info(file_path);
    // Every name starts with an empty stem, so without this test a name such as ".fr.srt" would
    // pass as a match.
    if (video_stem.isEmpty() || !is_subtitle_suffix(info.suffix())) {
        return std::nullopt;
    }
    const QString name = info.fileName();
    // Cuts the suffix and its dot: "Film.fr.srt" has 11 characters, less 3 and 1 leaves "Film.fr".
    const QString base = name.left(name.size() - info.suffix().size() - 1);
    QStringList words;
    // A name equal to the video's leaves words empty, giving a track with no language and no
    // flags. Otherwise the length test comes first, so that at() below stays within the text.
    if (base.compare(video_stem, Qt::CaseInsensitive) != 0) {
        // "Film.fr.forced" for "Film"; "Film2" or "Film 2" is another video's.
        if (base.size() <= video_stem.size() + 1 || !base.startsWith(video_stem, Qt::CaseInsensitive) ||
            base.at(video_stem.size()) != QLatin1Char('.')) {
            return std::nullopt;
        }
        words = base.mid(video_stem.size() + 1).toLower().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    }
    SubtitleTrack track;
    track.source = SubtitleTrack::Source::File;
    track.path = file_path;
    for (const QString& w : words) {
        if (is_forced_word(w)) {
            track.forced = true;
        } else if (is_sdh_word(w)) {
            track.sdh = true;
        } else if (track.language.isEmpty() && w != QLatin1String("hi")) {
            // The first word that yields a code wins; as long as the language is empty, the next
            // word is tried.
            track.language = language_code(w);
        }
    }
    // "hi" is Hindi on its own, and "hearing impaired" after a language ("Film.en.hi.srt").
    if (words.contains(QLatin1String("hi"))) {
        // Done after the loop so that the order of the words does not matter: "Film.hi.en.srt"
        // reads like "Film.en.hi.srt".
        if (track.language.isEmpty()) {
            track.language = QStringLiteral("hi");
        } else {
            track.sdh = true;
        }
    }
    return track;
}

QList<SubtitleTrack> find_subtitle_files(const QString& video_path)
{
    const QFileInfo video(video_path);
    // Cuts at the last dot only, so "Film.2010.mkv" gives "Film.2010" and its subtitles must start
    // with that.
    const QString stem = video.completeBaseName();
    // The video's own folder comes first, so its files are listed before those of the subfolders;
    // names are sorted within each folder, not across them.
    QList<QDir> folders{video.absoluteDir()};
    const QFileInfoList beside =
        video.absoluteDir().entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& folder : beside) {
        if (is_subtitle_folder(folder.fileName())) {
            folders << QDir(folder.absoluteFilePath());
        }
    }
    QList<SubtitleTrack> tracks;
    for (const QDir& folder : folders) {
        const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo& file : files) {
            if (auto track = subtitle_file_track(stem, file.absoluteFilePath())) {
                tracks << *track;
            }
        }
    }
    return tracks;
}

QString subtitle_track_label(const SubtitleTrack& track)
{
    QString label = french_language_name(track.language);
    if (label.isEmpty()) {
        if (!track.title.isEmpty()) {
            label = track.title;
        } else if (track.source == SubtitleTrack::Source::Embedded) {
            label = QStringLiteral("Piste %1").arg(track.stream_index);
        } else {
            label = QFileInfo(track.path).fileName();
        }
    }
    QStringList flags;
    if (track.forced) {
        flags << QStringLiteral("forcé");
    }
    if (track.sdh) {
        flags << QStringLiteral("SDH");
    }
    if (track.image) {
        flags << QStringLiteral("image, non pris en charge");
    }
    if (!flags.isEmpty()) {
        label += QStringLiteral(" (%1)").arg(flags.join(QStringLiteral(", ")));
    }
    // A file without a language is not marked: subtitle_file_track sets no title, so its label is
    // already the file name.
    if (track.source == SubtitleTrack::Source::File && !track.language.isEmpty()) {
        label += QStringLiteral(" · fichier");
    }
    return label;
}

std::optional<int> default_subtitle_track(const QList<SubtitleTrack>& tracks, const QString& audio_language)
{
    const bool french_audio = language_code(audio_language) == QLatin1String("fr");
    // Gives the first French text track, in list order, that passes the extra test; the order of
    // tracks therefore decides between equals.
    auto first = [&](auto&& wanted) -> std::optional<int> {
        for (int i = 0; i < tracks.size(); ++i) {
            const SubtitleTrack& t = tracks.at(i);
            if (!t.image && t.language == QLatin1String("fr") && wanted(t)) {
                return i;
            }
        }
        return std::nullopt;
    };
    if (french_audio) {
        // With French audio there is no fallback: full French subtitles are not turned on by
        // themselves.
        return first([](const SubtitleTrack& t) { return t.forced; });
    }
    // Plain subtitles win over SDH ones wherever they stand. For French tracks [forced, SDH,
    // plain], English audio gives 2, or 1 without the last; French audio gives 0.
    if (auto plain = first([](const SubtitleTrack& t) { return !t.forced && !t.sdh; })) {
        return plain;
    }
    return first([](const SubtitleTrack& t) { return !t.forced; });
}

} // namespace orvela
