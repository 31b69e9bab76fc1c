/*
 * Keeps the fastest timing of each benchmark while the console output goes on as usual, and
 * answers questions about it by name. RunBenchmarks drives a program: it initializes the library,
 * runs the selected cases or the smoke subset, and then hands the filled reporter to the caller's
 * printing function. Lookups return an empty optional when a run or counter is absent, so ratios
 * that depend on it are left out.
 */
#include "RatioReporter.h"

#include <iostream>
#include <sstream>

#include "Platform/Win32/ProcessHeap.h"
#include "Smoke.h"

namespace benchmarks {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // With repetitions the library also reports aggregates such as the mean; those are not
        // measurements and would compete for the fastest time.
        if (run.run_type != Run::RT_Iteration) continue;
        // A run with an error leaves no timing, so lookups do not find it unless another
        // repetition succeeded; the count makes the program fail at the end.
        if (run.error_occurred) {
            ++errors_;
            continue;
        }
        // The name is put together from function and arguments alone, without the settings the
        // library appends, so callers can ask for "BM_X/4096" whatever the iteration settings are.
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        // The adjusted times are in the run's display unit; keep nanoseconds.
        const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        Timing timing;
        // For a run shown in microseconds the multiplier is 1e6, so toNs is 1000 and a time of 2.5
        // is kept as 2500.
        timing.real = run.GetAdjustedRealTime() * toNs;
        timing.processor = run.GetAdjustedCPUTime() * toNs;
        for (const auto& [counter, value] : run.counters)
            timing.counters[counter] = value;
        const auto known = timings_.find(name);
        const auto time = [this](const Timing& t) {
            return clock_ == Clock::Real ? t.real : t.processor;
        };
        // The reporter's own clock decides which repetition is the fastest, and the whole Timing
        // is replaced. Both clocks and the counters therefore come from the same repetition; the
        // other clock's value need not be its own minimum.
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
    // An absent or zero counter gives no result instead of a division by zero; 6000 ns with a
    // counter of 3 gives 2000 ns per unit.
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
    // A ratio whose runs were filtered out or failed prints nothing, and the exit code is not
    // affected by a ratio over its limit.
    if (!ratio) return;
    std::cout << "  " << label << ": " << *ratio;
    if (limit) std::cout << " (<= " << *limit << ")" << (*ratio <= *limit ? "" : "  OVER TARGET");
    std::cout << "\n";
}

namespace {

// Sets the library's flags as its command line would.
void SetBenchmarkFlags(const char* program, std::vector<std::string> flags) {
    std::vector<char*> argv{const_cast<char*>(program)};
    for (std::string& flag : flags)
        argv.push_back(flag.data());
    int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    benchmark::Initialize(&argc, argv.data());
}

// The smallest case of each benchmark the command line selects, for one iteration; how many ran.
std::size_t RunSmallestCases(const char* program, RatioReporter& reporter) {
    // In listing mode the library writes the case names to the reporter's stream instead of
    // running them. A separate reporter catches them here, and the filter from the command line
    // still applies.
    std::ostringstream listed;
    benchmark::ConsoleReporter lister;
    lister.SetOutputStream(&listed);
    SetBenchmarkFlags(program, {"--benchmark_list_tests=true"});
    benchmark::RunSpecifiedBenchmarks(&lister);
    const std::vector<std::string> cases = SmallestCaseOfEach(listed.str());
    if (cases.empty()) {
        std::cerr << "no benchmark to run\n";
        return 0;
    }
    // The library's flags are global and keep their values between calls, so listing has to be
    // switched off again before the real run.
    SetBenchmarkFlags(program, {"--benchmark_list_tests=false", "--benchmark_min_time=1e-9",
                                "--benchmark_repetitions=1"});
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter, ExactFilter(cases));
    if (ran != cases.size()) std::cerr << ran << " of " << cases.size() << " cases ran\n";
    // A partial run returns 0, which RunBenchmarks treats as a failure in a smoke run.
    return ran == cases.size() ? ran : 0;
}

} // namespace

int RunBenchmarks(int argc, char** argv, RatioReporter& reporter,
                  const std::function<void(const RatioReporter&)>& printRatios) {
    // The heap kept as the tool keeps it: a step that drops its objects leaves the next the
    // pages they had.
    platform::KeepFreedHeapMemory();
    // Initialize removes the arguments it knows from argv; what remains is reported as
    // unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::size_t ran = SmokeRun() ? RunSmallestCases(argv[0], reporter)
                                       : benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    if (reporter.Errors() > 0) std::cerr << reporter.Errors() << " runs stopped with an error\n";
    const bool failed = reporter.Errors() > 0 || (SmokeRun() && ran == 0);
    return failed ? 1 : 0;
}

} // namespace benchmarks
