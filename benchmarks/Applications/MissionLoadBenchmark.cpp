// A mission's load as a user meets it: console.LoadMission of 5,000, 20,000 and 50,000 triggers
// on the hand-made map, timed inside fresh processes of this program that start as the tool
// does (the first load of the process, then the same mission again), against reading an
// objects file of as many records of a trigger's shape with the serialization library's own
// binary archive, also first in a fresh process and then again (processor time of the
// process, page faults included). Each figure is the least of
// --runs=<n> processes (5 by default). Prints microseconds per trigger, each against the
// library's read, and the growth from 5,000 (1: linear); and the page faults per trigger of
// each (fresh memory touched first: on a virtual machine each fault costs tens of
// microseconds, and unlike time their count stays the same on a busy machine). Last, what the
// map's noise texture, which every load builds, costs of a load: its build timed alone in the
// same processes, in milliseconds and against the load again.
// Aim: the first load within 2 times the library's first read; the noise texture within a
// tenth of the load again.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <locale>
#include <string>
#include <vector>

#include "Applications/ConsoleApplication.h"
#include "Applications/StartupRegistrations.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Platform/Win32/ProcessHeap.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/StockTriggers.h"
#include "benchmarks/Common/GameComponents/Scripts/Support/BenchmarkMissions.h"
#include "benchmarks/Support/ProcessRuns.h"
#include "benchmarks/Support/Smoke.h"

namespace {

namespace fs = std::filesystem;

const std::vector<int> kCounts = {5000, 20000, 50000};

// What a call costs the process: milliseconds of its processor time, the kernel's (page
// faults) included, so that other work on a busy machine does not count; and its page faults.
struct Cost {
    double ms = 0;
    double faults = 0;
};

Cost CostOf(const std::function<void()>& call) {
    const double start = benchmarks::ProcessorMilliseconds();
    const long faults = benchmarks::MinorPageFaults();
    call();
    return {benchmarks::ProcessorMilliseconds() - start,
            static_cast<double>(benchmarks::MinorPageFaults() - faults)};
}

// The first and the second call's costs.
using CostPair = std::pair<Cost, Cost>;

void AppendCosts(const std::string& file, const Cost (&costs)[2]) {
    std::ofstream(file, std::ios::app) << costs[0].ms << " " << costs[1].ms << " "
                                       << costs[0].faults << " " << costs[1].faults << "\n";
}

// The least number of a file of one number a line.
double LeastOf(const fs::path& file) {
    std::ifstream in(file);
    double least = 0.0;
    bool any = false;
    for (double value; in >> value; any = true)
        least = any ? std::min(least, value) : value;
    return least;
}

// The least of each figure over the runs of a file of "<ms> <ms again> <faults> <faults
// again>" lines.
CostPair LeastCosts(const fs::path& file) {
    std::ifstream in(file);
    double least[4] = {};
    bool any = false;
    for (double row[4]; in >> row[0] >> row[1] >> row[2] >> row[3]; any = true) {
        for (int i = 0; i < 4; ++i)
            least[i] = any ? std::min(least[i], row[i]) : row[i];
    }
    return {{least[0], least[2]}, {least[1], least[3]}};
}

std::string LoadTimesFile(int count) {
    return "load" + std::to_string(count) + ".times";
}
std::string NoiseTimesFile(int count) {
    return "noise" + std::to_string(count) + ".times";
}
std::string StockFile(int count) {
    return "stock" + std::to_string(count) + ".dat";
}
std::string StockTimesFile(int count) {
    return StockFile(count) + ".times";
}

// A child started in the data tree: prepares the process and the application as the tool's
// entry does, then loads the mission of `count` triggers twice.
int TimeLoads(int count) {
    platform::KeepFreedHeapMemory();
    RegisterStartupTypes();
    std::locale::global(GetProcessLocale());
    ConsoleApplication application({L"HV3Console"});
    application.Init();
    Mission& mission = Mission::Instance();
    const std::wstring name = benchmarks::BenchmarkMissions::MissionName("Triggers", count);
    Cost costs[2];
    for (Cost& cost : costs) {
        cost = CostOf([&] { mission.Load(SingleMission, name); });
        if (!mission.IsLoaded() ||
            map::GameMap::Instance().GetAllObjects().GetSize() != static_cast<std::size_t>(count))
            return 1;
    }
    AppendCosts(LoadTimesFile(count), costs);
    // The noise texture as a load builds it, once its memory is the process's.
    map::GameMap& gameMap = map::GameMap::Instance();
    double noise = CostOf([&] { gameMap.BuildNoiseTexture(); }).ms;
    for (int i = 0; i < 4; ++i)
        noise = std::min(noise, CostOf([&] { gameMap.BuildNoiseTexture(); }).ms);
    std::ofstream(NoiseTimesFile(count), std::ios::app) << noise << "\n";
    return application.Finish();
}

// A child reading the library's file of `count` records twice.
int TimeStockReads(int count) {
    Cost costs[2];
    for (Cost& cost : costs) {
        benchmarks::StockTriggers read;
        cost = CostOf([&] {
            std::ifstream in(StockFile(count), std::ios::binary);
            read = benchmarks::ReadStockTriggers(benchmarks::ArchiveForm::Binary, in);
        });
        if (read.Size() != static_cast<std::size_t>(count)) return 1;
    }
    AppendCosts(StockTimesFile(count), costs);
    return 0;
}

int RunCount(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--runs=", 0) == 0) return std::max(1, std::atoi(argument.c_str() + 7));
    }
    return 5;
}

