#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace orvela {
class Database;
}

namespace orvela::bench {

// Twenty 640x360 JPEG posters in dir, made once and reused.
QStringList make_posters(const QString& dir);

// A synthetic library of `rows` videos: films and series episodes, a tenth of them played,
// posters and durations already stored so that no ffmpeg runs.
void fill_library(Database& db, int rows, const QStringList& posters);

// Peak resident set size of this process, in MB.
double peak_rss_mb();

// Current resident set size, in MB.
double current_rss_mb();

double median(std::vector<double> values);

// Folder under the build tree where benchmarks cache what they generate.
QString data_dir();

} // namespace orvela::bench
