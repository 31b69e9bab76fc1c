// Missions of 5,000, 20,000 and 50,000 objects on the hand-made map folder, loaded and saved as
// console.LoadMission and SaveMission do. Three populations: mixed units of every kind (tanks
// and cannons manned by two soldiers, trucks, soldiers, airfields each with an airplane parked,
// airplanes, ships with two turrets, harbors, submarines, coupled rail cars, torpedoes: every
// twelve listed objects hold seven more), as many trees, and as many triggers, the last also
// against reading and writing its objects file alone in the same run. Prints microseconds per
// listed object, the growth from 5,000 (1 for a step that stays linear) and each against its
// baseline, and the C++ heap a load holds and peaks at per listed object. With
// --console-renderer the loads run on the console back end as the tool's do, so that every
// subset of a unit's model gets its effect instance; without it there is no renderer.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/ObjectContainer.h"
#include "Support/BenchmarkMissions.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/UnitKinds.h"
#include "benchmarks/Support/HeapCounter.h"
#include "benchmarks/Support/PerObjectTable.h"
#include "benchmarks/Support/Smoke.h"

namespace {

using benchmarks::BenchmarkMissions;
using benchmarks::MissionPlace;
using benchmarks::MissionPopulation;

const std::vector<int> kCounts = {5000, 20000, 50000};
// Set by --console-renderer.
bool g_consoleRenderer = false;

const std::vector<MissionPopulation> kPopulations = {
    {"Units", [](int count) { return benchmarks::MakeMixedUnits(count, MissionPlace); }},
    {"Trees", [](int count) { return benchmarks::MakeTrees(count, MissionPlace); }},
    {"Triggers", benchmarks::MakeMissionTriggers}};

std::wstring MissionName(const std::string& population, int count) {
    return BenchmarkMissions::MissionName(population, count);
}

// The console renderer of --console-renderer, made before the missions and deleted after the
// mission let its objects (and their effect instances) go.
class RendererForMissions {
public:
    RendererForMissions() {
        if (g_consoleRenderer) CreateRenderer(render::ConsoleRendererKind);
    }
    ~RendererForMissions() { DeleteRenderer(); }
    RendererForMissions(const RendererForMissions&) = delete;
    RendererForMissions& operator=(const RendererForMissions&) = delete;
};

struct RenderedMissions {
    RendererForMissions renderer;
    BenchmarkMissions missions{kPopulations, benchmarks::Sizes(kCounts)};
};

// Made by the first run that needs them, taken down at the end of main: a static object would
// go after the fibers' thread state the folder walks of its clearing run on.
std::unique_ptr<RenderedMissions> g_missions;

BenchmarkMissions& Missions() {
    if (!g_missions) g_missions = std::make_unique<RenderedMissions>();
    return g_missions->missions;
}

void BM_LoadMission(benchmark::State& state, const std::string& population) {
    Missions();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Mission::Instance().Load(SingleMission, MissionName(population, count));
        if (!Mission::Instance().IsLoaded()) state.SkipWithError("the load failed");
        if (map::GameMap::Instance().GetAllObjects().GetSize() != static_cast<std::size_t>(count))
            state.SkipWithError("objects lost");
    }
    state.SetItemsProcessed(state.iterations() * count);
    // Once more, untimed, from an empty mission: what the load holds and its peak.
    Mission::Instance().Reset();
    const std::size_t empty = benchmarks::GetHeapCounts().BytesInUse;
    benchmarks::ResetHeapPeak();
    Mission::Instance().Load(SingleMission, MissionName(population, count));
    const benchmarks::HeapCounts loaded = benchmarks::GetHeapCounts();
    state.counters["held_bytes_per_object"] =
        static_cast<double>(loaded.BytesInUse - empty) / count;
    state.counters["peak_bytes_per_object"] = static_cast<double>(loaded.PeakBytes - empty) / count;
}

void BM_SaveMission(benchmark::State& state, const std::string& population) {
    Missions();
    const int count = static_cast<int>(state.range(0));
    Mission::Instance().Load(SingleMission, MissionName(population, count));
    for (auto _ : state)
        Mission::Instance().Save(Mission::RewriteAllPatches);
    state.SetItemsProcessed(state.iterations() * count);
}