void PrintRow(const char* label, const std::vector<double>& perObject) {
    std::printf("  %-36s", label);
    for (double value : perObject)
        std::printf("%10.3f", value);
    for (std::size_t i = 1; i < perObject.size(); ++i)
        std::printf("%10.3f", perObject[0] > 0 ? perObject[i] / perObject[0] : 0.0);
    std::printf("\n");
}

void PrintRatio(const char* label, const std::vector<double>& top,
                const std::vector<double>& bottom) {
    std::printf("  %-36s", label);
    for (std::size_t i = 0; i < top.size(); ++i)
        std::printf("%10.2f", bottom[i] > 0 ? top[i] / bottom[i] : 0.0);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--time-load") return TimeLoads(std::atoi(argv[2]));
    if (argc == 3 && std::string(argv[1]) == "--time-stock")
        return TimeStockReads(std::atoi(argv[2]));
    const int runs = benchmarks::SmokeRun() ? 1 : RunCount(argc, argv);
    const std::string self = fs::absolute(argv[0]).string();
    const std::vector<int> counts = benchmarks::Sizes(kCounts);
    const benchmarks::BenchmarkMissions missions({{"Triggers", benchmarks::MakeMissionTriggers}},
                                                 counts);
    const fs::path& root = missions.Root();
    std::vector<double> loadFirst, loadAgain, stockFirst, stockAgain;
    std::vector<double> loadFirstFaults, loadAgainFaults, stockFirstFaults, stockAgainFaults;
    std::vector<double> noiseMs, loadAgainMs;
    bool failed = false;
    for (int count : counts) {
        {
            std::ofstream out(root / StockFile(count), std::ios::binary);
            benchmarks::WriteStockTriggers(benchmarks::ArchiveForm::Binary,
                                           benchmarks::MakeStockTriggers(count), out);
        }
        const std::string countText = std::to_string(count);
        const auto results = benchmarks::RunInTurn(
            {{self, {"--time-load", countText}}, {self, {"--time-stock", countText}}},
            root.string(), runs);
        failed = failed || !results[0].AllSucceeded() || !results[1].AllSucceeded();
        const CostPair load = LeastCosts(root / LoadTimesFile(count));
        const CostPair stock = LeastCosts(root / StockTimesFile(count));
        loadFirst.push_back(load.first.ms * 1e3 / count);
        loadAgain.push_back(load.second.ms * 1e3 / count);
        stockFirst.push_back(stock.first.ms * 1e3 / count);
        stockAgain.push_back(stock.second.ms * 1e3 / count);
        loadFirstFaults.push_back(load.first.faults / count);
        loadAgainFaults.push_back(load.second.faults / count);
        stockFirstFaults.push_back(stock.first.faults / count);
        stockAgainFaults.push_back(stock.second.faults / count);
        noiseMs.push_back(LeastOf(root / NoiseTimesFile(count)));
        loadAgainMs.push_back(load.second.ms);
    }
    std::printf("microseconds per trigger (processor time), least of %d fresh processes%s\n", runs,
                failed ? " (A RUN FAILED)" : "");
    std::printf("  %-36s%10d%10d%10d%10s%10s\n", "", kCounts[0], kCounts[1], kCounts[2], "20k/5k",
                "50k/5k");
    PrintRow("LoadMission, first in the process", loadFirst);
    PrintRow("LoadMission again", loadAgain);
    PrintRow("library's read, first in the process", stockFirst);
    PrintRow("library's read again", stockAgain);
    std::printf("against the library's read\n");
    PrintRatio("first load (aim: within 2)", loadFirst, stockFirst);
    PrintRatio("load again", loadAgain, stockAgain);
    std::printf("page faults per trigger, least of the runs\n");
    PrintRow("LoadMission, first in the process", loadFirstFaults);
    PrintRow("LoadMission again", loadAgainFaults);
    PrintRow("library's read, first in the process", stockFirstFaults);
    PrintRow("library's read again", stockAgainFaults);
    PrintRatio("first load against the library's", loadFirstFaults, stockFirstFaults);
    std::printf("the map's noise texture, built alone, least of the runs\n");
    std::printf("  %-36s", "milliseconds");
    for (double ms : noiseMs)
        std::printf("%10.3f", ms);
    std::printf("\n");
    PrintRatio("of the load again (aim: below 0.1)", noiseMs, loadAgainMs);
    return failed ? 1 : 0;
}
