// Move, rotate and follow orders on real units. The moving state machine that drives a started
// movement tick by tick is not part of these tests: a movement's end is reported as the machine
// reports it, through StopMovingAndNotify at or short of the destination.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../Map/GridBuilder.h"
#include "../../Map/MapTestSupport.h"
#include "../ObjectRecordSupport.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace {

using namespace objects;
using State = GameObjectCommand::State;
using unit_testing::TestVehicle;
using unit_testing::UnitWorld;
using MoTruckPtr = boost::intrusive_ptr<TestVehicle>;
namespace mo_mf = moving_flags;

// Far enough from a truck at the origin that stopping there counts as short of the goal, and still
// inside the map of the later tests, which reaches from -64 to 64.
const math::vec3 kMoGoal{20.0f, 0.0f, 0.0f};

// Base for the tests without a map and, through OrdersOnAMap, for those with one. As made_ is
// declared after world_, its references are released before the world goes.
class MoveOrders : public ::testing::Test {
protected:
    ~MoveOrders() override {
        for (const GameObjectPtr& object : made_)
            object->Deactivate();
    }
    MoTruckPtr Truck(const math::vec3& position = {}) {
        MoTruckPtr truck = UnitWorld::MakeTruck(position);
        made_.push_back(truck);
        return truck;
    }
    // Processes orders only. A started movement therefore stays under way until the test itself
    // reports its end.
    static void Tick(objects::Unit& unit, int ticks = 1) {
        for (int i = 0; i < ticks; ++i)
            unit.ProcessCommands();
    }
    // The movement ends: at the goal, or where the unit stands.
    static void ReportEnd(objects::Unit& unit, bool atGoal) {
        // StopMovingAndNotify judges by the unit's position in its next state. Placed on the goal
        // it reports kMoveDone; left at the origin, 20 m short, it reports kMoveFailed.
        if (atGoal) unit.NextUnitStateRef().Transformation.SetPosition(kMoGoal);
        unit.StopMovingAndNotify();
    }

    UnitWorld world_;
    std::vector<GameObjectPtr> made_;
};

struct MoveKindRow {
    const char* name;
    // Makes a new order on each call, because an order carries its own state and cannot be run
    // twice.
    std::function<GameObjectCommandPtr(std::int32_t origin)> make;
    std::int32_t runningState;
    bool group;
    bool assault;
};

// The order of the rows matters: CrewAndPassengersDoNotMoveOnOrders matches its expected states to
// them by index.
std::vector<MoveKindRow> MoveKindRows() {
    return {
        {"change dislocation",
         [](std::int32_t origin) {
             return new ChangeDislocationCommand(11, {kMoGoal, 0.0f}, origin);
         },
         objects::Unit::MAS_MoveByOrder, false, false},
        {"group move",
         [](std::int32_t origin) {
             return new GroupMoveCommand(11, {kMoGoal, 0.0f}, origin);
         },
         objects::Unit::MAS_MoveByOrder, true, false},
        {"assault",
         [](std::int32_t origin) {
             return new AssaultCommand(12, {kMoGoal, 0.0f}, origin);
         },
         objects::Unit::MAS_Assault, false, true},
        {"group assault",
         [](std::int32_t origin) {
             return new GroupAssaultCommand(12, {kMoGoal, 0.0f}, origin);
         },
         objects::Unit::MAS_Assault, true, true},
    };
}

