// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/hover_preview_frames.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include "app/app_paths.h"
#include "media/ffmpeg_locator.h"
#include "media/frame_grab.h"
#include "media/safe_media_names.h"
#include "media/video_duration.h"

namespace orvela {

namespace {

// Builds up to five still pictures for a video's hover preview, in a folder named from a digest of
// its path. build_hover_preview_frames answers from disk when enough frames exist; otherwise it
// takes the folder's lock, looks again, then has ffmpeg grab the missing frames at points chosen
// from the duration. Threads working on different folders do not wait for each other's grabs.
constexpr int kFolderStemLength = 48;
constexpr int kFolderDigestLength = 16;
constexpr int kFrameCount = 5;
// Below the full five on purpose: a video for which two grabs failed is served as it is, not
// retried at each hover.
constexpr int kEnoughCachedFrames = 3;
constexpr int kFrameQuality = 3;
// Applies to each frame, and the grabs run in turn under the folder's lock, so a full build may
// hold it for about 5 * 18 = 90 s.
constexpr double kFrameGrabTimeoutSeconds = 18.0;

// One lock per frame folder, shared by every thread building that folder, so the same
// video hovered on two cards is built once and its files are written by one thread.
class FolderLocks {
public:
    std::shared_ptr<QMutex> acquire(const QString& folder)
    {
        QMutexLocker locker(&m_mutex);
        Entry& entry = m_entries[folder];
        if (!entry.mutex) {
            entry.mutex = std::make_shared<QMutex>();
        }
        // Counted before the caller locks the mutex, so the entry stays in the map while a thread
        // is still waiting. Each acquire needs exactly one release.
        ++entry.users;
        return entry.mutex;
    }

