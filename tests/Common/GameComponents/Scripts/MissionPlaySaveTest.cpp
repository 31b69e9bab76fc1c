#include "Common/GameComponents/Scripts/Mission.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../Map/MapTestSupport.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"
#include "Common/GameComponents/Scripts/WayPoint.h"
#include "MissionPlayWorld.h"
#include "Support/HexText.h"
#include "Support/MapFolderFixture.h"

#include <gtest/gtest.h>

// A mission played for a few ticks by hand and saved: what came and went during play is in the
// files as it is on the map, and a second load and save gives the same bytes.
namespace {

namespace fs = std::filesystem;
using unit_testing::UnitWorld;

const wchar_t* const kPlayStand = L"Stands/crate.dsc";
const wchar_t* const kPlayRuin = L"Ruins/crate.dsc";

class MissionPlaySave : public mission_testing::MissionPlayWorld {
protected:
    MissionPlaySave() {
        // A crate needs a model to leave a ruin: a box of 2 m with one root bone.
        fs::create_directories(world_.Root() / "Media/Models");
        desc_testing::ModelShape shape;
        shape.name = L"crate.xmdl";
        boost::intrusive_ptr<models::Model> model = desc_testing::MakeModel(shape);
        model->Box = math::box(math::vec3::ZERO, {1.0f, 1.0f, 1.0f});
        model->RootBone = std::make_unique<models::Bone>();
        model->BoneCount = 1;
        models::SaveModelFile(model, shape.name);
        boost::intrusive_ptr<objects::StandDesc> stand(new objects::StandDesc);
        stand->ModelFile = shape.name;
        stand->RuinDescs = {kPlayRuin};
        world_.WriteDesc(kPlayStand, stand);
        world_.WriteDesc(kPlayRuin, new objects::RuinDesc);
    }

    // The mission as the editor leaves it: a truck with its driver, a rifleman beside it and a
    // crate, owned by one player.
    void WriteMission() {
        const boost::intrusive_ptr<objects::Player> player = StartMission();
        const auto truck = UnitWorld::MakeTruck({10, 0, 10});
        const auto rifleman = UnitWorld::MakeSoldier({14, 0, 10});
        objects::Transformation place;
        place.SetPosition({-10, 0, -10});
        const objects::GameObjectPtr crate = objects::CreateGameObject(kPlayStand, place);
        std::vector<objects::GameObjectPtr> placed = {truck, rifleman, crate};
        for (const objects::GameObjectPtr& object : placed)
            object->SetPlayer(player);
        truckId_ = truck->Id;
        riflemanId_ = rifleman->Id;
        crateId_ = crate->Id;
        WriteMissionWith(std::move(placed));
    }

    // One tick by hand over every object on the map, then the map's queues.
    static void Tick(std::int32_t tick) {
        map::GameMap& gameMap = map::GameMap::Instance();
        GameTimer::Instance().SetTick(tick);
        const objects::MapObjectList onMap = gameMap.GetAllObjects().GetObjects();
        for (const map::MapObjectPtr& object : onMap)
            objects::AsGameObject(object)->Live(tick);
        for (const map::MapObjectPtr& object : onMap)
            object->ApplyChanges();
        gameMap.ApplyObjectQueues();
    }

    template <class Kind>
    boost::intrusive_ptr<Kind> OnMap(std::int32_t id) {
        return boost::dynamic_pointer_cast<Kind>(
            objects::AsGameObject(map::GameMap::Instance().GetObject(id)));
    }

    std::int32_t truckId_ = 0;
    std::int32_t riflemanId_ = 0;
    std::int32_t crateId_ = 0;
};

TEST_F(MissionPlaySave, RemainsMadeAndSoldiersBoardedDuringPlayAreSavedAsTheyStand) {
    WriteMission();
    Load();
    const auto crate = OnMap<objects::GameObject>(crateId_);
    const auto truck = OnMap<objects::Unit>(truckId_);
    const auto rifleman = OnMap<objects::Unit>(riflemanId_);
    ASSERT_TRUE(crate && truck && rifleman);

    crate->TakeDamage(nullptr, 1000.0f);
    // Aboard as the boarding order puts him: on the passenger list, then inside at the seat.
    truck->InsertPassenger(rifleman);
    rifleman->EnterContainer(truck->GetCurrentMatrix(), truck);
    // Ticks until the crate's ruin is made.
    std::int32_t ruinId = 0;
    for (std::int32_t tick = 1; tick <= 5 && ruinId == 0; ++tick) {
        Tick(tick);
        for (const map::MapObjectPtr& object :
             map::GameMap::Instance().GetAllObjects().GetObjects())
            if (dynamic_cast<objects::Ruin*>(object.get()) != nullptr) ruinId = object->Id;
    }
    ASSERT_NE(ruinId, 0) << "the ruin is on the map";
    EXPECT_EQ(map::GameMap::Instance().GetObject(crateId_), objects::GetNullGameObject());
    EXPECT_EQ(map::GameMap::Instance().GetObject(riflemanId_), objects::GetNullGameObject());

    mission_.Save(true);
    const std::vector<std::string> files = {"mission.dat", "objects.dat", "edit/objects.xml"};
    std::vector<std::string> saved;
    for (const std::string& file : files)
        saved.push_back(FileBytes(file));
    EXPECT_NE(saved[2].find("Ruins/crate.dsc"), std::string::npos) << "the ruin in objects.xml";
    EXPECT_EQ(saved[2].find("Stands/crate.dsc"), std::string::npos) << "the crate is gone";

    // Loaded again: the ruin stands on the map, the rifleman rides in the truck only.
    mission_.Reset();
    ClearWorld();
    Load();
    map::GameMap& gameMap = map::GameMap::Instance();
    EXPECT_NE(dynamic_cast<objects::Ruin*>(gameMap.GetObject(ruinId).get()), nullptr)
        << "the ruin in objects.dat";
    EXPECT_EQ(gameMap.GetObject(riflemanId_), objects::GetNullGameObject());
    const auto reloadedTruck = OnMap<objects::Unit>(truckId_);
    ASSERT_TRUE(reloadedTruck);
    bool aboard = false;
    reloadedTruck->Passengers.ForEachMember(
        [&](objects::GameObject& member) { aboard = aboard || member.Id == riflemanId_; });
    EXPECT_TRUE(aboard) << "in the truck's record";

    mission_.Save(true);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(FileBytes(files[i]), saved[i]) << files[i];
}

} // namespace
