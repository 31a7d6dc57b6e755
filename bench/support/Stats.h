#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

// The q-quantile (0..1) of the samples by the nearest-rank rule: p99 of 300 samples is the
// 297th smallest. NaN for no samples.
inline double quantile(std::vector<double> samples, double q) {
    if (samples.empty())
        return std::nan("");
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(samples.size())));
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

inline double median(const std::vector<double>& samples) {
    return quantile(samples, 0.5);
}

inline double maximum(const std::vector<double>& samples) {
    return samples.empty() ? std::nan("") : *std::max_element(samples.begin(), samples.end());
}

} // namespace bench