// Follows one order through its whole life: the first tick starts the movement, further ticks
// leave it alone until an end is reported, and the tick after the report turns that into Done.
TEST_F(MoveOrders, EachMoveOrderStartsAMovementAndEndsWhenItArrives) {
    for (const MoveKindRow& row : MoveKindRows()) {
        SCOPED_TRACE(row.name);
        MoTruckPtr truck = Truck();
        const GameObjectCommandPtr order = row.make(order_types::kScript);
        order->Add(*truck, AddMode::Replace);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Running);
        EXPECT_EQ(truck->MicroAIState, row.runningState);
        // The unit takes the goal as the place it holds, so after arriving it has no reason to go
        // back.
        EXPECT_EQ(truck->Dislocation, kMoGoal);
        EXPECT_TRUE(truck->MovingFlags & mo_mf::kMoving);
        // The flags are compared with the row's value instead of being tested only when expected,
        // so a plain move that set the group or assault flag would fail too.
        EXPECT_EQ((truck->MovingFlags & mo_mf::kGroupMove) != 0, row.group);
        EXPECT_EQ((truck->RuntimeFlags & runtime_flags::kAssault) != 0, row.assault);
        // Without this callback the unit would not tell the order that its movement ended.
        EXPECT_TRUE(truck->Callbacks & callback_kinds::kMoving);
        EXPECT_EQ(truck->NextUnitState().RouteDestination, kMoGoal);
        EXPECT_EQ(truck->NextUnitState().MovingState, UMS_Accelerating);
        // A distance of 0 is the desc's arrival distance.
        EXPECT_FLOAT_EQ(truck->DistanceToDest, UnitWorld::TruckDesc().DistanceToDestination);

        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Running);
        ReportEnd(*truck, true);
        // The report alone changes only the flags. The order reads them in its next tick, and
        // clears them so that the next movement does not find an old result.
        EXPECT_EQ(truck->MicroAIFlags, microai_flags::kMoveDone);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Done);
        EXPECT_EQ(truck->MicroAIState, objects::Unit::MAS_Free);
        EXPECT_EQ(truck->MicroAIFlags, 0u);
    }
}

// A stop short of the goal is no failure of the order: it consumes the report and sets out again
// in the same tick. The truck is still 20 m from the goal, well outside the 6 m at which it would
// count as arrived.
TEST_F(MoveOrders, AMoveStoppedShortStartsAgain) {
    MoTruckPtr truck = Truck();
    const GameObjectCommandPtr order = new ChangeDislocationCommand(11, {kMoGoal, 6.0f}, 1);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck);
    ReportEnd(*truck, false);
    EXPECT_EQ(truck->MicroAIFlags, microai_flags::kMoveFailed);
    EXPECT_FALSE(truck->MovingFlags & mo_mf::kMoving);
    Tick(*truck);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_EQ(truck->MicroAIFlags, 0u);
    EXPECT_TRUE(truck->MovingFlags & mo_mf::kMoving);
    // The restart has to use the order's own distance again and not fall back to the desc's.
    EXPECT_FLOAT_EQ(truck->DistanceToDest, 6.0f);
}

TEST_F(MoveOrders, AMoveWaitsWhileTheUnitSwitchesAndFailsWithoutFuel) {
    MoTruckPtr truck = Truck();
    // A unit that is switching cannot set out. The attempt is reported as kMoveFailed, the order
    // stays running and tries again each tick, so clearing the flag is enough to get it moving.
    truck->MovingFlags |= mo_mf::kSwitching;
    const GameObjectCommandPtr order = new ChangeDislocationCommand(11, {kMoGoal, 0.0f}, 1);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck, 2);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_FALSE(truck->MovingFlags & mo_mf::kMoving);
    EXPECT_EQ(truck->MicroAIFlags, microai_flags::kMoveFailed);
    truck->MovingFlags &= ~mo_mf::kSwitching;
    Tick(*truck);
    EXPECT_TRUE(truck->MovingFlags & mo_mf::kMoving);

    // Out of fuel: refused at once, the unit keeps its place to hold.
    MoTruckPtr dry = Truck();
    dry->SetFuel(0.0f);
    // Kept for comparison: a refused order must not replace the place to hold with a goal the unit
    // never set out for.
    const math::vec3 held = dry->Dislocation;
    const GameObjectCommandPtr refused = new ChangeDislocationCommand(11, {kMoGoal, 0.0f}, 0);
    refused->Add(*dry, AddMode::Replace);
    Tick(*dry);
    EXPECT_EQ(refused->GetState(), State::Failed);
    EXPECT_EQ(dry->Dislocation, held);
    // The order came from the player, and its mark has to go with it; otherwise the unit would
    // still count as under the player's command.
    EXPECT_EQ(dry->RuntimeFlags & runtime_flags::kPlayerOrder, 0u);
}

