// The main of a benchmark program that prints no ratios of its own.
#include "RatioReporter.h"

int main(int argc, char** argv) {
    benchmarks::RatioReporter reporter;
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const benchmarks::RatioReporter&) {});
}
