// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/video_poster.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSet>

#include "app/app_paths.h"
#include "media/ffmpeg_locator.h"
#include "media/frame_grab.h"
#include "media/safe_media_names.h"

namespace orvela {

namespace {

constexpr int kThumbStemLength = 64;
constexpr int kThumbDigestLength = 12;
constexpr int kThumbQuality = 2;
// One frame with a fast seek takes well under a second on a local disk; this leaves room for a
// slow network share, and bounds what a hung ffmpeg costs per attempt.
constexpr double kThumbGrabTimeoutSeconds = 12.0;
// Seek points of the thumbnail, latest first: past the opening titles when the video is long
// enough.
const double kThumbSeekSeconds[] = {10.0, 3.0, 1.0, 0.0};
// A seek this close to the end may find no frame left to decode.
constexpr double kThumbSeekEndMarginSeconds = 0.5;

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

// The suffixes of a poster of the user's, in the order they are tried.
const QStringList kPictureSuffixes{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                   QStringLiteral(".webp")};
// What ends the name of a picture that belongs to one video ("Heat (1995)-poster.jpg").
const QStringList kOwnPictureEnds{QStringLiteral("-poster"),    QStringLiteral("-thumb"),
                                  QStringLiteral("-fanart"),    QStringLiteral("-cover"),
                                  QStringLiteral("-landscape"), QStringLiteral("-banner")};

bool is_non_empty_file(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

QString native_path(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

// The folder's pictures as a shell pattern would list them: names starting with "."
// are left out, and suffixes match without regard to case only where the platform does.
QStringList picture_entries(const QString& folder)
{
    QDir::Filters filters = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
#ifndef Q_OS_WIN
    filters |= QDir::CaseSensitive;
#endif
    const QStringList patterns{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                               QStringLiteral("*.webp")};
    QStringList entries;
    for (const QString& name : QDir(folder).entryList(patterns, filters)) {
        if (!name.startsWith(QLatin1Char('.'))) {
            entries.append(name);
        }
    }
    return entries;
}

bool has_assets_component(const QString& absolutePath)
{
    const QStringList parts = QDir::fromNativeSeparators(absolutePath).split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.toLower() == QLatin1String("assets")) {
            return true;
        }
    }
    return false;
}

QString resolved_folder(const QString& path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
}

} // namespace

const QStringList& LOCAL_POSTER_NAMES()
{
    static const QStringList names = [] {
        QStringList list;
        for (const char* base : {"poster", "folder", "cover", "front"}) {
            const QString lower = QLatin1String(base);
            const QString capitalised = lower.left(1).toUpper() + lower.mid(1);
            for (const QString& stem : {lower, capitalised}) {
                for (const QString& suffix : kPictureSuffixes) {
                    list << stem + suffix;
                }
            }
        }
        return list;
    }();
    return names;
}

const QStringList& GENERIC_POSTER_TOKENS()
{
    static const QStringList tokens{
        QStringLiteral("no_preview"),     QStringLiteral("no-preview"),   QStringLiteral("generic"),
        QStringLiteral("placeholder"),    QStringLiteral("default"),      QStringLiteral("orvela_video_icon"),
        QStringLiteral("app_icon"),       QStringLiteral("splash_video"), QStringLiteral("video_splash"),
        QStringLiteral("poster_default"), QStringLiteral("cover_default")};
    return tokens;
}

namespace {

// The first non-empty picture of the folder named stem with one of the poster suffixes.
QString first_picture(const QDir& folder, const QString& stem)
{
    for (const QString& suffix : kPictureSuffixes) {
        const QString candidate = folder.filePath(stem + suffix);
        if (is_non_empty_file(candidate)) {
            return candidate;
        }
    }
    return {};
}

// The pictures of the folder that are not another video's own: "Heat-poster.jpg" and
// "Heat.jpg" belong to "Heat.mkv", and are no poster for the film beside it.
QStringList unowned_pictures(const QDir& folder, const QString& video_stem)
{
    QSet<QString> other_stems;
    for (const QString& name : folder.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString other = QFileInfo(name).completeBaseName();
        if (is_video_file_name(name) && other != video_stem) {
            other_stems.insert(other);
        }
    }
    QStringList pictures;
    for (const QString& name : picture_entries(folder.path())) {
        QString stem = QFileInfo(name).completeBaseName();
        for (const QString& end : kOwnPictureEnds) {
            if (stem.endsWith(end, Qt::CaseInsensitive)) {
                stem.chop(end.size());
                break;
            }
        }
        if (!other_stems.contains(stem)) {
            pictures << name;
        }
    }
    return pictures;
}

} // namespace

QString find_local_poster(const QString& video_path, int season)
{
    if (video_path.isEmpty()) {
        return {};
    }
    const QFileInfo video(video_path);
    const QDir folder(video.path());
    const QString stem = video.completeBaseName();
    for (const QString& own : {stem + QStringLiteral("-poster"), stem}) {
        const QString found = first_picture(folder, own);
        if (!found.isEmpty()) {
            return native_path(found);
        }
    }
    if (season >= 0) {
        const QString season_stem =
            season == 0 ? QStringLiteral("season-specials-poster")
                        : QStringLiteral("season%1-poster").arg(season, 2, 10, QLatin1Char('0'));
        QList<QDir> places{folder};
        QDir up = folder;
        if (up.cdUp()) {
            places << up;
        }
        for (const QDir& place : places) {
            const QString found = first_picture(place, season_stem);
            if (!found.isEmpty()) {
                return native_path(found);
            }
        }
    }
    for (const QString& name : LOCAL_POSTER_NAMES()) {
        const QString candidate = folder.filePath(name);
        if (is_non_empty_file(candidate)) {
            return native_path(candidate);
        }
    }
    const QStringList pictures = unowned_pictures(folder, stem);
    if (pictures.size() == 1) {
        return native_path(folder.filePath(pictures.first()));
    }
    return {};
}

QString build_thumb_path(const QString& video_path)
{
    return native_path(QDir(THUMBS_DIR()).filePath(path_digest_hex(video_path, 40) + QStringLiteral(".jpg")));
}

QString legacy_thumb_name(const QString& video_path)
{
    return QStringLiteral("%1_%2.jpg")
        .arg(safe_media_stem(video_path, kThumbStemLength), path_digest_hex(video_path, kThumbDigestLength));
}

namespace {

QString seek_text(double seconds)
{
    return QStringLiteral("00:00:%1").arg(int(seconds), 2, 10, QLatin1Char('0'));
}

// The video's thumbnail: the one already made, else the first frame grabbed at one of seeks
// (tried in order); empty when none could be made.
QString make_thumbnail(const QString& video_path, const QStringList& seeks)
{
    if (video_path.isEmpty() || !QFileInfo(video_path).isFile()) {
        return {};
    }
    const QString thumb = build_thumb_path(video_path);
    if (is_non_empty_file(thumb)) {
        return thumb;
    }
    const QString exe = get_ffmpeg_exe();
    if (exe.isEmpty()) {
        return {};
    }
    QDir().mkpath(THUMBS_DIR());
    for (const QString& seek : seeks) {
        if (grab_video_frame(exe, video_path, seek, kThumbQuality, kThumbGrabTimeoutSeconds, thumb) &&
            is_non_empty_file(thumb)) {
            return thumb;
        }
    }
    return {};
}

} // namespace

QString generate_video_preview(const QString& video_path)
{
    // Seeking before the input is fast; a short video gets its frame from a later try.
    QStringList seeks;
    for (double seconds : kThumbSeekSeconds) {
        seeks << seek_text(seconds);
    }
    return make_thumbnail(video_path, seeks);
}

QString poster_seek_for_duration(double duration_seconds)
{
    double seek = 0.0;
    for (double candidate : kThumbSeekSeconds) {
        if (duration_seconds >= candidate + kThumbSeekEndMarginSeconds) {
            seek = candidate;
            break;
        }
    }
    return seek_text(seek);
}

QString generate_video_preview_at_length(const QString& video_path, double duration_seconds)
{
    return make_thumbnail(video_path, {poster_seek_for_duration(duration_seconds)});
}

bool is_generic_or_bad_poster(const QString& poster_path, const QString& video_path)
{
    if (poster_path.isEmpty()) {
        return true;
    }
    const QFileInfo poster(poster_path);
    if (!poster.isFile() || poster.size() <= 0) {
        return true;
    }
    const QString name = poster.fileName().toLower();
    const QString full_path = poster.absoluteFilePath().toLower();
    const QString given_path = poster_path.toLower();
    for (const QString& token : GENERIC_POSTER_TOKENS()) {
        if (name.contains(token) || full_path.contains(token) || given_path.contains(token)) {
            return true;
        }
    }
    if (!video_path.isEmpty() && has_assets_component(poster.absoluteFilePath())) {
        // Pictures shipped with a program (icons, splash art) live in "assets" folders;
        // one is a poster only when the video sits right beside it.
        const QString poster_folder = resolved_folder(poster_path);
        const QString video_folder = resolved_folder(video_path);
        if (poster_folder.isEmpty() || video_folder.isEmpty() ||
            poster_folder.compare(video_folder, kPathCase) != 0) {
            return true;
        }
    }
    return false;
}

namespace {

// A frame grabbed from a video whose file name reads like a placeholder ("Default.Settings")
// is refused as a placeholder would be: judged by the name the thumbnail had when it carried
// the video's name, now that it carries only a digest.
bool generated_poster_refused(const QString& generated, const QString& video_path)
{
    if (generated.isEmpty() || is_generic_or_bad_poster(generated, video_path)) {
        return true;
    }
    const QString named = legacy_thumb_name(video_path).toLower();
    return std::any_of(GENERIC_POSTER_TOKENS().cbegin(), GENERIC_POSTER_TOKENS().cend(),
                       [&named](const QString& token) { return named.contains(token); });
}

} // namespace

QString resolve_video_visual(const QString& video_path, const QString& current_poster)
{
    const bool current_refused =
        QDir::cleanPath(current_poster) == QDir::cleanPath(build_thumb_path(video_path))
            ? generated_poster_refused(current_poster, video_path)
            : is_generic_or_bad_poster(current_poster, video_path);
    if (!current_poster.isEmpty() && !current_refused && is_non_empty_file(current_poster)) {
        return native_path(current_poster);
    }
    const QString local = find_local_poster(video_path);
    if (!local.isEmpty() && !is_generic_or_bad_poster(local, video_path)) {
        return local;
    }
    const QString generated = generate_video_preview(video_path);
    if (!generated_poster_refused(generated, video_path)) {
        return generated;
    }
    return {};
}

QString resolve_scanned_video_visual(const QString& video_path, double duration_seconds, int season)
{
    const QString local = find_local_poster(video_path, season);
    if (!local.isEmpty() && !is_generic_or_bad_poster(local, video_path)) {
        return local;
    }
    const QString generated = generate_video_preview_at_length(video_path, duration_seconds);
    if (!generated_poster_refused(generated, video_path)) {
        return generated;
    }
    return {};
}

} // namespace orvela