    void release(const QString& folder)
    {
        QMutexLocker locker(&m_mutex);
        const auto it = m_entries.find(folder);
        // The last user removes the entry, which keeps the map from growing with every video
        // hovered.
        if (it != m_entries.end() && --it->second.users == 0) {
            m_entries.erase(it);
        }
    }

private:
    struct Entry {
        std::shared_ptr<QMutex> mutex;
        int users = 0;
    };
    // Guards the map and the counts only; it is not held while a folder is being built.
    QMutex m_mutex;
    std::map<QString, Entry> m_entries;
};

FolderLocks& folder_locks()
{
    static FolderLocks locks;
    return locks;
}

class FolderLockGuard {
public:
    explicit FolderLockGuard(const QString& folder)
        : m_folder(folder), m_mutex(folder_locks().acquire(folder))
    {
        m_mutex->lock();
    }
    ~FolderLockGuard()
    {
        // Unlock comes before release: the other way round, the entry could be erased while its
        // mutex is still held, and a newcomer would get a fresh mutex for the same folder.
        m_mutex->unlock();
        folder_locks().release(m_folder);
    }
    // A copy would unlock the mutex and lower the count a second time.
    FolderLockGuard(const FolderLockGuard&) = delete;
    FolderLockGuard& operator=(const FolderLockGuard&) = delete;

private:
    QString m_folder;
    std::shared_ptr<QMutex> m_mutex;
};

bool is_non_empty_file(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// Non-empty frame_*.jpg files of the folder, sorted by path. Temporary files start
// with "." and never match.
QStringList cached_frames(const QString& folder)
{
    const QDir dir(folder);
    QStringList frames;
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
#ifndef Q_OS_WIN
    // QDir matches name filters without regard to case unless told otherwise; with this,
    // "Frame_01.JPG" is not taken for a frame.
    filters |= QDir::CaseSensitive;
#endif
    const QStringList names = dir.entryList({QStringLiteral("frame_*.jpg")}, filters, QDir::NoSort);
    for (const QString& name : names) {
        const QString path = QDir::toNativeSeparators(dir.filePath(name));
        if (is_non_empty_file(path)) {
            frames.append(path);
        }
    }
    frames.sort();
    return frames;
}

QString frame_path(const QString& folder, int index)
{
    // The zero padding makes the text sort in cached_frames follow the frame numbers: index 3
    // gives frame_03.jpg, which sorts before frame_10.jpg.
    const QString name = QStringLiteral("frame_%1.jpg").arg(index, 2, 10, QLatin1Char('0'));
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

// ffmpeg keeps times in microseconds: a point rounded there loses nothing, and sheds
// floating-point noise (0.28 * 100 is 28.000000000000004) so that it is written "28.0".
double to_microseconds(double seconds)
{
    return std::round(seconds * 1e6) / 1e6;
}

} // namespace

QString build_hover_preview_dir(const QString& video_path)
{
    return QDir::toNativeSeparators(
        QDir::cleanPath(QDir(HOVER_PREVIEWS_DIR()).filePath(path_digest_hex(video_path, 40))));
}

QString legacy_hover_preview_dir_name(const QString& video_path)
{
    return QStringLiteral("%1_%2").arg(safe_media_stem(video_path, kFolderStemLength),
                                       path_digest_hex(video_path, kFolderDigestLength));
}

// A video of 100 s gives 12, 28, 44, 60 and 76 s; one of 30 s gives 3, 9, 15, 21 and 27 s. At 20 s
// or less, or with an unknown duration, the points are fixed, so a clip of 5 s is still asked for
// frames at 6 and 8 s.
QList<double> hover_preview_time_points(double duration_seconds)
{
    const double d = std::isfinite(duration_seconds) ? duration_seconds : 0.0;
    QList<double> points;
    if (d > 80.0) {
        points = {0.12 * d, 0.28 * d, 0.44 * d, 0.6 * d, 0.76 * d};
    } else if (d > 20.0) {
        points = {3.0, 0.3 * d, 0.5 * d, 0.7 * d, std::max(d - 3.0, 1.0)};
    } else {
        points = {0.5, 2.0, 4.0, 6.0, 8.0};
    }
    for (double& point : points) {
        point = std::max(to_microseconds(point), 0.0);
    }
    return points;
}

QString format_hover_time_point(double seconds)
{
    const double value = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
    // Fixed notation: ffmpeg reads no exponent in a time.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // A whole number such as 28 comes out as "28" and becomes "28.0"; 0.5 already has its point
    // and stays "0.5".
    if (!text.contains(QLatin1Char('.'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

QStringList build_hover_preview_frames(const QString& video_path, double duration_seconds)
{
    if (video_path.isEmpty() || !QFileInfo(video_path).isFile()) {
        return {};
    }
    const QString folder = build_hover_preview_dir(video_path);
    // Needed before any grab, since ffmpeg writes its temporary file inside this folder.
    QDir().mkpath(folder);

    // Finished frames are swapped in whole, so reading them needs no lock.
    QStringList cached = cached_frames(folder);
    if (cached.size() >= kEnoughCachedFrames) {
        return cached.mid(0, kFrameCount);
    }

    const FolderLockGuard lock(folder);
    // Another card may have built this video while we waited for the lock.
    cached = cached_frames(folder);
    if (cached.size() >= kEnoughCachedFrames) {
        return cached.mid(0, kFrameCount);
    }
    const QString exe = get_ffmpeg_exe();
    if (exe.isEmpty()) {
        // Without ffmpeg, the one or two frames an earlier build left are still worth showing.
        return cached;
    }
    double duration = std::isfinite(duration_seconds) ? duration_seconds : 0.0;
    if (duration <= 0.0) {
        // Measured only once the cache has fallen short and the caller gave no usable duration, so
        // a hover served from disk does not wait for it.
        duration = get_video_duration_seconds(video_path);
    }
    const QList<double> points = hover_preview_time_points(duration);
    QStringList frames;
    for (int i = 0; i < points.size(); ++i) {
        // The number follows the time point, not the count of successes: if the second grab fails,
        // frame_01 and frame_03 remain, and a later build retries only the missing numbers.
        const QString frame = frame_path(folder, i + 1);
        if (is_non_empty_file(frame) ||
            (grab_video_frame(exe, video_path, format_hover_time_point(points.at(i)), kFrameQuality,
                              kFrameGrabTimeoutSeconds, frame) &&
             is_non_empty_file(frame))) {
            frames.append(frame);
        }
    }
    return frames;
}

} // namespace orvela
