// A mission of tanks and vehicles saved in the middle of what they do (a tank setting off and
// rocking, a truck braking, an amphibious tank driving through a lake at its waterline) is
// loaded and saved by the built tool as it was saved here, and loaded again here as it was.
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

// Descriptor paths in the test's world. SetUp writes a descriptor under each, and the mission
// names its objects by the same paths, so both sides must stay equal.
constexpr const wchar_t* kTank = L"Units/amphibian.dsc";
constexpr const wchar_t* kTruck = L"Units/truck.dsc";

class MissionHullsToolResave : public mission_testing::ToolResaveWorld {
protected:
    // Both descriptors are written before any test body runs, since WriteMission makes its objects
    // from these paths.
    void SetUp() override {
        boost::intrusive_ptr<objects::TankDesc> tank(new objects::TankDesc);
        tank->Name = L"Amphibian";
        tank->Health = 80.0f;
        tank->Fuel = 50;
        tank->IsAmphibian = true;
        tank->WaterDepth = 10.0f;
        tank->RockPower = 0.3f;
        tank->FloodDepth = 0.05f;
        tank->FloodTurnAngle = 0.2f;
        // Each terrain gets the same speed and acceleration, so a tank's progress over the fixed
        // number of ticks does not hinge on which terrain entry applies.
        for (auto& terrain : tank->TerrainDescriptors) {
            terrain.MaxSpeed = 0.5f;
            terrain.MaxAcceleration = 0.1f;
        }
        WriteDesc(kTank, tank);
        boost::intrusive_ptr<objects::VehicleDesc> truck = TractorDesc();
        truck->Name = L"Truck";
        truck->RockPower = 0.2f;
        WriteDesc(kTruck, truck);
    }

    // What is compared across the save: plain copies, so they outlast the units they were read
    // from.
    struct Kept {
        std::int32_t movingState;
        float speed;
        math::vec3 position;
    };
    // Reads the next state rather than the current one, for the saved and the reloaded unit alike,
    // so both sides compare the same thing.
    static Kept KeptOf(const objects::Unit& unit) {
        const objects::UnitState& state = unit.NextUnitState();
        return {state.MovingState, state.CurrentSpeed, state.Transformation.GetPosition()};
    }
};

TEST_F(MissionHullsToolResave, TheToolKeepsEveryByteOfTanksAndVehiclesInAction) {
    // The order of this list matters: the objects are fetched below as ids 1, 2 and 3, in the
    // order they are made here.
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kTank, {-20, 0, -20}, player),
                                                   MakeObject(kTruck, {-20, 0, 10}, player),
                                                   MakeObject(kTank, {4, 0, 20}, player)};
    });
    Load();
    const auto driving = UnitById(1);
    const auto braking = UnitById(2);
    const auto swimming = UnitById(3);
    ASSERT_TRUE(driving && braking && swimming);
    OpenGround();
    // A lake across the amphibian's way: its bed 1 m down, its water 5 m deep.
    for (const int column : {5, 6, 7}) {
        for (int row = 0; row < 8; ++row) {
            map::Cell& lake =
                map_test::GridCell(map::GameMap::Instance().GetGridMap(), column, row);
            // The type the assertion below looks for under the tank: finding 9 at its position
            // proves that it is in the lake.
            lake.TerrainTypeDecalCount = 9;
            // In centimetres, as is the bed: 500 is the 5 m of water and -100 the 1 m down. Equal
            // minimum and maximum heights make the bed flat.
            lake.WaterDepth = 500;
            lake.MinHeight = lake.MaxHeight = -100;
        }
    }
    // A fixed random state keeps the run repeatable; the tick counts below are tuned to catch each
    // unit in one particular phase.
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    braking->StartMoving({25, 0, 10}, 0.0f, false);
    swimming->StartMoving({28, 0, 20}, 0.0f, false);
    // Three phases at one save: the swimmer drives for 20 + 8 + 2 = 30 ticks and reaches the lake,
    // the first tank only for the last 10, so it is still rocking, and the truck brakes for just
    // the last 2.
    driver.Run(20);
    driving->StartMoving({25, 0, -20}, 0.0f, false);
    driver.Run(8);
    braking->StopMovingAndNotify();
    driver.Run(2);

    // These checks guard the test itself: if a unit had already left its phase, the resave would
    // still pass but prove nothing about that phase.
    ASSERT_EQ(driving->NextUnitState().MovingState, objects::UMS_Moving);
    EXPECT_NE(driving->Rocking.Tick, 0) << "rocked as it set off";
    ASSERT_EQ(braking->NextUnitState().MovingState, objects::UMS_Braking);
    const math::vec3 afloat = swimming->NextState().Transformation.GetPosition();
    ASSERT_EQ(map::GameMap::Instance().GetTerrainType(afloat), 9)
        << "in the lake " << afloat.x << " " << afloat.z << " "
        << swimming->NextUnitState().MovingState;
    EXPECT_EQ(afloat.y, -swimming->WaterlineHeight) << "at its waterline, not on the bed";
    std::vector<Kept> kept;
    // Kept in id order, so that the unit with id n is at index n - 1 when it is compared after the
    // reload.
    for (const auto& unit : {driving, braking, swimming})
        kept.push_back(KeptOf(*unit));

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    for (std::int32_t id = 1; id <= 3; ++id) {
        SCOPED_TRACE(id);
        // Looked up again by id, because the pointers taken before belong to the world before
        // Reload.
        const auto unit = UnitById(id);
        ASSERT_TRUE(unit);
        const Kept restored = KeptOf(*unit);
        const Kept& saved = kept[static_cast<std::size_t>(id - 1)];
        EXPECT_EQ(restored.movingState, saved.movingState);
        EXPECT_EQ(restored.speed, saved.speed);
        EXPECT_EQ(restored.position, saved.position);
    }
}

} // namespace
