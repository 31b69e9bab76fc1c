// Resolves names below 2,500 to 40,000 folders that are not there, in a folder of the temporary
// directory, and prints how the time grows with the depth: a name twice as deep should take
// about twice as long (4 would be quadratic). Processor time: the lookups are the kernel's.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include <benchmark/benchmark.h>

#include "Platform/Win32/DiskNames.h"
#include "benchmarks/Support/RatioReporter.h"

namespace {

// A fresh folder of the temporary directory, as a wide name ending in '/'.
const std::wstring& Folder() {
    static const std::wstring folder = [] {
        char pattern[] = "/tmp/hv3names-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr) std::abort();
        return std::wstring(made, made + std::char_traits<char>::length(made)) + L"/";
    }();
    return folder;
}

void BM_ResolveMissing(benchmark::State& state) {
    std::wstring name = Folder();
    for (std::int64_t level = 0; level < state.range(0); ++level)
        name += L"a/";
    name += L"x.dsc";
    for (auto _ : state) {
        const std::wstring resolved = platform::ResolveDiskPath(name, platform::NameUse::Write);
        if (resolved != name) state.SkipWithError("the name changed");
        benchmark::DoNotOptimize(resolved);
    }
}

BENCHMARK(BM_ResolveMissing)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        std::cout << "\ntime of a name twice as deep (target):\n";
        for (int depth = 2500; depth < 40000; depth *= 2) {
            times.PrintRatio(std::to_string(2 * depth) + " / " + std::to_string(depth),
                             "BM_ResolveMissing/" + std::to_string(2 * depth),
                             "BM_ResolveMissing/" + std::to_string(depth), 2.5);
        }
    });
    ::rmdir(std::string(Folder().begin(), Folder().end()).c_str());
    return result;
}
