#pragma once
// The printed series of the unit-tick benchmarks whose trips keep one length: the time per
// unit-tick at each count of units, its growth from the first count and from the count before,
// the median and the worst tick, and the ratio to the in-run reference of as many units.
#include <cstdio>
#include <string>
#include <vector>

#include "benchmarks/Support/RatioReporter.h"
#include "benchmarks/Support/TickTimes.h"

namespace benchmarks {

// Prints the title, then a line for each count whose runs "<name>/<count>" and
// "<reference>/<count>" both ran.
inline void PrintTickSeries(const RatioReporter& times, const TickTimes& ticks, const char* title,
                            const std::string& name, const std::string& reference,
                            const char* referenceLabel, const std::vector<int>& counts) {
    std::printf("%s, microseconds per unit-tick:\n", title);
    // The time per unit-tick at the first count and at the count before; 0 for none.
    double first = 0.0;
    double before = 0.0;
    for (const int count : counts) {
        const std::string arg = "/" + std::to_string(count);
        const auto measured = times.Time(name + arg);
        const auto baseline = times.Time(reference + arg);
        if (!measured || !baseline) {
            before = 0.0;
            continue;
        }
        const double perUnit = *measured / 1000.0 / count;
        if (first == 0.0) first = perUnit;
        char step[16] = "-";
        if (before > 0.0) std::snprintf(step, sizeof step, "%.2f", perUnit / before);
        std::printf("  %5d units: %.3f (growth %.2f, %s a step), %s, %s %.2f\n", count, perUnit,
                    perUnit / first, step, ticks.Describe(name + arg).c_str(), referenceLabel,
                    *measured / *baseline);
        before = perUnit;
    }
}

} // namespace benchmarks
