#pragma once

#include <string>
#include <vector>

// How the benchmarks report times.

// The nearest-rank percentile p (0..100) of sorted values; -1 for none.
double Percentile(const std::vector<double>& sorted, double p);
// The same of values in any order.
double PercentileOf(std::vector<double> values, double p);
// Milliseconds for a table: two decimals under 10, one above, "-" for none.
std::string Ms(double value);
