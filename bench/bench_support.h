// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace orvela {
class Database;
}

namespace orvela::bench {

// Twenty 640x360 JPEG posters in dir, made once and reused.
QStringList make_posters(const QString& dir);

// A synthetic library of `rows` videos: films and series episodes, a tenth of them played,
// posters and durations already stored so that no ffmpeg runs. The videos' paths lie under
// media_root ("/library", where nothing exists, unless told otherwise).
void fill_library(Database& db, int rows, const QStringList& posters,
                  const QString& media_root = QStringLiteral("/library"));

// Makes every video path of the library exist: four real clips (1080p, 320x180, a long one,
// one with two audio tracks) copied once into data_dir() and hard-linked under each row's
// name, so a player or a preview opens real media at no disk cost. Returns how many links
// were made (0 when all were there).
int link_library_files(Database& db);

// Peak resident set size of this process, in MB.
double peak_rss_mb();

// Current resident set size, in MB.
double current_rss_mb();

double median(std::vector<double> values);

// Folder under the build tree where benchmarks cache what they generate.
QString data_dir();

// A heartbeat on the event loop: the longest gap between two of its beats is the longest
// time the main thread was held.
class StallWatch {
public:
    StallWatch();
    // The longest gap so far, the current one included; the heartbeat stops.
    double longest_ms();

private:
    QTimer m_heartbeat;
    QElapsedTimer m_clock;
    double m_longest = 0;
};

} // namespace orvela::bench