TEST_F(MoveOrders, AnInterruptedMoveStopsWhereTheUnitStands) {
    // Placed away from the origin, so that holding its own position cannot be mistaken for an
    // untouched zero vector.
    MoTruckPtr truck = Truck({3.0f, 0.0f, 4.0f});
    const GameObjectCommandPtr order = new ChangeDislocationCommand(11, {kMoGoal, 0.0f}, 0);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck);
    // The order sets the timer, then the same tick counts it down once.
    EXPECT_EQ(truck->CheckMicroAITimeout, UnitWorld::TruckDesc().MicroAIMoveTimeout - 1);
    // The player's order locks out scripts: the player interrupts it.
    const GameObjectCommandPtr next = new CancelCommand(7, {}, 0);
    next->Add(*truck, AddMode::Replace);
    Tick(*truck);
    // Interrupted counts as Done, not Failed. The goal is given up as well, or the unit would
    // still have the far point as its place to hold.
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_EQ(truck->Dislocation, truck->GetPosition());
    EXPECT_FALSE(truck->MovingFlags & mo_mf::kMoving);
    // No callback may stay registered, since the order that would have received the report has
    // ended.
    EXPECT_EQ(truck->Callbacks, 0u);
}

TEST_F(MoveOrders, CrewAndPassengersDoNotMoveOnOrders) {
    MoTruckPtr truck = Truck();
    // The crew list holds plain objects; the cast relies on the world having put a real unit into
    // the driver's seat.
    objects::Unit& crew = static_cast<objects::Unit&>(*truck->Crew.GetMember(0));
    // The states expected below belong to these rows by index, with the group move at index 1. A
    // row added or moved there needs the same change here.
    const std::vector<MoveKindRow> rows = MoveKindRows();
    // A member ends a group move as done; every other move order fails.
    const State expected[] = {State::Failed, State::Done, State::Failed, State::Failed};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const GameObjectCommandPtr order = rows[i].make(order_types::kScript);
        // Executed directly on the member, without its queue, so only the order's own start
        // decides the result.
        order->Execute(crew);
        EXPECT_EQ(order->GetState(), expected[i]);
        EXPECT_FALSE(crew.MovingFlags & mo_mf::kMoving);
    }
}

TEST_F(MoveOrders, AnAssaultHoldsWhileItsTargetLivesAndThenGoesOn) {
    MoTruckPtr truck = Truck();
    const GameObjectCommandPtr order = new AssaultCommand(12, {kMoGoal, 0.0f}, 1);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck);
    // Given by hand, as nothing here searches for targets. The truck made for it is also in made_,
    // so clearing the target later does not destroy it.
    truck->MicroAITarget = Truck({5.0f, 0.0f, 0.0f});
    Tick(*truck, 2);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_FALSE(truck->MovingFlags & mo_mf::kMoving);
    // The halt shows as a failed movement. The order leaves that flag standing while the target is
    // there and uses it afterwards to set out again.
    EXPECT_TRUE(truck->MicroAIFlags & microai_flags::kMoveFailed);
    // With the target gone the next tick restarts the movement, with the assault flag and the
    // original goal, so the halt has lost nothing.
    truck->MicroAITarget.reset();
    Tick(*truck);
    EXPECT_TRUE(truck->MovingFlags & mo_mf::kMoving);
    EXPECT_TRUE(truck->RuntimeFlags & runtime_flags::kAssault);
    EXPECT_EQ(truck->NextUnitState().RouteDestination, kMoGoal);
}

TEST_F(MoveOrders, RotateTurnsOnTheSpotAndEndsOnEitherReport) {
    const math::vec3 face{0.0f, 0.0f, 10.0f};
    // Both results end the order as Done; it does not tell them apart.
    for (const std::int32_t result : {2, 4}) {
        SCOPED_TRACE(result);
        MoTruckPtr truck = Truck();
        const GameObjectCommandPtr order = new RotateCommand(-1, {face}, 1);
        order->Add(*truck, AddMode::Replace);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Running);
        EXPECT_EQ(truck->MicroAIState, objects::Unit::MAS_Rotate);
        // The unit turns on the spot: the moving state is a turn, and the target is the point to
        // face, not a place to drive to.
        EXPECT_EQ(truck->NextUnitState().MovingState, UMS_TurningOnPlace);
        EXPECT_EQ(truck->NextUnitState().TurnTarget, face);
        EXPECT_FLOAT_EQ(truck->NextUnitState().MaxTurnSpeed, UnitWorld::TruckDesc().MaxTurnSpeed);
        EXPECT_TRUE(truck->Callbacks & callback_kinds::kTurning);
        // Masked to three bits that all have to be set. Other moving flags may be there without
        // failing the check.
        EXPECT_EQ(truck->MovingFlags & (mo_mf::kMoving | mo_mf::kSteering | mo_mf::kEngineOn),
                  mo_mf::kMoving | mo_mf::kSteering | mo_mf::kEngineOn);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Running);
        // Takes the place of the moving state machine, which would report the end of the turn
        // through this same call.
        truck->OnCallback(callback_kinds::kTurning, result, 0);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Done);
    }
    MoTruckPtr stiff = Truck();
    // The ability is checked when the order starts, so a unit without it fails in the first tick
    // and never begins a turn.
    stiff->AbilityFlags &= ~ability_flags::kCanRotate;
    const GameObjectCommandPtr refused = new RotateCommand(-1, {face}, 1);
    refused->Add(*stiff, AddMode::Replace);
    Tick(*stiff);
    EXPECT_EQ(refused->GetState(), State::Failed);
}

