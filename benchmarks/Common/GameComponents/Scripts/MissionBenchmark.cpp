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
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/EngineArchiveTypes.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"
#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapArchiveTypes.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/MissionFile.h"
#include "Common/GameComponents/Scripts/ObjectContainer.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"
#include "Support/MapFolderFixture.h"
#include "Support/TempDir.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/ObjectLists.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/UnitKinds.h"
#include "benchmarks/Support/HeapCounter.h"
#include "benchmarks/Support/PerObjectTable.h"

namespace {

namespace fs = std::filesystem;

const wchar_t* const kTriggerDesc = L"Triggers/mark.dsc";
const std::vector<int> kCounts = {5000, 20000, 50000};
// Set by --console-renderer.
bool g_consoleRenderer = false;

math::vec3 MissionPlace(int i) {
    return {static_cast<float>(i % 60), 0.0f, static_cast<float>(i % 59)};
}

benchmarks::ObjectList MakeTriggers(int count) {
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    benchmarks::ObjectList list;
    for (int i = 0; i < count; ++i) {
        objects::Transformation place;
        place.SetPosition(MissionPlace(i));
        objects::GameObjectPtr trigger = objects::CreateGameObject(kTriggerDesc, place);
        trigger->SetPlayer(manager.GetPlayer(1 + i % 2));
        list.push_back(std::move(trigger));
    }
    return list;
}

struct MissionPopulation {
    const char* name;
    std::function<benchmarks::ObjectList(int)> make;
};

const MissionPopulation kPopulations[] = {
    {"Units", [](int count) { return benchmarks::MakeMixedUnits(count, MissionPlace); }},
    {"Trees", [](int count) { return benchmarks::MakeTrees(count, MissionPlace); }},
    {"Triggers", MakeTriggers}};

std::wstring MissionName(const std::string& population, int count) {
    return common::FromUtf8(population) + std::to_wstring(count);
}

// A data tree with the descs and one mission folder per population and count: the map
// fixture, an empty "edit/", and a mission saved by the mission itself.
class BenchmarkMissions {
public:
    BenchmarkMissions() {
        render::RegisterArchiveTypes();
        map::RegisterArchiveTypes();
        objects::RegisterDescArchiveTypes();
        objects::RegisterDescClasses();
        objects::RegisterArchiveTypes();
        scripts::RegisterArchiveTypes();
        if (g_consoleRenderer) CreateRenderer(render::ConsoleRendererKind);
        fs::create_directories(dir_ / "Media/Descs/Triggers");
        fs::create_directories(dir_ / "Media/Descs/Detonations");
        fs::create_directories(dir_ / "Media/Descs/Effects");
        for (const char* folder : {"Units/kinds", "Shells/kinds", "Trees/kinds"})
            fs::create_directories(dir_ / "Media/Descs" / folder);
        fs::create_directories(dir_ / "Media/Models");
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        common::FromUtf8(dir_.Path().string()) + L"/");
        DescManager::Instance().Init(true);
        descs::SaveDescXml(new objects::TriggerDesc, kTriggerDesc,
                           DescManager::Instance().GetDescsFolder());
        benchmarks::WriteUnitKindDescs();
        Mission& mission = Mission::Instance();
        mission.SetErrorMessageBox(false);
        const fs::path seed = dir_ / "Media/Missions/Single/seed";
        testing_support::MakeMapFolder(seed);
        fs::create_directories(seed / "edit");
        for (const MissionPopulation& population : kPopulations)
            for (int count : kCounts)
                MakeMission(population, count);
    }
    ~BenchmarkMissions() {
        Mission::Instance().Reset();
        DeleteRenderer();
    }

private:
    // The seed folder loaded once (its map; no mission file yet), the objects placed, then
    // saved under the population's and count's name.
    void MakeMission(const MissionPopulation& population, int count) {
        Mission& mission = Mission::Instance();
        mission.Restart();
        mission.SetFolder(SingleMission, L"seed", poly::PolyContext::ExistingOnly);
        mission.LoadMap();
        benchmarks::AddRivalPlayers();
        benchmarks::ObjectList list = population.make(count);
        map::GameMap::Instance().RegisterObjects(list.begin(), list.end());
        list.clear();
        const std::wstring name = MissionName(population.name, count);
        mission.SetFolder(SingleMission, name, poly::PolyContext::CreateMissing);
        mission.GetFolder().OpenDirectory(L"edit", poly::PolyContext::CreateMissing);
        mission_serial::WriteMissionFile(mission, map::GameMap::Instance(),
                                         mission_serial::MissionSaveMode::SaveMapAs, "MissionFile",
                                         L"mission.dat", mission.GetFolder());
        // Once loaded and saved, the files are in the steady form every later save keeps.
        mission.Load(SingleMission, name);
        if (!mission.IsLoaded()) throw std::runtime_error("a benchmark mission does not load");
        mission.Save(Mission::RewriteAllPatches);
    }

    testing_support::TempDir dir_;
};

BenchmarkMissions& Missions() {
    static BenchmarkMissions missions;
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
    return benchmarks::RunBenchmarks(argc, argv, reporter, PrintMissionRatios);
}