// The objects file alone: "objects.dat" read and rebuilt, as the load reads it, into a world
// that holds only the two players.
void BM_ReadObjectsFile(benchmark::State& state) {
    Missions();
    const int count = static_cast<int>(state.range(0));
    const poly::PolyContext folder = Mission::GetMissionRoot(SingleMission, false)
                                         .OpenDirectory(MissionName("Triggers", count), false);
    for (auto _ : state) {
        state.PauseTiming();
        Mission::Instance().Reset();
        benchmarks::AddRivalPlayers();
        state.ResumeTiming();
        mission_serial::ObjectContainer container;
        mission_serial::ReadObjectsBinary(container, "Objects", L"objects.dat", folder);
        if (static_cast<int>(container.Objects.size()) != count)
            state.SkipWithError("objects lost");
    }
    Mission::Instance().Reset();
    state.SetItemsProcessed(state.iterations() * count);
}

// The objects file alone: both forms written from the loaded objects, as the save writes them.
void BM_WriteObjectsFile(benchmark::State& state) {
    Missions();
    const int count = static_cast<int>(state.range(0));
    Mission::Instance().Load(SingleMission, MissionName("Triggers", count));
    for (auto _ : state)
        Mission::Instance().SaveObjects();
    state.SetItemsProcessed(state.iterations() * count);
}

void Counts(benchmark::internal::Benchmark* benchmark) {
    for (int count : kCounts)
        benchmark->Arg(count);
    benchmark->Unit(benchmark::kMillisecond)
        ->Iterations(benchmarks::Iterations(3))
        ->Repetitions(benchmarks::Repetitions(2));
}

void RegisterMissionRuns() {
    for (const char* step : {"Load", "Save"}) {
        for (const MissionPopulation& population : kPopulations) {
            const std::string name = std::string("BM_") + step + "Mission" + population.name;
            const std::string kind = population.name;
            auto* bench = step == std::string("Load")
                              ? benchmark::RegisterBenchmark(name.c_str(), BM_LoadMission, kind)
                              : benchmark::RegisterBenchmark(name.c_str(), BM_SaveMission, kind);
            Counts(bench);
        }
        Counts(step == std::string("Load")
                   ? benchmark::RegisterBenchmark("BM_ReadObjectsFile", BM_ReadObjectsFile)
                   : benchmark::RegisterBenchmark("BM_WriteObjectsFile", BM_WriteObjectsFile));
    }
}

void PrintMissionRatios(const benchmarks::RatioReporter& reporter) {
    std::vector<benchmarks::PerObjectRow> rows;
    for (const std::string step : {"Load", "Save"}) {
        const std::string mission = "BM_" + step + "Mission";
        const std::string file = step == "Load" ? "BM_ReadObjectsFile" : "BM_WriteObjectsFile";
        rows.push_back({mission + "Units", mission + "Trees"});
        rows.push_back({mission + "Trees", {}});
        rows.push_back({mission + "Triggers", file});
        rows.push_back({file, {}});
    }
    benchmarks::PrintPerObjectTable(reporter, "microseconds per listed object (wall time)", rows,
                                    kCounts);
    std::printf("\nC++ heap per listed object after a load (bytes held, peak during the load)%s\n",
                g_consoleRenderer ? ", console renderer" : ", no renderer");
    for (const MissionPopulation& population : kPopulations) {
        for (int count : kCounts) {
            const std::string run =
                std::string("BM_LoadMission") + population.name + "/" + std::to_string(count);
            std::printf("%-28s%10.0f%10.0f\n", run.c_str(),
                        reporter.Counter(run, "held_bytes_per_object").value_or(-1.0),
                        reporter.Counter(run, "peak_bytes_per_object").value_or(-1.0));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Our own flag, taken out before the benchmark library reads the rest.
    const auto end = std::remove(argv + 1, argv + argc, std::string("--console-renderer"));
    g_consoleRenderer = end != argv + argc;
    argc = static_cast<int>(end - argv);
    RegisterMissionRuns();
    benchmarks::RatioReporter reporter;
    const int result = benchmarks::RunBenchmarks(argc, argv, reporter, PrintMissionRatios);
    g_missions.reset();
    return result;
}
