#pragma once
// The smoke run of a benchmark program, as the test command runs each one: with
// HV3_BENCHMARK_SMOKE set (to anything but 0), every benchmark runs once, at its smallest size,
// only to show that it runs. RunBenchmarks runs the smallest case of each benchmark for one
// iteration; the functions below give what a program sets up itself.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace benchmarks {

bool SmokeRun();

// A benchmark's own iteration count, repetitions and minimum time: one iteration, one
// repetition and no minimum in a smoke run.
benchmark::IterationCount Iterations(benchmark::IterationCount count);
int Repetitions(int count);
double MinTime(double seconds);

// The sizes a program prepares for its benchmarks, in ascending order: the first alone in a
// smoke run.
std::vector<int> Sizes(const std::vector<int>& sizes);
// The one size of a benchmark without smaller ones, or the small one a smoke run takes.
int Size(int measured, int smoke);

// Of the cases Google Benchmark lists (one name a line, "BM_Load/xml/1000/iterations:1"), the
// one of each benchmark with the smallest arguments: a benchmark is its name without the
// arguments (numbers, or "<name>:<number>") and the settings the library appends.
std::vector<std::string> SmallestCaseOfEach(const std::string& listed);

// A filter that selects exactly the named cases.
std::string ExactFilter(const std::vector<std::string>& names);

} // namespace benchmarks
