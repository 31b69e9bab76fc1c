/*
 * Sets up a data tree in a temporary folder, mounts the process's file system on it and writes one
 * saved mission for each pair of population and count. The constructor does all of it in order:
 * archive types, folders, mounts, descs, the seed map folder, then MakeMission for each pair.
 * MakeMission works through the Mission, GameMap and ObjectManager singletons, so making a mission
 * replaces the one the process held.
 */
#include "BenchmarkMissions.h"

#include <stdexcept>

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
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"
#include "Support/MapFolderFixture.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/UnitKinds.h"

namespace benchmarks {

namespace {

namespace fs = std::filesystem;

const wchar_t* const kTriggerDesc = L"Triggers/mark.dsc";

} // namespace

// Columns repeat after 60 and rows after 59, which share no factor, so 3,540 indexes pass before a
// place is used twice: index 60 stands at (0, 0, 1), index 3540 is back at the origin.
math::vec3 MissionPlace(int index) {
    return {static_cast<float>(index % 60), 0.0f, static_cast<float>(index % 59)};
}

// The desc file and both players have to exist by now: the constructor saves the desc, and
// MakeMission adds the players before it calls a population's make.
ObjectList MakeMissionTriggers(int count) {
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    ObjectList list;
    for (int i = 0; i < count; ++i) {
        objects::Transformation place;
        place.SetPosition(MissionPlace(i));
        objects::GameObjectPtr trigger = objects::CreateGameObject(kTriggerDesc, place);
        trigger->SetPlayer(manager.GetPlayer(1 + i % 2));
        list.push_back(std::move(trigger));
    }
    return list;
}

BenchmarkMissions::BenchmarkMissions(const std::vector<MissionPopulation>& populations,
                                     const std::vector<int>& counts) {
    render::RegisterArchiveTypes();
    map::RegisterArchiveTypes();
    objects::RegisterDescArchiveTypes();
    objects::RegisterDescClasses();
    objects::RegisterArchiveTypes();
    scripts::RegisterArchiveTypes();
    fs::create_directories(dir_ / "Media/Descs/Triggers");
    fs::create_directories(dir_ / "Media/Descs/Detonations");
    fs::create_directories(dir_ / "Media/Descs/Effects");
    for (const char* folder : {"Units/kinds", "Shells/kinds", "Trees/kinds"})
        fs::create_directories(dir_ / "Media/Descs" / folder);
    fs::create_directories(dir_ / "Media/Models");
    poly::InitFileSystem();
    poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                    common::FromUtf8(dir_.Path().string()) + L"/");
    // The descs folder used next is asked of this manager, so it is set up first, on the mounts
    // made above.
    DescManager::Instance().Init(true);
    descs::SaveDescXml(new objects::TriggerDesc, kTriggerDesc,
                       DescManager::Instance().GetDescsFolder());
    WriteUnitKindDescs();
    Mission& mission = Mission::Instance();
    mission.SetErrorMessageBox(false);
    const fs::path seed = dir_ / "Media/Missions/Single/seed";
    testing_support::MakeMapFolder(seed);
    fs::create_directories(seed / "edit");
    for (const MissionPopulation& population : populations)
        for (int count : counts)
            MakeMission(population, count);
}

// Runs before dir_ is destroyed, so the mission lets go while its folder is still on disk.
BenchmarkMissions::~BenchmarkMissions() {
    Mission::Instance().Reset();
}

// Nothing stands between the two parts: "triggers" and 500 give L"triggers500".
std::wstring BenchmarkMissions::MissionName(const std::string& population, int count) {
    return common::FromUtf8(population) + std::to_wstring(count);
}

// The seed folder loaded once (its map; no mission file yet), the objects placed, then saved
// under the population's and count's name.
void BenchmarkMissions::MakeMission(const MissionPopulation& population, int count) {
    Mission& mission = Mission::Instance();
    mission.Restart();
    mission.SetFolder(SingleMission, L"seed", poly::PolyContext::ExistingOnly);
    mission.LoadMap();
    AddRivalPlayers();
    ObjectList list = population.make(count);
    map::GameMap::Instance().RegisterObjects(list.begin(), list.end());
    // The references held here go before Load below, so this list does not keep the first set of
    // objects alive beside the loaded one.
    list.clear();
    const std::wstring name = MissionName(population.name, count);
    // The seed folder is left as it was for the next pair; what follows is written under the new
    // name, whose folder does not exist yet.
    mission.SetFolder(SingleMission, name, poly::PolyContext::CreateMissing);
    mission.GetFolder().OpenDirectory(L"edit", poly::PolyContext::CreateMissing);
    mission_serial::WriteMissionFile(mission, map::GameMap::Instance(),
                                     mission_serial::MissionSaveMode::SaveMapAs, "MissionFile",
                                     L"mission.dat", mission.GetFolder());
    mission.Load(SingleMission, name);
    // Load's outcome is read back here, so a broken mission stops the setup instead of being
    // measured.
    if (!mission.IsLoaded()) throw std::runtime_error("a benchmark mission does not load");
    mission.Save(Mission::RewriteAllPatches);
}

} // namespace benchmarks