TEST_F(MoveOrders, FollowKeepsToItsTargetUntilInterrupted) {
    MoTruckPtr truck = Truck();
    MoTruckPtr leader = Truck({3.0f, 0.0f, 0.0f});
    const GameObjectCommandPtr order = new FollowCommand(41, {leader, 0.0f}, 1);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_EQ(truck->GetFollowUnitRef(), leader);
    // Both bounding radii and 2.
    EXPECT_FLOAT_EQ(truck->FollowDistance, 4.0f);

    // A leg that reaches the leader ends; the order stays.
    truck->StartMoving(leader->GetPosition(), 0.0f, false);
    // The leader stands 3 m away, inside the follow distance of 4, so the tick stops the leg.
    // Following has no arrival that would end the order itself.
    Tick(*truck);
    EXPECT_FALSE(truck->MovingFlags & mo_mf::kMoving);
    EXPECT_EQ(order->GetState(), State::Running);

    // Origin 1 is enough here because the follow order came from the same origin; the player's
    // move in the test above needed a player's order to interrupt it.
    const GameObjectCommandPtr next = new CancelCommand(7, {}, 1);
    next->Add(*truck, AddMode::Replace);
    Tick(*truck);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_FALSE(truck->GetFollowUnitRef());

    // Only units are followed.
    const GameObjectCommandPtr mark =
        new FollowCommand(41, {object_testing::MakeFixtureTrigger(L"Mark", 9, {}), 0.0f}, 1);
    // A trigger is an object but no unit, so the order fails as soon as it is executed.
    mark->Execute(*truck);
    EXPECT_EQ(mark->GetState(), State::Failed);
}

// --- orders that need the map: zones and places on it ---

// A map of 128 m round the origin in four object leaves a side, with zone 3 made of the leaf
// around (40, 40).
map::MapInfoData MoMapParameters() {
    // 128 by 32 gives four leaves a side, each 32 m wide and reaching 16 m from its centre. The
    // leaf holding (40, 40) spans 32 to 64 on both axes.
    map::MapInfoData data;
    data.MapSize = 128.0f;
    data.PatchSize = 32.0f;
    return data;
}

// Adds a map with one zone to the move fixture. At the end the destructor body clears the map
// first, then parameters_ goes, and only then does the base deactivate the units.
class OrdersOnAMap : public MoveOrders {
protected:
    OrdersOnAMap() {
        // The base fixture sets no unload delay, and the unloading tests below count ticks by it.
        UnitWorld::TruckDesc().UnloadDelay = 2;
        map::GameMap& gameMap = map::GameMap::Instance();
        // The trees have to be built before a leaf can be looked up. The map parameters are in
        // place by then because parameters_ is a member and is constructed before this body runs.
        gameMap.BuildTrees();
        const map::ObjectLeaf* leaf = gameMap.GetObjectTree().FindLeaf(40.0f, 40.0f);
        zoneLeaf_ = gameMap.GetObjectTree().GetLeafIndex(*leaf);
        map::Zone zone(3);
        zone.Name = L"Camp";
        zone.Leaves = {zoneLeaf_};
        gameMap.GetZones().Insert(zone, map::GameMap::GetObjectLeafCount());
    }
    ~OrdersOnAMap() override { map::GameMap::Instance().Clear(); }

    math::vec3 ZoneCentre() const {
        return map::GameMap::Instance().GetObjectLeaf(zoneLeaf_).Box.Origin;
    }

    map_test::ScopedMapParameters parameters_{MoMapParameters()};
    std::int32_t zoneLeaf_ = -1;
};

