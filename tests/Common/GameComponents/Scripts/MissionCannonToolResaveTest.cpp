// A mission of real unit kinds saved with a gun hitched at once to a tractor that drives off
// with it (the gun's crew riding in the tractor), a second gun in the middle of being dragged by
// its crew and an amphibious tank flooded in water, is loaded and saved by the built tool as it
// was saved here, and loaded again here where it was.
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* kMcTractor = L"Units/tractor.dsc";
constexpr const wchar_t* kMcGun = L"Units/pak.dsc";
constexpr const wchar_t* kMcGunner = L"Units/gunner.dsc";
constexpr const wchar_t* kMcAmphibian = L"Units/amphibian.dsc";
constexpr std::int32_t kMcWaterTerrain = 9;

class MissionCannonToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        WriteCrewSoldier(kMcGunner, L"Gunner", L"gunner.xmdl");
        SaveConnectorModel(L"tractor.xmdl", {-3.0f, 0.0f, 0.0f});
        SaveConnectorModel(L"pak.xmdl", {-2.0f, 0.0f, 0.0f},
                           {L"march_to_battle", L"battle_to_march", L"death"});
        // The amphibian floats on its one locator, at its origin.
        SaveConnectorModel(L"amphibian.xmdl", {0.0f, 0.0f, 0.0f});

        boost::intrusive_ptr<objects::VehicleDesc> tractor = TowingTractorDesc();
        tractor->BoundingRadius = 3.0f;
        WriteDesc(kMcTractor, tractor);

        boost::intrusive_ptr<objects::CannonDesc> gun = TowedGunDesc(kMcGunner, 3);
        gun->MinDragging = 2;
        gun->DraggingRange = 30.0f;
        gun->DeadAnimation = 2;
        gun->DistanceToDestination = 1.0f;
        gun->BoundingRadius = 2.0f;
        for (auto& terrain : gun->TerrainDescriptors) {
            terrain.MaxSpeed = 0.2f;
            terrain.MaxAcceleration = 0.05f;
        }
        WriteDesc(kMcGun, gun);

        boost::intrusive_ptr<objects::TankDesc> amphibian(new objects::TankDesc);
        amphibian->Name = L"Amphibian";
        amphibian->Health = 100.0f;
        amphibian->ModelFile = L"amphibian.xmdl";
        amphibian->IsAmphibian = true;
        amphibian->FloodDepth = 2.0f;
        amphibian->WaterlineLocator = 0; // the model's one locator, at its origin
        WriteDesc(kMcAmphibian, amphibian);
    }
};

TEST_F(MissionCannonToolResave, HitchedDraggedAndFloodedUnitsAreKeptByteForByte) {
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kMcTractor, {20, 0, 20}, player),
                                                   MakeObject(kMcGun, {0, 0, 0}, player),
                                                   MakeObject(kMcGun, {-20, 0, -20}, player),
                                                   MakeObject(kMcAmphibian, {20, 0, -20}, player)};
    });
    Load();
    const auto tractor = UnitById(1);
    const auto hitched = boost::dynamic_pointer_cast<objects::Cannon>(UnitById(2));
    const auto dragged = boost::dynamic_pointer_cast<objects::Cannon>(UnitById(6));
    const auto amphibian = UnitById(10);
    ASSERT_TRUE(tractor && hitched && dragged && amphibian);
    OpenGround();
    map::GameMap& map = map::GameMap::Instance();
    map.GetGridMap().GetCellAtPoint(amphibian->GetPosition())->TerrainTypeDecalCount =
        kMcWaterTerrain;
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;

    // The script's hitch: the crew of three into the tractor's two seats, the third left.
    hitched->ConnectTo(*tractor);
    ASSERT_EQ(tractor->Passengers.GetCount(), 2);
    tractor->StartMoving({20, 0, -10}, 1.0f, false);
    const objects::GameObjectCommandPtr drag(new objects::ChangeDislocationCommand(
        11, {math::vec3{-5, 0, -20}, 0.0f}, objects::order_types::kScript));
    drag->Add(*dragged, objects::AddMode::Replace);
    amphibian->Die(objects::GameObject::Remains::With);
    ASSERT_TRUE(amphibian->GameObjectFlags & objects::object_flags::kDead) << "flooding";
    driver.Run(12);
    ASSERT_EQ(drag->GetState(), objects::GameObjectCommand::State::Running);
    ASSERT_TRUE(tractor->MovingFlags & objects::moving_flags::kMoving);
    const math::vec3 gunPlace = hitched->NextState().Transformation.GetPosition();
    const math::vec3 dragPlace = dragged->NextState().Transformation.GetPosition();
    ASSERT_GT(dragPlace.x, -20.0f) << "under way";
    // The game ends each tick with every object's end-of-tick pass (the driver leaves it out):
    // the order masks follow the hitch and the crew that left the gun.
    for (const auto& unit : {tractor, objects::UnitPtr(hitched), objects::UnitPtr(dragged)})
        unit->UpdateStatusFlags();

    // A load starts the mission, which counts the losses afresh: the tool's save holds none of
    // the flood's, and neither does this one.
    managers::ObjectManager::Instance().ResetLostCounters();

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto loadedTractor = UnitById(1);
    const auto loadedHitched = UnitById(2);
    const auto loadedDragged = UnitById(6);
    ASSERT_TRUE(loadedTractor && loadedHitched && loadedDragged);
    EXPECT_EQ(loadedHitched->Parent, loadedTractor);
    EXPECT_EQ(loadedTractor->Child, loadedHitched);
    EXPECT_EQ(loadedTractor->Passengers.GetCount(), 2);
    EXPECT_EQ(loadedTractor->CannonCrew.size(), 2u);
    EXPECT_EQ(loadedHitched->UnitBattleState, objects::Unit::UBS_March);
    EXPECT_EQ(loadedHitched->NextState().Transformation.GetPosition(), gunPlace);
    EXPECT_EQ(loadedDragged->NextState().Transformation.GetPosition(), dragPlace);
    const auto order = loadedDragged->GetFrontCommand();
    ASSERT_TRUE(order);
    EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Running);
    // The drag goes on to its end.
    testing_support::TickDriver again;
    for (int tick = 0;
         tick < 300 && order->GetState() == objects::GameObjectCommand::State::Running; ++tick)
        again.Step();
    EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Done);
    EXPECT_LT((loadedDragged->GetPosition() - math::vec3{-5, 0, -20}).Length(), 2.0f);
}

