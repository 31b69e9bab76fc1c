// Every order that waits on its movement's callback, driven tick by tick, with an order pushed
// in front of it under way that moves the unit to where it stands and ends at once: that
// order's movement takes the callback over and answers it. Once at the front again, the order
// under way starts its movement again, as the unit's order, and ends, instead of waiting for
// good for an answer nobody is left to give.
#include <cstdint>
#include <functional>

#include "CannonWorld.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"

#include <gtest/gtest.h>

namespace {

using objects::GameObjectCommand;
using objects::GameObjectCommandPtr;
using State = GameObjectCommand::State;
namespace rs_af = objects::ability_flags;

class MovementOrderRestart : public cannon_testing::CannonWorld {
protected:
    static constexpr std::int32_t kRestartZone = 7;

    MovementOrderRestart() {
        map::Zone zone(kRestartZone);
        zone.Name = L"Camp";
        zone.Leaves = {map_.FindObjectLeafIndex(CellPoint(4, 4).x, CellPoint(4, 4).z)};
        map_.GetZones().Insert(zone, map::GameMap::GetObjectLeafCount());
    }
    ~MovementOrderRestart() override { map_.GetZones().Clear(); }

    math::vec3 ZoneCentre() const {
        return map_.GetObjectLeaf(map_.GetZones().GetZone(kRestartZone)->Leaves.front()).Box.Origin;
    }
};

struct RestartRow {
    const char* name;
    // The unit, placed; the order under way given to it.
    std::function<objects::UnitPtr()> place;
    std::function<GameObjectCommand*()> order;
    // Whether the order under way, once ended, has brought the unit where its movement led:
    // the destination and the arrival distance of that movement as it was under way.
    std::function<bool(const objects::Unit&, const math::vec3&, float)> arrived;
};

TEST_F(MovementOrderRestart, AnOrderWaitingOnItsMovementStartsItAgainOnceAnOrderPushedInFrontEnds) {
    const math::vec3 start = CellPoint(1, 1);
    const math::vec3 goal = CellPoint(4, 1);
    const auto within = [](const objects::Unit& unit, const math::vec3& destination,
                           float arrival) {
        return math::Distance(PositionOf(unit), destination) <= arrival + 1.0f;
    };
    const auto truck = [this, start]() -> objects::UnitPtr {
        auto unit = Truck(start);
        unit->AbilityFlags |= rs_af::kCanMove | rs_af::kCanRotate;
        return unit;
    };
    const math::vec3 place = CellPoint(0, 2) + math::vec3(180.0f, 0.0f, 0.0f);
    const RestartRow rows[] = {
        {"a move", truck,
         [goal] {
             return new objects::ChangeDislocationCommand(11, {goal, 0.0f}, 0);
         },
         within},
        {"a group move", truck,
         [goal] {
             return new objects::GroupMoveCommand(11, {goal, 0.0f}, 1);
         },
         within},
        {"an assault", truck,
         [goal] {
             return new objects::AssaultCommand(12, {goal, 0.0f}, 1);
         },
         within},
        // Each start of the movement draws another point of the zone.
        {"a move to a zone", truck,
         [] {
             return new objects::MoveToZoneCommand(42, {kRestartZone, 0.0f}, 1);
         },
         [this](const objects::Unit& unit, const math::vec3&, float arrival) {
             return math::Distance(PositionOf(unit), ZoneCentre()) <= arrival + 16.0f * 1.5f;
         }},
        {"an attack on a place out of range",
         [this]() -> objects::UnitPtr {
             auto tank = Tank(CellPoint(0, 2));
             tank->AbilityFlags |= rs_af::kCanMove | rs_af::kCanRotate;
             return tank;
         },
         [place] { return new objects::AttackPlaceCommand(16, {place}, 0); },
         // The approach ends within the guns' range less up to a tenth, drawn at each start.
         [place](const objects::Unit& unit, const math::vec3&, float arrival) {
             return math::Distance(PositionOf(unit), place) <= arrival / 0.9f + 1.0f;
         }},
        {"a gun dragged by its crew", [this]() -> objects::UnitPtr { return Gun(CellPoint(2, 2)); },
         [] {
             return new objects::ChangeDislocationCommand(
                 11, {CellPoint(2, 2) + math::vec3(20.0f, 0.0f, 0.0f), 0.0f}, 0);
         },
         within},
    };
    for (const RestartRow& row : rows) {
        SCOPED_TRACE(row.name);
        const objects::UnitPtr unit = row.place();
        const GameObjectCommandPtr order(row.order());
        order->Add(*unit, objects::AddMode::Replace);
        driver_.Run(10);
        ASSERT_EQ(order->GetState(), State::Running);
        ASSERT_TRUE(unit->MovingFlags & objects::moving_flags::kMoving);
        const math::vec3 destination = unit->NextUnitState().RouteDestination;
        const float arrival = unit->DistanceToDest;
        const GameObjectCommandPtr here(
            new objects::ChangeDislocationCommand(11, {PositionOf(*unit), 0.0f}, 0));
        here->Add(*unit, objects::AddMode::PushFront);
        std::int32_t ticks = 0;
        while (ticks < 2000 && order->GetState() == State::Running) {
            driver_.Step();
            ++ticks;
        }
        EXPECT_EQ(here->GetState(), State::Done);
        EXPECT_EQ(order->GetState(), State::Done) << ticks;
        EXPECT_TRUE(row.arrived(*unit, destination, arrival))
            << "it went on to where the order sent it";
        Remove(unit);
    }
}

} // namespace