TEST_F(OrdersOnAMap, MoveToZoneDrivesToAPointOfTheZone) {
    // In the opposite corner of the map, well outside the zone, so the order really has to drive.
    MoTruckPtr truck = Truck({-40.0f, 0.0f, -40.0f});
    const GameObjectCommandPtr order = new MoveToZoneCommand(42, {3, 0.0f}, 1);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_EQ(truck->MicroAIState, objects::Unit::MAS_MoveByOrder);
    EXPECT_TRUE(truck->MovingFlags & mo_mf::kMoving);
    // The point within the zone is drawn at random, so it is read back and checked against the
    // leaf's half width of 16 m instead of a fixed value.
    const math::vec3 goal = truck->NextUnitState().RouteDestination;
    EXPECT_LE(std::fabs(goal.x - ZoneCentre().x), 16.0f);
    EXPECT_LE(std::fabs(goal.z - ZoneCentre().z), 16.0f);
    // The zone's own point, not the order, is where the unit holds afterwards.
    EXPECT_EQ(truck->Dislocation, truck->GetPosition());
    // ReportEnd cannot be used here, since it puts the unit on the fixed goal; the drawn point
    // takes its place.
    truck->NextUnitStateRef().Transformation.SetPosition(goal);
    truck->StopMovingAndNotify();
    Tick(*truck);
    EXPECT_EQ(order->GetState(), State::Done);
}

TEST_F(OrdersOnAMap, MoveToZoneEndsInsideTheZoneOrFailsWithoutIt) {
    MoTruckPtr inside = Truck({40.0f, 0.0f, 40.0f});
    const GameObjectCommandPtr there = new MoveToZoneCommand(42, {3, 0.0f}, 1);
    there->Add(*inside, AddMode::Replace);
    Tick(*inside);
    // Being anywhere in the zone is enough. The order ends in its first tick without drawing a
    // point or moving.
    EXPECT_EQ(there->GetState(), State::Done);
    EXPECT_FALSE(inside->MovingFlags & mo_mf::kMoving);

    MoTruckPtr lost = Truck({-40.0f, 0.0f, -40.0f});
    // There is no zone 9, and a zone that cannot be found fails the order at once.
    const GameObjectCommandPtr nowhere = new MoveToZoneCommand(42, {9, 0.0f}, 1);
    nowhere->Add(*lost, AddMode::Replace);
    Tick(*lost);
    EXPECT_EQ(nowhere->GetState(), State::Failed);
}

TEST_F(OrdersOnAMap, AZoneWithoutALeafOnTheMapFailsInsteadOfRunningForEver) {
    map::Zone offMap(4);
    // The map has 16 leaves, so neither index names one. The zone exists and its list is not
    // empty, yet it offers no point to drive to.
    offMap.Leaves = {9999, -1};
    map::GameMap::Instance().GetZones().Insert(offMap, map::GameMap::GetObjectLeafCount());
    MoTruckPtr truck = Truck({-40.0f, 0.0f, -40.0f});
    const GameObjectCommandPtr order = new MoveToZoneCommand(42, {4, 0.0f}, 1);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck);
    EXPECT_EQ(order->GetState(), State::Failed) << "when it starts";
    EXPECT_FALSE(truck->MovingFlags & mo_mf::kMoving);

    // A running order whose zone loses its leaves fails too.
    const GameObjectCommandPtr running = new MoveToZoneCommand(42, {3, 0.0f}, 1);
    running->Add(*truck, AddMode::Replace);
    // The queue may need a tick to drop the failed order before the new one starts. The loop waits
    // for the start but gives up after three ticks.
    for (int tick = 0; tick < 3 && running->GetState() == State::New; ++tick)
        Tick(*truck);
    // The rest means something only for a running order, so the test stops here if it did not
    // start.
    ASSERT_EQ(running->GetState(), State::Running);
    map::Zone emptied(3);
    emptied.Leaves = {9999};
    // Replaces zone 3 under the same id while the order runs. The order has to look its zone up
    // again as it goes, or it would not notice.
    map::GameMap::Instance().GetZones().Clear();
    map::GameMap::Instance().GetZones().Insert(emptied, map::GameMap::GetObjectLeafCount());
    Tick(*truck);
    EXPECT_EQ(running->GetState(), State::Failed) << "while it runs";

    // The random point fails its movement without a draw.
    truck->MicroAIFlags = 0;
    // An unchanged state afterwards proves that no number was drawn, so an unusable leaf list does
    // not shift the random sequence for whoever draws next.
    math::GetGameRandom().SetState(7);
    truck->MoveToRandomPoint({9999});
    EXPECT_EQ(math::GetGameRandom().GetState(), 7u);
    EXPECT_TRUE(truck->MicroAIFlags & objects::microai_flags::kMoveFailed);
    EXPECT_FALSE(truck->MovingFlags & mo_mf::kMoving);
}

