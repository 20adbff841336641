// What the server benches share: level file names for uploads and latency percentiles.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace serverbench {

// The n-th distinct level file name (32 lowercase hex digits and ".map").
inline std::string FileNameOf(int n) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%032x", n + 1);
    return std::string(hex) + ".map";
}

// The p-th quantile (0..1) of the samples; 0 when there are none.
inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace serverbench
