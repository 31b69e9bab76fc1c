// A mission of 5,000, 20,000 and 50,000 objects (triggers of two players) on the hand-made map
// folder, loaded and saved as console.LoadMission and SaveMission do, against reading and
// writing its objects file alone in the same run. Prints microseconds per object, the growth
// from 5,000 (20k/5k and 50k/5k per object: 1 for a step that stays linear) and each mission
// step against its objects file step.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/EngineArchiveTypes.h"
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
#include "benchmarks/Support/RatioReporter.h"

namespace {

namespace fs = std::filesystem;

const wchar_t* const kTriggerDesc = L"Triggers/mark.dsc";
const int kCounts[] = {5000, 20000, 50000};

std::wstring MissionName(int count) {
    return L"m" + std::to_wstring(count);
}

// Two players of two alliances, the first current.
void AddPlayers() {
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    for (std::int32_t id : {1, 2}) {
        boost::intrusive_ptr<objects::Player> player(new objects::Player);
        player->Id = id;
        player->AllianceId = id;
        manager.AddPlayer(player);
    }
    manager.SetCurrentPlayer(manager.GetPlayer(1));
}

// A data tree with the trigger desc and one mission folder per count: the map fixture, an empty
// "edit/", and a mission saved by the mission itself with that many triggers.
class BenchmarkMissions {
public:
    BenchmarkMissions() {
        render::RegisterArchiveTypes();
        map::RegisterArchiveTypes();
        objects::RegisterDescArchiveTypes();
        objects::RegisterDescClasses();
        objects::RegisterArchiveTypes();
        scripts::RegisterArchiveTypes();
        fs::create_directories(dir_ / "Media/Descs/Triggers");
        fs::create_directories(dir_ / "Media/Descs/Detonations");
        fs::create_directories(dir_ / "Media/Descs/Effects");
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        common::FromUtf8(dir_.Path().string()) + L"/");
        DescManager::Instance().Init(true);
        descs::SaveDescXml(new objects::TriggerDesc, kTriggerDesc,
                           DescManager::Instance().GetDescsFolder());
        Mission& mission = Mission::Instance();
        mission.SetErrorMessageBox(false);
        const fs::path seed = dir_ / "Media/Missions/Single/seed";
        testing_support::MakeMapFolder(seed);
        fs::create_directories(seed / "edit");
        for (int count : kCounts)
            MakeMission(count);
    }
    ~BenchmarkMissions() { Mission::Instance().Reset(); }

    const fs::path& Path() const { return dir_.Path(); }

private:
    // The seed folder loaded once (its map; no mission file yet), the triggers placed, then
    // saved under the count's name.
    void MakeMission(int count) {
        Mission& mission = Mission::Instance();
        mission.Restart();
        mission.SetFolder(SingleMission, L"seed", poly::PolyContext::ExistingOnly);
        mission.LoadMap();
        AddPlayers();
        managers::ObjectManager& manager = managers::ObjectManager::Instance();
        std::vector<objects::GameObjectPtr> list;
        for (int i = 0; i < count; ++i) {
            objects::Transformation place;
            place.SetPosition({static_cast<float>(i % 60), 0.0f, static_cast<float>(i % 59)});
            objects::GameObjectPtr trigger = objects::CreateGameObject(kTriggerDesc, place);
            trigger->SetPlayer(manager.GetPlayer(1 + i % 2));
            list.push_back(std::move(trigger));
        }
        map::GameMap::Instance().RegisterObjects(list.begin(), list.end());
        list.clear();
        mission.SetFolder(SingleMission, MissionName(count), poly::PolyContext::CreateMissing);
        mission.GetFolder().OpenDirectory(L"edit", poly::PolyContext::CreateMissing);
        mission_serial::WriteMissionFile(mission, map::GameMap::Instance(),
                                         mission_serial::MissionSaveMode::SaveMapAs, "MissionFile",
                                         L"mission.dat", mission.GetFolder());
        // Once loaded and saved, the files are in the steady form every later save keeps.
        mission.Load(SingleMission, MissionName(count));
        mission.Save(Mission::RewriteAllPatches);
    }

    testing_support::TempDir dir_;
};

BenchmarkMissions& Missions() {
    static BenchmarkMissions missions;
    return missions;
}

void BM_LoadMission(benchmark::State& state) {
    Missions();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Mission::Instance().Load(SingleMission, MissionName(count));
        if (!Mission::Instance().IsLoaded()) state.SkipWithError("the load failed");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_SaveMission(benchmark::State& state) {
    Missions();
    const int count = static_cast<int>(state.range(0));
    Mission::Instance().Load(SingleMission, MissionName(count));
    for (auto _ : state)
        Mission::Instance().Save(Mission::RewriteAllPatches);
    state.SetItemsProcessed(state.iterations() * count);
}

// The objects file alone: "objects.dat" read and rebuilt, as the load reads it, into a world
// that holds only the two players.
void BM_ReadObjectsFile(benchmark::State& state) {
    Missions();
    const int count = static_cast<int>(state.range(0));
    const poly::PolyContext folder =
        Mission::GetMissionRoot(SingleMission, false).OpenDirectory(MissionName(count), false);
    for (auto _ : state) {
        state.PauseTiming();
        Mission::Instance().Reset();
        AddPlayers();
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
    Mission::Instance().Load(SingleMission, MissionName(count));
    for (auto _ : state)
        Mission::Instance().SaveObjects();
    state.SetItemsProcessed(state.iterations() * count);
}

void Counts(benchmark::internal::Benchmark* benchmark) {
    for (int count : kCounts)
        benchmark->Arg(count);
    benchmark->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(2);
}

BENCHMARK(BM_LoadMission)->Apply(Counts);
BENCHMARK(BM_ReadObjectsFile)->Apply(Counts);
BENCHMARK(BM_SaveMission)->Apply(Counts);
BENCHMARK(BM_WriteObjectsFile)->Apply(Counts);

void PrintRatios(const benchmarks::RatioReporter& reporter) {
    const char* const steps[] = {"BM_LoadMission", "BM_ReadObjectsFile", "BM_SaveMission",
                                 "BM_WriteObjectsFile"};
    std::cout << "\nMicroseconds per object:\n";
    for (const char* step : steps) {
        std::cout << "  " << step << ":";
        for (int count : kCounts) {
            const auto time = reporter.Time(std::string(step) + "/" + std::to_string(count));
            if (time) std::printf(" %d: %.2f", count, *time / 1000.0 / count);
        }
        std::cout << "\n";
    }
    std::cout << "Growth per object from 5,000 (1 = linear):\n";
    for (const char* step : steps) {
        const auto base = reporter.Time(std::string(step) + "/5000");
        if (!base) continue;
        std::cout << "  " << step << ":";
        for (int count : {20000, 50000}) {
            const auto time = reporter.Time(std::string(step) + "/" + std::to_string(count));
            if (time) std::printf(" %dk/5k %.2f", count / 1000, (*time / count) / (*base / 5000));
        }
        std::cout << "\n";
    }
    std::cout << "Against the objects file alone:\n";
    for (int count : kCounts) {
        const std::string n = "/" + std::to_string(count);
        reporter.PrintRatio("load/read " + std::to_string(count), "BM_LoadMission" + n,
                            "BM_ReadObjectsFile" + n);
        reporter.PrintRatio("save/write " + std::to_string(count), "BM_SaveMission" + n,
                            "BM_WriteObjectsFile" + n);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmarks::RatioReporter reporter;
    return benchmarks::RunBenchmarks(argc, argv, reporter, PrintRatios);
}
