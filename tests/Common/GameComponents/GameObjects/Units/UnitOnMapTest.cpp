// A unit as the map sees it: its obstacle sphere, its view contour in the visibility map as it
// enters the game, changes hands and moves, and whether it can start a movement.
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "Common/GameComponents/Map/VisibilityMap.h"
#include "UnitWorld.h"

#include <gtest/gtest.h>

namespace {

using unit_testing::UnitWorld;
namespace of = objects::object_flags;

// The map singleton over 128 m with its trees and a visibility grid, emptied afterwards.
class UnitOnMap : public ::testing::Test {
protected:
    // Members are built before this body runs, so the 128 m parameters are already in force when
    // the trees and the visibility grid take their size from the map.
    UnitOnMap() {
        map_.BuildTrees();
        map_.GetVisibilityMap().Resize();
    }
    ~UnitOnMap() override {
        // Units leave the game while the map still holds its trees and grid. This body runs before
        // the members go, so units_ and the scoped parameters are still alive here. Clearing the
        // map first would leave active units pointing into an emptied map.
        for (const auto& unit : units_)
            unit->Deactivate();
        map_.Clear();
        // The visibility grid goes back to no cells, as later tests of the program find it.
        map::MapInfoData none;
        none.MapSize = 0.0f;
        // The empty data must be in place before the last Resize, because the grid takes its size
        // from the parameters at that moment.
        map::MapInfo::Instance().SetData(none);
        map_.GetVisibilityMap().Resize();
    }

    static map::MapInfoData Parameters() {
        map::MapInfoData data;
        data.MapSize = 128.0f;
        data.PatchSize = 32.0f;
        return data;
    }

    // The extra reference in units_ lets the destructor deactivate the truck even when a failed
    // ASSERT leaves the test early. The truck is not activated here: each test does that once the
    // player, the desc or the map entry is set.
    boost::intrusive_ptr<unit_testing::TestVehicle> Truck(const math::vec3& at) {
        units_.push_back(UnitWorld::MakeTruck(at));
        return units_.back();
    }

    // Must stay the first member: the members below and the constructor body work on a map that
    // already has its size.
    map_test::ScopedMapParameters parameters_{Parameters()};
    UnitWorld world_;
    map::GameMap& map_ = map::GameMap::Instance();
    std::vector<boost::intrusive_ptr<unit_testing::TestVehicle>> units_;
};

TEST_F(UnitOnMap, TheMapFindsAUnitByItsObstacleSphereFromActivation) {
    // The desc is shared by the trucks, so the radius is set before the truck is made and
    // activated.
    UnitWorld::TruckDesc().BoundingRadius = 3.0f;
    const auto truck = Truck({10, 0, 10});
    map_.RegisterObject(truck);
    objects::MapObjectList found;
    map_.FindObjectsInSphere({10, 0, 15}, 1.0f, found);
    EXPECT_TRUE(found.empty()) << "its sphere is placed when it enters the game";

    truck->Activate();
    math::vec3 centre;
    float radius = 0.0f;
    ASSERT_TRUE(truck->GetBoundingSphere(centre, radius));
    EXPECT_EQ(centre, (math::vec3{10, 0, 10}));
    EXPECT_EQ(radius, 3.0f);
    // The query centre lies 5 from the truck along z. Radii of 3 and 2 add up to exactly 5, so a
    // touch counts as a hit.
    map_.FindObjectsInSphere({10, 0, 15}, 2.0f, found);
    ASSERT_EQ(found.size(), 1u) << "spheres of 3 and 2, 5 apart, touch";
    EXPECT_EQ(found.front(), map::MapObjectPtr(truck));
    // With 1.9 the sum is 4.9, short of 5. The list still holds the truck from the query before,
    // so an empty result also shows that the query clears what it is given.
    map_.FindObjectsInSphere({10, 0, 15}, 1.9f, found);
    EXPECT_TRUE(found.empty());
}

TEST_F(UnitOnMap, AnActivatedUnitOfAnAllianceQueuesItsViewContour) {
    const auto side = UnitWorld::AddPlayer(1, 3);
    const auto neutral = Truck({10, 0, 10});
    neutral->Activate();
    // The missing contour does not mean the unit was passed over: the flag checked next says it
    // was entered in the visibility bookkeeping all the same.
    EXPECT_EQ(neutral->GetVisibilityContour(), nullptr) << "an owner without alliance sees nothing";
    EXPECT_TRUE(neutral->RuntimeFlags & objects::runtime_flags::kInVisibility);

    const auto truck = Truck({10, 0, 10});
    truck->SetPlayer(side);
    truck->Activate();
    const map::VisibilityContour* contour = truck->GetVisibilityContour();
    ASSERT_NE(contour, nullptr);
    EXPECT_EQ(contour->Alliance, 3);
    // The change waits in a queue under the unit's Id, so the test can look at it without the map
    // applying anything.
    const map::VisibilityChange* change = map_.GetVisibilityMap().FindChange(truck->Id);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->Flags & map::VisibilityModeMask, 2u);
    EXPECT_EQ(change->Column, map_.GetVisibilityMap().CellIndex(10.0f));
    // The radius is a quarter of the view range with the fraction cut off, not rounded, so the
    // expectation has to use the same cast.
    EXPECT_EQ(change->Radius, static_cast<std::int32_t>(truck->GetViewRange() * 0.25f));
    EXPECT_FLOAT_EQ(change->EyeHeight, truck->GetTargetHeight());
    // The crew member rides inside: it keeps no contour of its own.
    EXPECT_EQ(truck->Crew.GetMember(0)->GetVisibilityContour(), nullptr);
}

