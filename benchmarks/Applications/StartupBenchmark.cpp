// The tool as a user starts it: whole processes, each run in a fresh working directory's data
// tree, timed from outside (wall and processor time, peak resident memory), 20 runs of each in
// turn (--runs=<n> for another number; --tool=<path> runs another build of the tool). Prints each
// one's least and middle figures, and:
// - start-up: an empty script against a process that only links the same libraries and exits
//   (aim: under 15 ms and 10 MB above it);
// - the first console.LoadMission of a small mission (the hand-made map and mission fixtures)
//   against a later one in the same process, timed inside fresh processes of this program that
//   start as the tool does and load it three times, in processor time (aim: within 1.5 times),
//   and the page faults each load takes (what the first pays for memory and code it touches
//   first, apart from the machine's noise).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fstream>
#include <locale>

#include "Applications/ConsoleApplication.h"
#include "Applications/StartupRegistrations.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Platform/Win32/ProcessHeap.h"
#include "Support/TempDir.h"
#include "benchmarks/Support/ProcessRuns.h"
#include "benchmarks/Support/Smoke.h"
#include "e2e/MissionFolderFixture.h"

namespace {

namespace fs = std::filesystem;
using benchmarks::ProcessCommand;
using benchmarks::ProcessRuns;

// The data tree the tool needs to start (the desc folders it lists) and a small mission: the
// hand-made map and mission fixtures with two triggers, whose desc the tool itself writes.
void MakeTree(const testing_support::TempDir& dir, const std::string& tool) {
    fs::create_directories(dir / "Media/Descs/Detonations");
    fs::create_directories(dir / "Media/Descs/Effects");
    fs::create_directories(dir / "Media/Descs/Triggers");
    testing_support::WriteFileBytes(dir / "desc.lua",
                                    "console.CreateDesc('Trigger'):Save('Triggers/mark.dsc')\n");
    if (benchmarks::RunProcess(tool, {"./desc.lua"}, dir.Path().string()).exitCode != 0) {
        std::fprintf(stderr, "the tool did not write the trigger desc\n");
        std::exit(1);
    }
    e2e_testing::WriteMissionFolder(dir / "Media/Missions/Single/m", e2e_testing::MissionParts());
    testing_support::WriteFileBytes(dir / "empty.lua", "");
}

void PrintRow(const char* label, const ProcessRuns& runs) {
    std::printf("  %-44s %8.1f %8.1f   %8.1f %8.1f   %7.1f %7.1f%s\n", label, runs.Wall().min,
                runs.Wall().median, runs.Processor().min, runs.Processor().median,
                runs.Resident().min, runs.Resident().median,
                runs.AllSucceeded() ? "" : "  (a run failed)");
}

// The value of "--<name>=<value>" on the command line, or the fallback.
std::string Option(int argc, char** argv, const std::string& name, const std::string& fallback) {
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(prefix, 0) == 0) return argument.substr(prefix.size());
    }
    return fallback;
}

constexpr int kTimedLoads = 3;
const char* const kLoadTimes = "load-times.txt";

// The child's part: started in the data tree, it prepares the process and the application as
// the tool's entry does, then times console.LoadMission's work on the mission kTimedLoads
// times, appending the milliseconds, then the page faults, of each to kLoadTimes.
int TimeLoads() {
    platform::KeepFreedHeapMemory();
    RegisterStartupTypes();
    std::locale::global(GetProcessLocale());
    ConsoleApplication application({L"HV3Console"});
    application.Init();
    double figures[2 * kTimedLoads] = {};
    for (int i = 0; i < kTimedLoads; ++i) {
        const double start = benchmarks::ProcessorMilliseconds();
        const long faults = benchmarks::MinorPageFaults();
        Mission::Instance().Load(1, L"m");
        figures[i] = benchmarks::ProcessorMilliseconds() - start;
        figures[kTimedLoads + i] = static_cast<double>(benchmarks::MinorPageFaults() - faults);
        if (!Mission::Instance().IsLoaded()) return 1;
    }
    std::ofstream out(kLoadTimes, std::ios::app);
    for (double figure : figures)
        out << figure << " ";
    out << "\n";
    return application.Finish();
}

// The least of each timed load's milliseconds, then of its page faults, over the children's
// runs.
std::vector<double> LeastLoadFigures(const std::string& file) {
    std::vector<double> least(2 * kTimedLoads, 0.0);
    std::ifstream in(file);
    bool first = true;
    for (;;) {
        std::vector<double> row(least.size());
        for (double& figure : row)
            in >> figure;
        if (!in) return least;
        for (std::size_t i = 0; i < least.size(); ++i)
            least[i] = first ? row[i] : std::min(least[i], row[i]);
        first = false;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--time-loads") return TimeLoads();
    const int runs = benchmarks::SmokeRun()
                         ? 1
                         : std::max(1, std::atoi(Option(argc, argv, "runs", "20").c_str()));
    const std::string tool = fs::absolute(Option(argc, argv, "tool", HV3_CONSOLE_PATH)).string();
    const testing_support::TempDir dir;
    MakeTree(dir, tool);
    const std::vector<ProcessRuns> results = benchmarks::RunInTurn(
        {{HV3_BARE_PROCESS_PATH, {}}, {tool, {"./empty.lua"}}}, dir.Path().string(), runs);
    const ProcessRuns& bare = results[0];
    const ProcessRuns& empty = results[1];
    std::printf("whole processes, %d runs each:        wall ms (min, median)  processor ms"
                "          peak resident MB\n",
                runs);
    PrintRow("bare process (the same libraries, exits)", bare);
    PrintRow("the tool on an empty script", empty);
    std::printf("start-up above the bare process: %.1f ms wall, %.1f ms processor, %.1f MB"
                " (least of each; aim: under 15 ms and 10 MB)\n\n",
                empty.Wall().min - bare.Wall().min, empty.Processor().min - bare.Processor().min,
                empty.Resident().min - bare.Resident().min);

    const std::vector<ProcessRuns> timed = benchmarks::RunInTurn(
        {{fs::absolute(argv[0]).string(), {"--time-loads"}}}, dir.Path().string(), runs);
    const std::vector<double> loads = LeastLoadFigures((dir / kLoadTimes).string());
    std::printf("LoadMission timed inside %d fresh processes (%s), processor ms, least of each:",
                runs, timed[0].AllSucceeded() ? "every run loaded" : "a run failed");
    for (int i = 0; i < kTimedLoads; ++i)
        std::printf(" %.2f", loads[i]);
    std::printf("\npage faults of each load, least: ");
    for (int i = 0; i < kTimedLoads; ++i)
        std::printf(" %.0f", loads[kTimedLoads + i]);
    std::printf("\nfirst load against the second: %.2f (aim: within 1.5)\n",
                loads[1] > 0 ? loads[0] / loads[1] : 0.0);
    const bool failed = !bare.AllSucceeded() || !empty.AllSucceeded() || !timed[0].AllSucceeded();
    return failed ? 1 : 0;
}
