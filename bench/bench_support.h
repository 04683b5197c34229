#pragma once

#include <QString>

#include <algorithm>
#include <vector>

namespace orvela::bench {

// Peak resident set size of this process, in MB.
double peak_rss_mb();

// Current resident set size, in MB.
double current_rss_mb();

double median(std::vector<double> values);

// Folder under the build tree where benchmarks cache what they generate.
QString data_dir();

} // namespace orvela::bench
