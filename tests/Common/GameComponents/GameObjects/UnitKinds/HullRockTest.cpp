/*
 * Checks when a change of moving state starts a hull rock and how strong it is. The first test
 * calls SetMovingState directly on a prepared next state and reads the rock's tick, locator and
 * amplitude; the second gets the same two rocks from a real drive, by setting off along a path and
 * then stopping. The fixture gives both descs the same values, so any difference between tank and
 * vehicle comes from their classes.
 */
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/Units/MovingWorld.h"

#include <gtest/gtest.h>

// The hull rock of tanks and vehicles: braking from speed and starting from standstill start a
// rock of the whole hull, a share of the desc's "RockPower" (tank 2/3 and 1, vehicle 1/2 and
// 1/4), on the tick driver of the moving tests (game generator at state 1).
namespace {

using objects::UMS_Accelerating;
using objects::UMS_Braking;
using objects::UMS_Moving;
using objects::UMS_Stopped;

constexpr float kRockPower = 0.3f;

class HullRock : public moving_testing::MovingWorld {
protected:
    HullRock() {
        for (const wchar_t* name : {kTruck, kThingDesc}) {
            auto& desc = static_cast<objects::UnitDesc&>(object_testing::ObjectWorld::Desc(name));
            desc.RockPower = kRockPower;
            desc.Crew = 0;
            desc.CrewDescriptors.clear();
            desc.DistanceToDestination = kArrival;
            desc.TerrainDescriptors[0].MaxSpeed = 0.5f;
            desc.TerrainDescriptors[0].MaxAcceleration = 0.1f;
        }
    }

    boost::intrusive_ptr<objects::Unit> PlaceKind(bool tank, const math::vec3& at) {
        if (tank) return Place<objects::Tank>(at, 0.0f, kThingDesc);
        return Place<objects::Vehicle>(at, 0.0f, kTruck);
    }
};

// The state before and the speed are written into the next unit state, and the state after is what
// SetMovingState is asked for.
struct RockCase {
    const char* what;
    bool tank;
    std::int32_t before;
    float speed;
    std::int32_t after;
    float share; // of RockPower; 0 for no rock
};

TEST_F(HullRock, BrakingFromSpeedAndStartingFromStandstillRockTheHull) {
    // Two changes start a rock: moving to braking at a speed other than zero, in either direction,
    // and stopped to moving. Coming from accelerating, or staying in the same state, starts none.
    // With a RockPower of 0.3 a braking tank gets 0.3 * 2/3 = 0.2 and a starting vehicle 0.3 * 1/4
    // = 0.075.
    const std::vector<RockCase> cases = {
        {"tank brakes at speed 3", true, UMS_Moving, 3.0f, UMS_Braking, 2.0f / 3.0f},
        {"tank brakes reversing", true, UMS_Moving, -3.0f, UMS_Braking, 2.0f / 3.0f},
        {"tank brakes at speed 0", true, UMS_Moving, 0.0f, UMS_Braking, 0.0f},
        {"tank already braking", true, UMS_Braking, 3.0f, UMS_Braking, 0.0f},
        {"tank starts from standstill", true, UMS_Stopped, 0.0f, UMS_Moving, 1.0f},
        {"tank speeds up into moving", true, UMS_Accelerating, 3.0f, UMS_Moving, 0.0f},
        {"tank already moving", true, UMS_Moving, 0.0f, UMS_Moving, 0.0f},
        {"vehicle brakes at speed 3", false, UMS_Moving, 3.0f, UMS_Braking, 0.5f},
        {"vehicle brakes at speed 0", false, UMS_Moving, 0.0f, UMS_Braking, 0.0f},
        {"vehicle starts from standstill", false, UMS_Stopped, 0.0f, UMS_Moving, 0.25f},
        {"vehicle speeds up into moving", false, UMS_Accelerating, 3.0f, UMS_Moving, 0.0f},
    };
    for (const RockCase& test : cases) {
        SCOPED_TRACE(test.what);
        const auto unit = PlaceKind(test.tank, CellPoint(2, 2));
        // Any tick but 0 would do: a fresh unit's rock stands at tick 0, which the cases without a
        // rock expect to find unchanged.
        SetTick(*unit, 12);
        objects::UnitState& next = unit->NextUnitStateRef();
        next.MovingState = test.before;
        next.CurrentSpeed = test.speed;
        unit->SetMovingState(next, test.after);
        EXPECT_EQ(next.MovingState, test.after) << "the unit's own change follows in every case";
        if (test.share > 0.0f) {
            EXPECT_EQ(unit->Rocking.Tick, 12);
            EXPECT_EQ(unit->Rocking.Locator, -1) << "the whole hull";
            EXPECT_FLOAT_EQ(unit->Rocking.Amplitude, kRockPower * test.share);
        } else {
            EXPECT_EQ(unit->Rocking.Tick, 0) << "no rock";
            EXPECT_EQ(unit->Rocking.Amplitude, 0.0f);
        }
        Remove(unit);
    }
}

TEST_F(HullRock, ADrivenHullRocksAsItSetsOffAndAgainAsItStops) {
    for (const bool tank : {true, false}) {
        SCOPED_TRACE(tank ? "tank" : "vehicle");
        const math::vec3 here = CellPoint(1, 2);
        const math::vec3 goal = here + math::vec3(100.0f, 0, 0);
        const auto unit = PlaceKind(tank, here);
        driver_.Step();
        // Read before setting off, since the rock is stamped with the tick at which the state
        // changes.
        const std::int32_t start = unit->CurrentState().Epoch;
        unit->StartMoving(goal, 0.0f, false);
        const map::PathPtr path = PathThrough({goal});
        unit->SetPath(path);
        unit->StartAlongPath(unit->NextUnitStateRef(), path, true);
        ASSERT_EQ(StateOf(*unit), UMS_Moving);
        EXPECT_EQ(unit->Rocking.Tick, start);
        EXPECT_FLOAT_EQ(unit->Rocking.Amplitude, kRockPower * (tank ? 1.0f : 0.25f));

        // The hull must have gained speed before it is stopped, because braking from speed 0
        // starts no rock.
        driver_.Run(3);
        ASSERT_GT(unit->NextUnitState().CurrentSpeed, 0.0f) << "under way";
        const std::int32_t moving = unit->CurrentState().Epoch;
        ASSERT_GT(moving, start);
        unit->StopMovingAndNotify();
        EXPECT_EQ(StateOf(*unit), UMS_Braking);
        // The second rock replaces the first, in tick and in amplitude: the tank goes from 0.3 to
        // 0.2, the vehicle from 0.075 to 0.15.
        EXPECT_EQ(unit->Rocking.Tick, moving);
        EXPECT_FLOAT_EQ(unit->Rocking.Amplitude, kRockPower * (tank ? 2.0f / 3.0f : 0.5f));
        Remove(unit);
    }
}

} // namespace
