/*
 * Collects tick durations by run name and, when asked, reduces a run's list to its median and
 * worst value, which the text form then prints.
 */
#include "TickTimes.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace benchmarks {

double ProcessorMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void TickTimes::Record(const std::string& run, double micros) {
    ticks_[run].push_back(micros);
}

std::optional<TickSpread> TickTimes::Of(const std::string& run) const {
    const auto found = ticks_.find(run);
    if (found == ticks_.end() || found->second.empty()) return std::nullopt;
    // Works on a copy, since nth_element reorders its range and the kept ticks must stay in
    // recorded order.
    std::vector<double> ticks = found->second;
    const std::size_t middle = ticks.size() / 2;
    std::nth_element(ticks.begin(), ticks.begin() + middle, ticks.end());
    TickSpread spread;
    spread.median = ticks[middle];
    // An even count has two middle values, and nth_element has left the lower one somewhere before
    // the middle: for 4, 1, 3, 2 the middle is 3, the largest before it 2, the median 2.5.
    if (ticks.size() % 2 == 0)
        spread.median =
            (spread.median + *std::max_element(ticks.begin(), ticks.begin() + middle)) / 2.0;
    spread.worst = *std::max_element(ticks.begin(), ticks.end());
    return spread;
}

std::string TickTimes::Describe(const std::string& run) const {
    const auto spread = Of(run);
    if (!spread) return "no ticks";
    char text[96];
    std::snprintf(text, sizeof text, "median tick %.0f us, worst %.0f us (%.2f x the median)",
                  spread->median, spread->worst, spread->WorstOverMedian());
    return text;
}

} // namespace benchmarks