TEST_F(UnitOnMap, ChangingHandsMovesTheContourToTheNewAlliance) {
    const auto first = UnitWorld::AddPlayer(1, 3);
    const auto second = UnitWorld::AddPlayer(2, 4);
    const auto truck = Truck({10, 0, 10});
    truck->SetPlayer(first);
    truck->Activate();
    const map::VisibilityContour* contour = truck->GetVisibilityContour();
    ASSERT_NE(contour, nullptr);

    truck->SetPlayer(second); // nothing applied the first contour yet: no grid to fail on
    // Comparing addresses shows that the contour object is reused, which is also why the old
    // pointer may be read for the new alliance.
    EXPECT_EQ(truck->GetVisibilityContour(), contour) << "the same contour comes back";
    EXPECT_EQ(contour->Alliance, 4) << "seeing for the new owner";
    EXPECT_NE(map_.GetVisibilityMap().FindChange(truck->Id), nullptr);

    truck->SetPlayer(objects::GetNullPlayer());
    EXPECT_EQ(truck->GetVisibilityContour(), nullptr) << "no alliance, no contour";
    // The contour is gone from the unit, but its queue entry stays behind as a bare removal, so
    // the map can still take back what the unit saw.
    EXPECT_EQ(map_.GetVisibilityMap().FindChange(truck->Id)->Flags, map::VisibilityRemoval);
}

TEST_F(UnitOnMap, TheContourFollowsTheUnitAndItsViewRange) {
    const auto side = UnitWorld::AddPlayer(1, 3);
    const auto truck = Truck({10, 0, 10});
    truck->SetPlayer(side);
    truck->Activate();
    map::VisibilityMap& visibility = map_.GetVisibilityMap();
    (void)visibility.TakeChanges();
    map::VisibilityContour& contour = *truck->GetVisibilityContour();
    // The test emptied the queue itself, so it also takes the pending mark off the contour,
    // leaving it as one with nothing waiting.
    contour.Flags &= ~map::VisibilityPending;

    math::mat4x4 place;
    place.SetTranslation({30, 0, 10});
    truck->SetTransform(place);
    // The new matrix alone does not reach the map: the transform is marked as changed first, and
    // ApplyChanges then passes it on.
    truck->MarkTransformChanged();
    truck->ApplyChanges(); // the map moves the contour with the object
    const map::VisibilityChange* change = visibility.FindChange(truck->Id);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->Column, visibility.CellIndex(30.0f));

    (void)visibility.TakeChanges();
    truck->ExperienceViewFactor = 2.0f;
    // The queue was emptied just before, so a change found afterwards can only come from this call
    // and the doubled view factor.
    truck->UpdateVisibilityPosition({}, nullptr);
    change = visibility.FindChange(truck->Id);
    ASSERT_NE(change, nullptr) << "a larger view range";
    EXPECT_EQ(change->Radius, static_cast<std::int32_t>(truck->GetViewRange() * 0.25f));
}

