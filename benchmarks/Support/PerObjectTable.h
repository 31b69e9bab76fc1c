#pragma once
// The table most benchmark programs print: microseconds per object of runs named
// "<name>/<count>", how that grows from the first count (1: the step stays linear) and, for a
// row given a baseline, the ratio to the baseline at each count.
#include <optional>
#include <string>
#include <vector>

#include "RatioReporter.h"

namespace benchmarks {

struct PerObjectRow {
    std::string name;
    // Another row's name; empty for none.
    std::string baseline;
};

// Microseconds per object of the run "<name>/<count>", if it ran.
std::optional<double> MicrosecondsPerObject(const RatioReporter& reporter, const std::string& name,
                                            int count);

void PrintPerObjectTable(const RatioReporter& reporter, const std::string& title,
                         const std::vector<PerObjectRow>& rows, const std::vector<int>& counts);

// Rows without baselines.
std::vector<PerObjectRow> PlainRows(const std::vector<std::string>& names);

} // namespace benchmarks
