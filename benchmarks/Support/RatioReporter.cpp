#include "RatioReporter.h"

#include <iostream>

namespace benchmarks {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        // The adjusted times are in the run's display unit; keep nanoseconds.
        const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        Timing timing;
        timing.real = run.GetAdjustedRealTime() * toNs;
        timing.processor = run.GetAdjustedCPUTime() * toNs;
        for (const auto& [counter, value] : run.counters)
            timing.counters[counter] = value;
        const auto known = timings_.find(name);
        const auto time = [this](const Timing& t) {
            return clock_ == Clock::Real ? t.real : t.processor;
        };
        if (known == timings_.end() || time(timing) < time(known->second))
            timings_[name] = std::move(timing);
    }
    ConsoleReporter::ReportRuns(runs);
}

std::optional<double> RatioReporter::Time(const std::string& name,
                                          std::optional<Clock> clock) const {
    const auto found = timings_.find(name);
    if (found == timings_.end()) return std::nullopt;
    return clock.value_or(clock_) == Clock::Real ? found->second.real : found->second.processor;
}

std::optional<double> RatioReporter::Counter(const std::string& name,
                                             const std::string& counter) const {
    const auto found = timings_.find(name);
    if (found == timings_.end()) return std::nullopt;
    const auto value = found->second.counters.find(counter);
    if (value == found->second.counters.end()) return std::nullopt;
    return value->second;
}

std::optional<double> RatioReporter::TimePer(const std::string& name,
                                             const std::string& counter) const {
    const auto time = Time(name);
    const auto count = Counter(name, counter);
    if (!time || !count || *count <= 0) return std::nullopt;
    return *time / *count;
}

std::optional<double> RatioReporter::Ratio(const std::string& measured, const std::string& baseline,
                                           std::optional<Clock> clock) const {
    const auto top = Time(measured, clock);
    const auto bottom = Time(baseline, clock);
    if (!top || !bottom || *bottom <= 0) return std::nullopt;
    return *top / *bottom;
}

void RatioReporter::PrintRatio(const std::string& label, const std::string& measured,
                               const std::string& baseline, std::optional<double> limit) const {
    const auto ratio = Ratio(measured, baseline);
    if (!ratio) return;
    std::cout << "  " << label << ": " << *ratio;
    if (limit) std::cout << " (<= " << *limit << ")" << (*ratio <= *limit ? "" : "  OVER TARGET");
    std::cout << "\n";
}

int RunBenchmarks(int argc, char** argv, RatioReporter& reporter,
                  const std::function<void(const RatioReporter&)>& printRatios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace benchmarks
