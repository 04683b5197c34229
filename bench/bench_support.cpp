// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_support.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QVariant>

#include "library/database.h"
#include "library/video_row.h"
#include "support/test_clips.h"

#include <QFile>
#include <QSet>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvela::bench {

// Builds a repeatable sample library for benchmarks and takes their measurements: memory, medians
// and event loop stalls. Data flows one way: poster paths go into the rows that fill_library
// inserts, and link_library_files later reads those rows back to put real clips behind their
// paths, so it has work only once the table is filled. Posters, clips and links are made only
// where the path is missing, which keeps repeated runs cheap. The measuring helpers share no state
// with the data builders.
QStringList make_posters(const QString& dir)
{
    QDir().mkpath(dir);
    QStringList posters;
    for (int i = 0; i < 20; ++i) {
        const QString path = QStringLiteral("%1/poster_%2.jpg").arg(dir).arg(i);
        // The test is by name alone, so a change to the drawing below shows only once the old
        // files are deleted.
        if (!QFileInfo::exists(path)) {
            QImage image(640, 360, QImage::Format_RGB32);
            // Hues run from 0 to 19 * 18 = 342, below the limit of 360, so no two posters share
            // one.
            image.fill(QColor::fromHsv(i * 18, 160, 200));
            QPainter painter(&image);
            painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
            painter.end();
            image.save(path, "JPG", 85);
        }
        posters << path;
    }
    return posters;
}

// The posters list must not be empty, as its size is a divisor below. Row 3 becomes "Rocky Show
// 3", season 4, episode 4, under media_root/Rocky Show 3/3.mkv. Row 1203 falls in the same folder,
// and the row number as file name keeps the paths distinct.
void fill_library(Database& db, int rows, const QStringList& posters, const QString& media_root)
{
    // The fixed seed gives the same library on every run. Some draws happen only for played rows,
    // so adding or moving one changes all the values after it.
    QRandomGenerator random(42);
    Transaction transaction(db);
    Statement insert(
        db, QStringLiteral(
                "INSERT INTO videos (path, title, clean_title, year, media_type, season, episode, folder, "
                "poster_path, duration, progress, progress_position, favorite, watched, protected, "
                "play_count, last_opened, created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    static const QStringList words{"Alien",     "Matrix",  "Été",   "Rocky",     "Seigneur", "Dune",
                                   "Toy Story", "Harry",   "Blade", "Inception", "Office",   "House",
                                   "Lost",      "Friends", "Dark",  "Zombie"};
    for (int i = 0; i < rows; ++i) {
        const bool series = i % 3 == 0;
        const QString word = words.at(i % words.size());
        const QString title = series ? QStringLiteral("%1 Show %2").arg(word).arg(i % 400)
                                     : QStringLiteral("%1 %2").arg(word).arg(i);
        const int season = i % 5 + 1;
        const int episode = i % 20 + 1;
        const QString folder = series ? QStringLiteral("%1 Show %2").arg(word).arg(i % 400)
                                      : QStringLiteral("Films %1").arg(i % 50);
        const bool played = random.bounded(10) == 0;
        insert.reset();
        insert.bind_all(
            {QStringLiteral("%1/%2/%3.mkv").arg(media_root, folder).arg(i), title, title.toLower(),
             QString::number(1950 + i % 70), series ? QStringLiteral("Série") : QStringLiteral("Film"),
             series ? QVariant(season) : QVariant(), series ? QVariant(episode) : QVariant(), folder,
             posters.at(i % posters.size()), 30.0 + (i % 7000), played ? random.bounded(100) / 100.0 : 0.0,
             played ? 100.0 : 0.0, random.bounded(20) == 0 ? 1 : 0, played && random.bounded(3) == 0 ? 1 : 0,
             random.bounded(200) == 0 ? 1 : 0, played ? random.bounded(8) : 0,
             played ? QVariant(QStringLiteral("2026-%1-10 10:00:00").arg(i % 12 + 1, 2, 10, QLatin1Char('0')))
                    : QVariant(),
             QStringLiteral("2026-%1-01 08:00:00").arg(i % 12 + 1, 2, 10, QLatin1Char('0'))});
        insert.step();
    }
    transaction.commit();
}

int link_library_files(Database& db)
{
    const QString dir = data_dir() + QStringLiteral("/clips");
    QDir().mkpath(dir);
    QStringList clips;
    for (const test::Clip clip :
         {test::Clip::Mp4_1080p, test::Clip::Mp4_5s, test::Clip::Mp4_70s, test::Clip::Mkv_TwoAudio}) {
        const QString source = test::clip_path(clip);
        const QString kept = dir + QLatin1Char('/') + QFileInfo(source).fileName();
        if (!QFileInfo::exists(kept)) {
            QFile::copy(source, kept);
        }
        clips << kept;
    }
    std::vector<QByteArray> sources;
    for (const QString& clip : clips) {
        sources.push_back(QFile::encodeName(clip));
    }
    int made = 0;
    int index = 0;
    QSet<QString> folders;
    Statement paths(db, QStringLiteral("SELECT path FROM videos ORDER BY id"));
    while (paths.step()) {
        const QString path = paths.row().text(QStringLiteral("path"));
        const QByteArray target = QFile::encodeName(path);
        // The index advances for rows that already have a file too, so a row's clip depends on its
        // position by id, not on what was missing: the fifth row gets the first clip again.
        const QByteArray& source = sources.at(size_t(index++) % sources.size());
        struct stat info {};
        if (::stat(target.constData(), &info) == 0) {
            continue;
        }
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder)) {
            QDir().mkpath(folder);
            folders.insert(folder);
        }
        // A hard link cannot cross file systems, hence the symbolic link as second choice. That
        // one resolves only if the clip's path is absolute.
        if (::link(source.constData(), target.constData()) == 0 ||
            ::symlink(source.constData(), target.constData()) == 0) {
            ++made;
        }
    }
    return made;
}

double peak_rss_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes.
    return double(usage.ru_maxrss) / 1024.0;
}

double current_rss_mb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // "VmRSS:   204800 kB" loses its six-character label, then its unit, and gives 200.
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// Sorts its own copy, so the caller's order stays. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

QString data_dir()
{
    const QString dir = QStringLiteral(ORVELA_BENCH_DATA_DIR);
    QDir().mkpath(dir);
    return dir;
}

StallWatch::StallWatch()
{
    // Beats need a running event loop. If a handler holds it for 40 ms, the next beat comes late
    // and records about 40.
    m_heartbeat.setInterval(1);
    QObject::connect(&m_heartbeat, &QTimer::timeout, [this] {
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() / 1e6);
        m_clock.restart();
    });
    m_heartbeat.start();
    m_clock.start();
}

// Takes in the gap still open, since a stall lasting up to this call has had no beat to record it.
// The clock runs on, so a later call would count the time since the last beat as well.
double StallWatch::longest_ms()
{
    m_heartbeat.stop();
    return std::max(m_longest, m_clock.nsecsElapsed() / 1e6);
}

} // namespace orvela::bench
