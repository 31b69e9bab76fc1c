#include "RatioReporter.h"

#include <iostream>

namespace benchmarks {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        const double time =
            clock_ == Clock::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
        const auto known = times_.find(name);
        if (known == times_.end() || time < known->second) times_[name] = time;
    }
    ConsoleReporter::ReportRuns(runs);
}

std::optional<double> RatioReporter::Time(const std::string& name) const {
    const auto found = times_.find(name);
    if (found == times_.end()) return std::nullopt;
    return found->second;
}

std::optional<double> RatioReporter::Ratio(const std::string& measured,
                                           const std::string& baseline) const {
    const auto top = Time(measured);
    const auto bottom = Time(baseline);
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
