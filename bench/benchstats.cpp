/*
 * Computes nearest-rank percentiles over timings and formats them as milliseconds for the
 * benchmark tables.
 */
#include "bench/benchstats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return -1;
    }
    // The rank is ceil(p% of n) clamped to 1..n: with 200 values p99 gives rank 198, index 197,
    // and p0 gives rank 0, clamped to the smallest value.
    const auto rank =
        static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

double PercentileOf(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return Percentile(values, p);
}

std::string Ms(double value) {
    if (value < 0) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.2f" : "%.1f", value);
    return text;
}