TEST_F(UnitOnMap, BoardingDropsTheContourButAHouseKeepsItLookingOut) {
    const auto side = UnitWorld::AddPlayer(1, 3);
    const auto rider = Truck({10, 0, 10});
    const auto carrier = Truck({12, 0, 10});
    auto house = object_testing::ObjectWorld::MakeUnit({-20, 0, -20});
    house->Category = 4; // seen by the unit as a house
    rider->SetPlayer(side);
    rider->Activate();
    ASSERT_NE(rider->GetVisibilityContour(), nullptr);
    // A speed other than zero, so that the zero expected after boarding proves that boarding stops
    // the rider.
    rider->NextUnitStateRef().CurrentSpeed = 3.0f;

    math::mat4x4 seat;
    // The seat is 1 above the carrier's own position, so the waypoints checked below tell the seat
    // from the carrier.
    seat.SetTranslation({12, 1, 10});
    rider->EnterContainer(seat, carrier);
    EXPECT_EQ(rider->GetVisibilityContour(), nullptr);
    EXPECT_EQ(map_.GetVisibilityMap().FindChange(rider->Id)->Flags, map::VisibilityRemoval);
    EXPECT_EQ(rider->MicroAIState, objects::Unit::MAS_Passenger);
    // Both the current and the next state get the seat, so the rider has no old waypoint left in
    // either.
    EXPECT_EQ(rider->CurrentUnitState().Waypoint, (math::vec3{12, 1, 10}));
    EXPECT_EQ(rider->NextUnitState().Waypoint, (math::vec3{12, 1, 10}));
    EXPECT_EQ(rider->NextUnitState().CurrentSpeed, 0.0f);

    const auto guard = Truck({-20, 0, -18});
    guard->SetPlayer(side);
    guard->Activate();
    (void)map_.GetVisibilityMap().TakeChanges();
    // Raised after activation, so the radius found below shows that entering the house works out
    // the view range anew.
    guard->ExperienceViewFactor = 2.0f;
    math::mat4x4 window;
    window.SetTranslation({-20, 3, -20});
    guard->EnterContainer(window, house);
    ASSERT_NE(guard->GetVisibilityContour(), nullptr) << "it looks out of the house";
    const map::VisibilityChange* change = map_.GetVisibilityMap().FindChange(guard->Id);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->Radius, static_cast<std::int32_t>(guard->GetViewRange() * 0.25f));
    // The house is not in units_, so the fixture's destructor does not reach it.
    house->Deactivate();
}

TEST_F(UnitOnMap, TheMoveAbilityCodes) {
    const auto truck = Truck({});
    EXPECT_EQ(truck->GetMoveAbility(), objects::Unit::kMoveAbilityFree);
    truck->MovingFlags |= objects::moving_flags::kSwitching;
    EXPECT_EQ(truck->GetMoveAbility(), 5);
    truck->MovingFlags = 0;
    truck->SetFuel(0.0f);
    // An empty tank matters only to a truck whose desc has fuel at all; otherwise the code is 2.
    EXPECT_EQ(truck->GetMoveAbility(), UnitWorld::TruckDesc().Fuel > 0 ? 6 : 2);
    truck->GameObjectFlags |= of::kPassenger;
    // The tank is still empty here, so 7 shows that being a passenger is judged before fuel.
    EXPECT_EQ(truck->GetMoveAbility(), 7);
}

TEST_F(UnitOnMap, TakingAMemberAboardDropsItsContourNotTheCarriers) {
    const auto side = UnitWorld::AddPlayer(1, 3);
    const auto carrier = Truck({12, 0, 10});
    const auto rider = Truck({10, 0, 10});
    for (const auto& unit : {carrier, rider}) {
        unit->SetPlayer(side);
        unit->Activate();
        // Both must have a contour first, or the missing one after boarding would prove nothing.
        ASSERT_NE(unit->GetVisibilityContour(), nullptr);
    }
    carrier->TakePassenger(rider, -1);
    EXPECT_EQ(rider->GetVisibilityContour(), nullptr);
    EXPECT_NE(carrier->GetVisibilityContour(), nullptr) << "the carrier keeps its view";
    EXPECT_TRUE(carrier->Passengers.Contains(rider.get()));
}

} // namespace