// A tractor that runs dry on its way and a gun left with too few of its crew to drag it, each
// with its move ability taken by play, are kept by the tool byte for byte; loaded, neither has
// it back: a script's move order waits for fuel as the unsaved run's does, and a drag order
// fails as there.
TEST_F(MissionCannonToolResave, UnitsThatLostTheirMoveAbilityLoadWithoutIt) {
    namespace af = objects::ability_flags;
    using State = objects::GameObjectCommand::State;
    constexpr std::uint32_t kMoving = af::kCanMove | af::kCanRotate;
    constexpr std::int32_t kScript = objects::order_types::kScript;
    boost::intrusive_ptr<objects::VehicleDesc> thirsty = TowingTractorDesc();
    thirsty->FuelRate = 1.0f;
    WriteDesc(kMcTractor, thirsty);
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kMcTractor, {20, 0, 20}, player),
                                                   MakeObject(kMcGun, {-20, 0, -20}, player)};
    });
    Load();
    const auto tractor = UnitById(1);
    const auto gun = UnitById(2);
    ASSERT_TRUE(tractor && gun);
    ASSERT_EQ(gun->Crew.GetCount(), 3);
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    const auto give = [](objects::Unit& unit, const math::vec3& point) {
        const objects::GameObjectCommandPtr order(
            new objects::ChangeDislocationCommand(11, {point, 0.0f}, kScript));
        order->Add(unit, objects::AddMode::Replace);
        return order;
    };
    {
        testing_support::TickDriver driver;
        tractor->SetFuel(2.0f);
        give(*tractor, {28, 0, -28});
        for (int tick = 0; tick < 200 && tractor->Fuel > 0.0f; ++tick)
            driver.Step();
        driver.Run(3);
        ASSERT_EQ(tractor->Fuel, 0.0f) << "dry on its way";
        // Two of the gun's three gunners killed by a script: one is left, and two drag it.
        gun->Crew.GetMember(2)->Die(objects::GameObject::Remains::With);
        gun->Crew.GetMember(1)->Die(objects::GameObject::Remains::With);
        driver.Run(3);
        ASSERT_EQ(gun->Crew.GetCount(), 1);
    }
    const std::uint32_t tractorHeld = tractor->AbilityFlags & kMoving;
    const std::uint32_t gunHeld = gun->AbilityFlags & kMoving;
    EXPECT_EQ(tractorHeld, 0u);
    EXPECT_EQ(gunHeld, af::kCanRotate) << "turned by the one left, not dragged";
    const std::int32_t tractorAbility = tractor->GetMoveAbility();
    const std::int32_t gunAbility = gun->GetMoveAbility();
    managers::ObjectManager::Instance().ResetLostCounters();

    EXPECT_EQ(ResaveWithTool(), "");

    // What each run makes of the same script's orders: the move waits for fuel, the drag is
    // refused.
    struct Outcome {
        State drive, drag;
    };
    const auto play = [&give](objects::Unit& truck, objects::Unit& pak) {
        testing_support::TickDriver driver;
        const auto drive = give(truck, {28, 0, -28});
        const auto drag = give(pak, {-25, 0, -20});
        driver.Run(20);
        return Outcome{drive->GetState(), drag->GetState()};
    };
    const Outcome unsaved = play(*tractor, *gun);
    EXPECT_EQ(unsaved.drive, State::Running);
    EXPECT_EQ(unsaved.drag, State::Failed);

    Reload();
    const auto loadedTractor = UnitById(1);
    const auto loadedGun = UnitById(2);
    ASSERT_TRUE(loadedTractor && loadedGun);
    EXPECT_EQ(loadedTractor->AbilityFlags & kMoving, tractorHeld);
    EXPECT_EQ(loadedGun->AbilityFlags & kMoving, gunHeld);
    EXPECT_EQ(loadedTractor->GetMoveAbility(), tractorAbility);
    EXPECT_EQ(loadedGun->GetMoveAbility(), gunAbility);
    const Outcome loaded = play(*loadedTractor, *loadedGun);
    EXPECT_EQ(loaded.drive, unsaved.drive);
    EXPECT_EQ(loaded.drag, unsaved.drag);
}

} // namespace
