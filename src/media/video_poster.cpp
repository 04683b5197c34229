#include "media/video_poster.h"

#include <QDir>
#include <QFileInfo>

#include "app/app_paths.h"
#include "media/ffmpeg_locator.h"
#include "media/frame_grab.h"
#include "media/safe_media_names.h"

namespace orvela {

namespace {

constexpr int kThumbStemLength = 64;
constexpr int kThumbDigestLength = 12;
constexpr int kThumbQuality = 2;
// A hung ffmpeg costs the window at most this long per attempt.
constexpr double kThumbGrabTimeoutSeconds = 20.0;

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

bool isNonEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

// The folder's pictures as a shell pattern would list them: names starting with "."
// are left out, and suffixes match without regard to case only where the platform does.
QStringList pictureEntries(const QString& folder)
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

bool hasAssetsComponent(const QString& absolutePath)
{
    const QStringList parts = QDir::fromNativeSeparators(absolutePath).split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.toLower() == QLatin1String("assets")) {
            return true;
        }
    }
    return false;
}

QString resolvedFolder(const QString& path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
}

} // namespace

const QStringList& LOCAL_POSTER_NAMES()
{
    static const QStringList names{
        QStringLiteral("poster.jpg"), QStringLiteral("poster.jpeg"), QStringLiteral("cover.jpg"),
        QStringLiteral("cover.jpeg"), QStringLiteral("folder.jpg"),  QStringLiteral("folder.jpeg"),
        QStringLiteral("front.jpg"),  QStringLiteral("front.jpeg"),  QStringLiteral("Poster.jpg"),
        QStringLiteral("Cover.jpg"),  QStringLiteral("Folder.jpg"),  QStringLiteral("Front.jpg")};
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

QString find_local_poster(const QString& videoPath)
{
    if (videoPath.isEmpty()) {
        return {};
    }
    const QDir folder(QFileInfo(videoPath).path());
    for (const QString& name : LOCAL_POSTER_NAMES()) {
        const QString candidate = folder.filePath(name);
        if (isNonEmptyFile(candidate)) {
            return nativePath(candidate);
        }
    }
    const QStringList pictures = pictureEntries(folder.path());
    if (pictures.size() == 1) {
        return nativePath(folder.filePath(pictures.first()));
    }
    return {};
}

QString build_thumb_path(const QString& videoPath)
{
    const QString name = QStringLiteral("%1_%2.jpg")
                             .arg(safe_media_stem(videoPath, kThumbStemLength),
                                  path_digest_hex(videoPath, kThumbDigestLength));
    return nativePath(QDir(THUMBS_DIR()).filePath(name));
}

QString generate_video_preview(const QString& videoPath)
{
    if (videoPath.isEmpty() || !QFileInfo(videoPath).isFile()) {
        return {};
    }
    const QString thumb = build_thumb_path(videoPath);
    if (isNonEmptyFile(thumb)) {
        return thumb;
    }
    const QString exe = get_ffmpeg_exe();
    if (exe.isEmpty()) {
        return {};
    }
    QDir().mkpath(THUMBS_DIR());
    // Seeking before the input is fast; a short video gets its frame from a later try.
    for (const QString& seek : {QStringLiteral("00:00:10"), QStringLiteral("00:00:03"),
                                QStringLiteral("00:00:01"), QStringLiteral("00:00:00")}) {
        if (grab_video_frame(exe, videoPath, seek, kThumbQuality, kThumbGrabTimeoutSeconds, thumb) &&
            isNonEmptyFile(thumb)) {
            return thumb;
        }
    }
    return {};
}

bool is_generic_or_bad_poster(const QString& posterPath, const QString& videoPath)
{
    if (posterPath.isEmpty()) {
        return true;
    }
    const QFileInfo poster(posterPath);
    if (!poster.isFile() || poster.size() <= 0) {
        return true;
    }
    const QString name = poster.fileName().toLower();
    const QString fullPath = poster.absoluteFilePath().toLower();
    const QString givenPath = posterPath.toLower();
    for (const QString& token : GENERIC_POSTER_TOKENS()) {
        if (name.contains(token) || fullPath.contains(token) || givenPath.contains(token)) {
            return true;
        }
    }
    if (!videoPath.isEmpty() && hasAssetsComponent(poster.absoluteFilePath())) {
        // Pictures shipped with a program (icons, splash art) live in "assets" folders;
        // one is a poster only when the video sits right beside it.
        const QString posterFolder = resolvedFolder(posterPath);
        const QString videoFolder = resolvedFolder(videoPath);
        if (posterFolder.isEmpty() || videoFolder.isEmpty() ||
            posterFolder.compare(videoFolder, kPathCase) != 0) {
            return true;
        }
    }
    return false;
}

QString resolve_video_visual(const QString& videoPath, const QString& currentPoster)
{
    if (!currentPoster.isEmpty() && !is_generic_or_bad_poster(currentPoster, videoPath) &&
        isNonEmptyFile(currentPoster)) {
        return nativePath(currentPoster);
    }
    const QString local = find_local_poster(videoPath);
    if (!local.isEmpty() && !is_generic_or_bad_poster(local, videoPath)) {
        return local;
    }
    const QString generated = generate_video_preview(videoPath);
    if (!generated.isEmpty() && !is_generic_or_bad_poster(generated, videoPath)) {
        return generated;
    }
    return {};
}

} // namespace orvela