TEST_F(OrdersOnAMap, MoveToZoneNoticesNowAndThenThatAWaypointLiesInTheZone) {
    MoTruckPtr truck = Truck({-40.0f, 0.0f, -40.0f});
    const GameObjectCommandPtr order = new MoveToZoneCommand(42, {3, 0.0f}, 1);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck);
    // Inside the zone's leaf, which spans 32 to 64 on both axes, but not necessarily the point the
    // order drew as its destination.
    const math::vec3 waypoint{35.0f, 0.0f, 45.0f};
    // Current and next state are both set, so the unit stands at the waypoint whichever of the two
    // the order reads.
    truck->CurrentStateRef().Transformation.SetPosition(waypoint);
    truck->NextUnitStateRef().Transformation.SetPosition(waypoint);
    truck->NextUnitStateRef().MovingState = UMS_ReachedGoal;
    // The order looks at the zone only now and then, by chance. A fixed state makes the number of
    // ticks the same on every run, and the bound of 50 keeps the loop from hanging if the order
    // never notices.
    math::GetGameRandom().SetState(5);
    int ticks = 0;
    while (order->GetState() == State::Running && ticks < 50) {
        Tick(*truck);
        ++ticks;
    }
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_GT(ticks, 0);
    // The unit holds where it noticed the zone instead of driving on to the point first drawn.
    EXPECT_EQ(truck->Dislocation, waypoint);
}

// A land unit never leaves the map: a move toward a point off it that failed would fail again
// for good, so the order fails where the unit stands. On the map, or for a ship, which is not
// held to the map, the movement starts again.
TEST_F(OrdersOnAMap, AMoveThatFailedTowardAPointOffTheMapFailsInsteadOfStartingAgain) {
    const math::vec3 offMap{200.0f, 0.0f, 10.0f};
    // Guards the premise: x is 200 where the map ends at 64. If the map's size were raised past
    // that, the cases below would test nothing.
    ASSERT_FALSE(map::GameMap::Instance().IsInside(offMap));
    const struct {
        const char* name;
        std::function<GameObjectCommandPtr(const math::vec3& point)> make;
    } kinds[] = {
        {"change dislocation",
         [](const math::vec3& p) {
             return new ChangeDislocationCommand(11, {p, 0.0f}, 0);
         }},
        {"group move",
         [](const math::vec3& p) {
             return new GroupMoveCommand(11, {p, 0.0f}, 1);
         }},
        {"assault",
         [](const math::vec3& p) {
             return new AssaultCommand(12, {p, 0.0f}, 1);
         }},
        {"group assault",
         [](const math::vec3& p) {
             return new GroupAssaultCommand(12, {p, 0.0f}, 1);
         }},
    };
    const struct {
        const char* name;
        math::vec3 point;
        // Added to the truck's own flags. The ship case is an ordinary truck with the naval flag,
        // which shows that the flag alone decides.
        std::uint32_t flags;
        State after;
    } cases[] = {
        {"off the map", offMap, 0, State::Failed},
        {"on the map", kMoGoal, 0, State::Running},
        {"a ship off the map", offMap, object_flags::kNaval, State::Running},
    };
    // Not the origin, so that the check of the held place cannot pass on a zero vector.
    const math::vec3 stand{10.0f, 0.0f, 10.0f};
    for (const auto& kind : kinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            MoTruckPtr truck = Truck(stand);
            truck->GameObjectFlags |= c.flags;
            const GameObjectCommandPtr order = kind.make(c.point);
            order->Add(*truck, AddMode::Replace);
            Tick(*truck);
            // Even a point off the map is accepted at first. Only a failed movement toward it
            // makes the order give up, and that is why each case has to start running.
            ASSERT_EQ(order->GetState(), State::Running);
            // The movement ends short of the point: the path finder found no way on.
            truck->StopMovingAndNotify();
            ASSERT_EQ(truck->MicroAIFlags, microai_flags::kMoveFailed);
            // This tick decides. For the two points to retry the movement starts again and the
            // order keeps running; for the land unit bound off the map the order fails.
            Tick(*truck);
            EXPECT_EQ(order->GetState(), c.after);
            EXPECT_EQ((truck->MovingFlags & mo_mf::kMoving) != 0, c.after == State::Running);
            // Failing has to tidy up as well: the unit holds where it stands, the failure flag is
            // consumed and the unit is free for other orders.
            if (c.after == State::Failed) {
                EXPECT_EQ(truck->Dislocation, stand);
                EXPECT_EQ(truck->MicroAIFlags, 0u);
                EXPECT_EQ(truck->MicroAIState, objects::Unit::MAS_Free);
            }
        }
    }
}

