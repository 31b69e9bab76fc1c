#pragma once
// Two populations of objects saved and loaded through the same steps, in both archive forms,
// at each count. Save: save records filled, the list written, the records released. Load: the
// list read, the records applied, links restored and the tick ended. Each run is named
// "BM_<population>Save<form>" or "BM_<population>Load<form>".
#include <functional>
#include <string>
#include <vector>

#include "ObjectLists.h"
#include "benchmarks/Support/RatioReporter.h"

namespace benchmarks {

struct ObjectPopulation {
    std::string name;
    // The objects of a count, made with the clock stopped.
    std::function<ObjectList(int count)> make;
};

void RegisterSaveLoad(const ObjectPopulation& population, const std::vector<int>& counts);

// Microseconds per object of each run of the measured population, with its ratio to the
// baseline's same run.
void PrintSaveLoadComparison(const RatioReporter& reporter, const std::string& title,
                             const std::string& measured, const std::string& baseline,
                             const std::vector<int>& counts);

} // namespace benchmarks
