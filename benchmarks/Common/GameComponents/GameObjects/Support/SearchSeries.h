#pragma once
// The printed series of the search benchmarks: one search's time at each count of the objects
// searched, and its ratio to the time at the first count, measured in the same run.
#include <cstdio>
#include <string>
#include <vector>

#include "benchmarks/Support/RatioReporter.h"

namespace benchmarks {

// Prints the title, then a line for each count of the runs "<name>/<count>" that ran.
inline void PrintSearchSeries(const RatioReporter& times, const char* title, const char* name,
                              const std::vector<int>& counts) {
    std::printf("%s, microseconds per search:\n", title);
    const std::string prefix = std::string(name) + "/";
    const auto first = times.Time(prefix + std::to_string(counts.front()));
    for (const int count : counts) {
        const auto time = times.Time(prefix + std::to_string(count));
        if (!time || !first) continue;
        std::printf("  %6d: %10.2f (%.2f x the search among %d)\n", count, *time / 1000.0,
                    *time / *first, counts.front());
    }
}

} // namespace benchmarks
