#pragma once
// The processor time of every tick of a tick benchmark's runs, by the run's name. A game ticks
// many times a second, so beside the mean tick a run's median and its worst tick matter, and
// how far the worst stands above the median.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace benchmarks {

// The processor time the process has used, in microseconds.
double ProcessorMicroseconds();

struct TickSpread {
    double median = 0.0;
    double worst = 0.0;

    double WorstOverMedian() const { return median > 0.0 ? worst / median : 0.0; }
};

class TickTimes {
public:
    // Runs one tick and keeps its processor time under the run's name. Every call of a
    // benchmark's function adds to the same run: the crowd ticks on from one call to the next.
    template <class Tick>
    void Time(const std::string& run, Tick&& tick) {
        const double start = ProcessorMicroseconds();
        tick();
        Record(run, ProcessorMicroseconds() - start);
    }

    void Record(const std::string& run, double micros);
    // Nothing for a run that kept no tick.
    std::optional<TickSpread> Of(const std::string& run) const;
    // "median tick 812 us, worst 2410 us (2.97 x the median)", or "no ticks".
    std::string Describe(const std::string& run) const;

private:
    std::map<std::string, std::vector<double>> ticks_;
};

} // namespace benchmarks
