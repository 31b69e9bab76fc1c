// Missions of 5,000, 20,000 and 50,000 objects on the hand-made map folder, loaded and saved as
// console.LoadMission and SaveMission do. Three populations: mixed units of every kind (tanks
// and cannons manned by two soldiers, trucks, soldiers, airfields each with an airplane parked,
// airplanes, ships with two turrets, harbors, submarines, coupled rail cars, torpedoes: every
// twelve listed objects hold seven more), as many trees, and as many triggers, the last also
// against reading and writing its objects file alone in the same run. Prints microseconds per
// listed object, the growth from 5,000 (1 for a step that stays linear) and each against its
// baseline.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/ObjectContainer.h"
#include "Support/BenchmarkMissions.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/UnitKinds.h"
#include "benchmarks/Support/PerObjectTable.h"

namespace {

using benchmarks::BenchmarkMissions;
using benchmarks::MissionPlace;
using benchmarks::MissionPopulation;

const std::vector<int> kCounts = {5000, 20000, 50000};

const std::vector<MissionPopulation> kPopulations = {
    {"Units", [](int count) { return benchmarks::MakeMixedUnits(count, MissionPlace); }},
    {"Trees", [](int count) { return benchmarks::MakeTrees(count, MissionPlace); }},
    {"Triggers", benchmarks::MakeMissionTriggers}};

std::wstring MissionName(const std::string& population, int count) {
    return BenchmarkMissions::MissionName(population, count);
}

BenchmarkMissions& Missions() {
    static BenchmarkMissions missions(kPopulations, kCounts);
    return missions;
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
    benchmark->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(2);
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
}

} // namespace

int main(int argc, char** argv) {
    RegisterMissionRuns();
    benchmarks::RatioReporter reporter;
    return benchmarks::RunBenchmarks(argc, argv, reporter, PrintMissionRatios);
}
