#pragma once

#include <QString>

#include <vector>

namespace bench {

// Draws the latency distribution of the program beside the reference's as a PNG: counts in
// bins of a width that fits the figures, the p99 of each and the bar (`barMs`, told in the
// legend as `barText`) as vertical lines. False when it cannot write.
bool drawLatencyHistogram(const std::vector<double>& programMs,
                          const std::vector<double>& referenceMs, double barMs,
                          const QString& barText, const QString& referenceName,
                          const QString& path);

} // namespace bench