TEST_F(OrdersOnAMap, UnloadToDrivesThereAndPutsThePassengersOutOneByOne) {
    // The goal is 2 m away, already within the arrival distance, so passengers can leave although
    // nothing here moves the truck.
    MoTruckPtr truck = Truck({10.0f, 0.0f, 10.0f});
    truck->AddPassenger(UnitWorld::MakeSoldier(), -1);
    truck->AddPassenger(UnitWorld::MakeSoldier(), -1);
    const std::vector<GameObjectPtr> passengers = truck->Passengers.Members;
    const GameObjectCommandPtr order = new UnloadToCommand(37, {{12.0f, 0.0f, 10.0f}}, 1);
    order->Add(*truck, AddMode::Replace);
    // Traced: tick 1 starts the drive, tick 2 finds the truck close enough and starts passenger 1
    // out, tick 3 has him out and passenger 0 starting, and after tick 5 all are out and the order
    // is done.
    Tick(*truck);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_TRUE(truck->MovingFlags & mo_mf::kMoving);
    // Within the arrival distance: the last passenger starts out.
    Tick(*truck);
    EXPECT_EQ(truck->GetTowed(), passengers[1]);
    Tick(*truck);
    EXPECT_EQ(truck->Passengers.GetCount(), 1);
    EXPECT_EQ(truck->GetTowed(), passengers[0]);
    Tick(*truck, 2);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_EQ(truck->Passengers.GetCount(), 0);
    EXPECT_FALSE(truck->IsConnected());
    for (const GameObjectPtr& passenger : passengers) {
        EXPECT_EQ(passenger->GetHolder(), nullptr);
        // These soldiers were made directly through the world and are not in made_, so the test
        // has to deactivate them itself.
        passenger->Deactivate();
    }
}

TEST_F(OrdersOnAMap, UnloadAllScriptRefusesAnAmphibianStandingInWater) {
    // Every cell gets the same water, so it does not matter which cell the truck stands in.
    map_test::BuildGrid(map::GameMap::Instance().GetGridMap(), 16, 8, 0.0f,
                        [](map::Cell& cell, int, int) { cell.WaterDepth = 500; });
    objects::VehicleDesc& desc = UnitWorld::TruckDesc();
    for (const bool amphibian : {true, false}) {
        SCOPED_TRACE(amphibian ? "amphibian" : "not amphibian");
        // Changed in the shared desc before the truck is made. The same place and the same water
        // must give different results from this one setting.
        desc.IsAmphibian = amphibian;
        MoTruckPtr truck = Truck({10.0f, 0.0f, 10.0f});
        const GameObjectPtr passenger = UnitWorld::MakeSoldier();
        made_.push_back(passenger);
        truck->AddPassenger(passenger, -1);
        const GameObjectCommandPtr order = new UnloadAllScriptCommand(25, {}, 1);
        order->Add(*truck, AddMode::Replace);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), amphibian ? State::Failed : State::Running);
        // Aboard in both cases after one tick, so the count alone says little. The towed object
        // tells them apart: nothing for the refused order, the passenger on his way out for the
        // running one.
        EXPECT_EQ(truck->Passengers.GetCount(), 1);
        EXPECT_EQ(truck->GetTowed(), amphibian ? GameObjectPtr() : passenger);
    }
    // The desc is shared and not owned by this test, so the changed setting is put back.
    desc.IsAmphibian = false;
}

} // namespace
