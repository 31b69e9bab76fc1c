#pragma once
// Console output of Google Benchmark that also keeps each benchmark's time, so a program can
// print ratios against a baseline measured in the same run.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace benchmarks {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Wall time, or processor time where the kernel's work counts and other work on a busy
    // machine should not.
    enum class Clock { Real, Processor };

    explicit RatioReporter(Clock clock = Clock::Real) : clock_(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override;

    // Nanoseconds per iteration of a run named "<name>" or "<name>/<args>" (e.g.
    // "BM_FindLeaf/walk", "BM_FrustumQuery/4096"), on the reporter's clock unless another is
    // given. Repeated runs keep the fastest: other work on the machine only slows one down.
    std::optional<double> Time(const std::string& name, std::optional<Clock> clock = {}) const;
    // A user counter of the run's fastest repetition.
    std::optional<double> Counter(const std::string& name, const std::string& counter) const;
    // Nanoseconds per unit of a user counter (per call, per sample, ...) of a run.
    std::optional<double> TimePer(const std::string& name, const std::string& counter) const;
    std::optional<double> Ratio(const std::string& measured, const std::string& baseline,
                                std::optional<Clock> clock = {}) const;

    // Prints "  <label>: <ratio>", with the target and a warning past it when a limit is given.
    void PrintRatio(const std::string& label, const std::string& measured,
                    const std::string& baseline, std::optional<double> limit = {}) const;

    // Runs that stopped with an error ("objects lost", ...).
    int Errors() const { return errors_; }

private:
    struct Timing {
        double real = 0;
        double processor = 0;
        std::map<std::string, double> counters;
    };

    Clock clock_;
    std::map<std::string, Timing> timings_;
    int errors_ = 0;
};

// The benchmark program's main: runs what the command line selects (in a smoke run, see
// Smoke.h, the smallest case of each), then `printRatios`. Fails when a run stopped with an
// error.
int RunBenchmarks(int argc, char** argv, RatioReporter& reporter,
                  const std::function<void(const RatioReporter&)>& printRatios);

} // namespace benchmarks
