#include <cstdint>

#include "Common/GameComponents/GameObjects/Descs/SubmarineDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Submarine.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/Zone.h"
#include "ShipHarborWorld.h"

#include <gtest/gtest.h>

// A submarine moves as a plain unit, on water alone: its desc gives the land no speed.
namespace {

using objects::GameObjectCommand;
using objects::Submarine;
using sea_air_testing::SeaAirWorld;
using State = GameObjectCommand::State;

constexpr int kWater = 9;

// Sea in rows 0 to 2 (z up to -20) reaching the map's south edge (z = -120), land beyond.
class SubmarineMoving : public ship_testing::ShipHarborWorld {
protected:
    SubmarineMoving() {
        for (int column = 0; column < 6; ++column) {
            for (int row = 0; row < 6; ++row) {
                map::Cell& cell = CellAt(column, row);
                if (row < 3) {
                    cell.TerrainTypeDecalCount = kWater;
                } else {
                    cell.WaterDepth = 0;
                }
            }
        }
        auto& desc = dynamic_cast<objects::SubmarineDesc&>(Desc());
        desc.WaterDepth = 2.0f;
        desc.BoundingRadius = 5.0f;
        desc.DistanceToDestination = 4.0f;
        desc.MaxTurnSpeed = 0.05f;
        desc.TurnAcceleration = 0.05f;
        desc.TerrainDescriptors[kWater].MaxSpeed = 2.0f;
        desc.TerrainDescriptors[kWater].MaxAcceleration = 0.5f;
    }
    static objects::UnitDesc& Desc() {
        return dynamic_cast<objects::UnitDesc&>(SeaAirWorld::Desc(SeaAirWorld::kSubmarine));
    }
    // A submarine heading along +x.
    boost::intrusive_ptr<Submarine> SubmarineAt(const math::vec3& position) {
        auto boat = SeaAirWorld::Make<Submarine>(SeaAirWorld::kSubmarine, position);
        map_.RegisterObject(boat);
        boat->Activate();
        boat->SetPlayer(owner_);
        placed_.push_back(boat);
        return boat;
    }
};

// Told to a point it can only near, a submarine driving at speed that overshoots its last
// water cell toward the shore, or off the map's edge where the sea reaches it, stops at its
// water's edge, and its move order ends, instead of coasting on for good over ground that gives
// it no acceleration to brake with.
TEST_F(SubmarineMoving, ASubmarineStopsAtItsWatersEdgeAndItsMoveOrderEnds) {
    const struct {
        const char* name;
        math::vec3 from;
        math::vec3 to;
    } cases[] = {
        {"toward a point ashore", {-100, 0, -60}, {100, 0, 60}},
        {"toward the sea's corner at the map's edge", {-100, 0, -60}, {100, 0, -119}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto boat = SubmarineAt(c.from);
        const auto order = Give(*boat, new objects::ChangeDislocationCommand(11, {c.to, 0.0f}, 1),
                                objects::AddMode::Replace);
        std::int32_t ticks = 0;
        for (; ticks < 1500 && !Ended(*order); ++ticks)
            driver_.Step();
        EXPECT_TRUE(Ended(*order)) << ticks;
        for (int tick = 0; tick < 20; ++tick)
            driver_.Step();
        const math::vec3 at = boat->GetPosition();
        EXPECT_EQ(map_.GetTerrainType(at), kWater) << at.x << ", " << at.z;
        EXPECT_EQ(boat->NextUnitState().CurrentSpeed, 0.0f);
        EXPECT_FALSE(boat->MovingFlags & objects::moving_flags::kMoving);
        map_.UnregisterObject(*boat);
        boat->Deactivate();
    }
}

// Sent to a zone ashore, a submarine sets out for points drawn from it and is stopped at its
// water's edge each time: no movement of its can end there. It gives up at its first stop, where
// it lies on its water, instead of drawing points ashore and sailing along the shore for good (or
// for the hemmed-in bound, stopped in one place). A zone at sea it sails into.
TEST_F(SubmarineMoving, ASubmarineSentToAZoneAshoreGivesUpAtItsWatersEdge) {
    constexpr std::int32_t kZoneId = 5;
    const struct {
        const char* name;
        math::vec3 zone;
        State ends;
    } cases[] = {
        {"a zone ashore", {20, 0, 60}, State::Failed},
        {"a zone at sea", {60, 0, -60}, State::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map::Zone zone(kZoneId);
        zone.Name = L"Anchorage";
        zone.Leaves = {map_.FindObjectLeafIndex(c.zone.x, c.zone.z)};
        map_.GetZones().Insert(zone, map::GameMap::GetObjectLeafCount());
        const auto boat = SubmarineAt({-100, 0, -60});
        const auto order = Give(*boat, new objects::MoveToZoneCommand(42, {kZoneId, 0.0f}, 1),
                                objects::AddMode::Replace);
        std::int32_t ticks = 0;
        for (; ticks < 2000 && !Ended(*order); ++ticks)
            driver_.Step();
        EXPECT_EQ(order->GetState(), c.ends) << ticks;
        EXPECT_LT(ticks, objects::Unit::kHemmedInBound) << "it gave up at its first stop";
        for (int tick = 0; tick < 20; ++tick)
            driver_.Step();
        const math::vec3 at = boat->GetPosition();
        EXPECT_EQ(map_.GetTerrainType(at), kWater) << at.x << ", " << at.z;
        EXPECT_FALSE(boat->MovingFlags & objects::moving_flags::kMoving);
        map_.UnregisterObject(*boat);
        boat->Deactivate();
        map_.GetZones().Clear();
    }
}

} // namespace
