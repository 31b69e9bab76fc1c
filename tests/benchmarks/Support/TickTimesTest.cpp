/*
 * Checks how tick durations are kept per named run and summarised as a median and a worst value.
 * The first test records fixed numbers, so its results are exact; the second times real work and
 * can only check a lower bound.
 */
#include "benchmarks/Support/TickTimes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SpreadCase {
    const char* what;
    std::vector<double> ticks;
    double median;
    double worst;
};

TEST(TickTimes, KeepsTheMedianAndTheWorstTickOfEachRun) {
    const std::vector<SpreadCase> cases = {
        {"one tick", {7.0}, 7.0, 7.0},
        {"an odd count, in any order", {9.0, 1.0, 5.0, 3.0, 100.0}, 5.0, 100.0},
        {"an even count takes the mean of the middle two", {4.0, 1.0, 3.0, 2.0}, 2.5, 4.0},
        {"equal ticks", {2.0, 2.0, 2.0, 2.0}, 2.0, 2.0},
    };
    // One recorder takes the ticks of all cases, keyed by their descriptions, so these must stay
    // distinct.
    benchmarks::TickTimes times;
    for (const SpreadCase& c : cases) {
        for (const double tick : c.ticks)
            times.Record(c.what, tick);
    }
    // A huge tick under another name would show up in a worst value above if runs were mixed.
    times.Record("another run", 1e6);
    for (const SpreadCase& c : cases) {
        const auto spread = times.Of(c.what);
        ASSERT_TRUE(spread) << c.what;
        EXPECT_DOUBLE_EQ(spread->median, c.median) << c.what;
        EXPECT_DOUBLE_EQ(spread->worst, c.worst) << c.what;
    }
    EXPECT_FALSE(times.Of("never ran"));
    EXPECT_EQ(times.Describe("never ran"), "no ticks");
    // Sorted, that run is 1, 3, 5, 9, 100: the median is 5, and 100 / 5 gives the 20.00.
    EXPECT_EQ(times.Describe("an odd count, in any order"),
              "median tick 5 us, worst 100 us (20.00 x the median)");
}

TEST(TickTimes, TimesTheTickItRuns) {
    benchmarks::TickTimes times;
    int ran = 0;
    times.Time("busy", [&] {
        const double start = benchmarks::ProcessorMicroseconds();
        // Spins until the clock has advanced by 2000, which is the bound checked below.
        while (benchmarks::ProcessorMicroseconds() - start < 2000.0)
            ++ran;
    });
    const auto spread = times.Of("busy");
    ASSERT_TRUE(spread);
    EXPECT_GT(ran, 0);
    EXPECT_GE(spread->worst, 2000.0);
}

} // namespace
