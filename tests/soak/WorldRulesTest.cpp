// The rules and the order watch on breaks planted in a small world: each rule reports a break of
// the line it guards, and lets pass what the game makes so on purpose.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BattleKinds.h"
#include "BattleMap.h"
#include "BattleWorld.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "OrderWatch.h"
#include "WorldRules.h"
#include "WorldView.h"

namespace battle_soak {

namespace {

namespace of = objects::object_flags;
using Objects = std::vector<objects::GameObjectPtr>;

// Land, and sea (ground 3 below the water).
const math::vec3 kLand = MapPoint(20.0f, 40.0f);
const math::vec3 kSea = MapPoint(10.0f, 8.0f);
// Beyond the map's south edge, off the grid: the edge cell's sea bottom 3 below the water, the
// default cell's deep sea 200 below.
const math::vec3 kOffSea = MapPoint(10.0f, -4.0f);
// Cases add this to kOffSea as a height offset. A ferry put 2 further down, less 0.1 per tick,
// stands at -202.1 on tick 1 and -202.4 on tick 4, so it is below the floor on every tick checked.
constexpr float kDeepSeaFloor = -200.0f;
// On the map's east edge line, which no cell covers, over land.
const math::vec3 kEastEdge = {kMapMax, 0.0f, North(40.0f)};

// Every case of a test gets a world of its own: Build loads it, the case plants its state by hand,
// and EndBattle ends it before the next one is built. The tests never tick the world themselves,
// so what a case sets stays as it was set.
class WorldRulesTest : public BattleWorld {
protected:
    void SetUp() override { WriteKinds(); }

    // The objects of the kinds at the points, written into the mission and loaded as a battle
    // is; then the world's objects in that order.
    Objects Build(const std::vector<std::pair<Kind, math::vec3>>& kinds) {
        // Ids carry the objects over the load: what Make returns belongs to the mission being
        // written, and the battle's own objects are looked up afterwards. The callback fills this
        // list while WriteAndLoad runs, so it must not be read before that call returns.
        std::vector<std::int32_t> ids;
        WriteAndLoad(
            [&](const PlayerPtr& side) {
                Objects placed;
                for (const auto& [kind, point] : kinds) {
                    placed.push_back(Make(RowOf(kind).desc, point, side));
                    ids.push_back(placed.back()->Id);
                }
                return placed;
            },
            1u);
        Objects loaded;
        // Walking the ids in the order of kinds gives the caller its indexes: the object of
        // kinds[0] is loaded[0]. The cases rely on it, both for o[0] and o[1] and for taking the
        // front one as the key of the breach.
        for (const std::int32_t id : ids)
            loaded.push_back(objects::AsGameObject(map::GameMap::Instance().GetObject(id)));
        return loaded;
    }
};

// The result refers into the object and is dereferenced unchecked, so the object must be a unit
// and must outlive the use of the reference.
objects::Unit& UnitOf(const objects::GameObjectPtr& object) {
    return *objects::AsUnit(object.get());
}

// Both states get the position because no tick follows to carry one into the other. With only one
// of them written, a scan could still meet the old place, depending on which state it reads.
void PlaceAt(objects::GameObject& object, const math::vec3& point) {
    object.NextStateRef().Transformation.SetPosition(point);
    object.CurrentStateRef().Transformation.SetPosition(point);
}

// Off the map's index as a removal takes it, but not removed: nobody took it out of the game.
void TakeOffTheMap(const objects::GameObjectPtr& object) {
    // The removal is queued, and no tick comes to work the queue off, so it is applied here. The
    // flag is cleared last: the object then ends without the mark, whatever the two calls before
    // left in it.
    map::GameMap::Instance().RemoveObject(object);
    map::GameMap::Instance().ApplyObjectQueues();
    object->GameObjectFlags &= ~of::kRemoved;
}

// Both sides of the link are made, the holder's passenger list first and then the member's own
// place in the container, at seat 0. The member is not taken off the map here; a case that needs
// that calls TakeOffTheMap afterwards.
void Board(objects::Unit& holder, const objects::GameObjectPtr& member) {
    holder.AddPassenger(member, 0);
    member->EnterContainer(holder.GetPassengerSeatTransform(0), &holder);
}

// One row of the table: a small world, what is done to it, and whether the named rule must report
// it. Rows that expect no report matter as much as the others, since they hold down the exceptions
// a rule makes.
struct PlantedBreak {
    const char* what;
    // Compared with the rule name in each breach, so a breach of some other rule in the same world
    // neither passes nor fails the case.
    const char* rule;
    // Built in this order, so plant finds the object of the n-th entry at objects[n]. The object
    // the rule blames has to come first, even where it is the passenger and not the holder.
    std::vector<std::pair<Kind, math::vec3>> kinds;
    // The break, made on the objects before the check of each tick (from 1); the object the
    // rule keeps it under is the first one.
    std::function<void(const Objects& objects, std::int32_t tick)> plant;
    // False: what the game makes so on purpose, which the rule lets pass.
    bool reported;
};

// The rows capture nothing and get their objects passed in, so one static table serves although
// each case builds a new world. Many rows come in pairs that differ in a single fact, with
// opposite results; change one and the other shows what the difference proves.
const std::vector<PlantedBreak>& PlantedBreaks() {
    static const std::vector<PlantedBreak> breaks = {
        {"a tractor left in its manoeuvre after its hitch, towing its gun",
         "manoeuvre-partner",
         {{Kind::Tractor, kLand}, {Kind::HitchGun, kLand + math::vec3(6, 0, 0)}},
         [](const Objects& o, std::int32_t tick) {
             // Links, flags and orders stay once set, so planting on the first tick is enough.
             // Repeating it in the rows that give orders would put further orders on the unit.
             if (tick > 1) return;
             UnitOf(o[0]).SetChild(objects::AsUnitPtr(o[1]));
             UnitOf(o[1]).SetParent(objects::AsUnitPtr(o[0]));
             // The gun is already linked both ways and the tractor has no connect order given to
             // it, so nothing is left that would account for the switching flag.
             UnitOf(o[0]).MovingFlags |= objects::moving_flags::kSwitching;
         },
         true},
        {"a tractor turning for the gun its connect order goes for",
         "manoeuvre-partner",
         {{Kind::Tractor, kLand}, {Kind::HitchGun, kLand + math::vec3(6, 0, 0)}},
         [](const Objects& o, std::int32_t tick) {
             if (tick > 1) return;
             // Replace makes this the unit's order in place of what it had. The flag set below
             // then has an order that names the gun as its partner, which is what separates this
             // row from the one before.
             objects::GameObjectCommandPtr(
                 new objects::ConnectCommand(18, objects::ObjectPayload{o[1]},
                                             objects::order_types::kScript))
                 ->Add(*o[0], objects::AddMode::Replace);
             UnitOf(o[0]).MovingFlags |= objects::moving_flags::kSwitching;
         },
         false},
        {"a tractor whose running connect order waits behind a load pushed in front of it",
         "manoeuvre-partner",
         {{Kind::Tractor, kLand},
          {Kind::HitchGun, kLand + math::vec3(6, 0, 0)},
          {Kind::Medic, kLand + math::vec3(0, 0, 6)}},
         [](const Objects& o, std::int32_t tick) {
             if (tick > 1) return;
             // Kept in a variable because its state is set after it has been added.
             const objects::GameObjectCommandPtr connect(new objects::ConnectCommand(
                 18, objects::ObjectPayload{o[1]}, objects::order_types::kScript));
             connect->Add(*o[0], objects::AddMode::Replace);
             // The connect order is marked as begun before the load is pushed in front. The
             // manoeuvre still belongs to it though it no longer stands first, so a rule that
             // looked at the front order alone would report this wrongly.
             connect->SetState(objects::GameObjectCommand::State::Running);
             objects::GameObjectCommandPtr(new objects::LoadCommand(20,
                                                                    objects::ObjectPayload{o[2]},
                                                                    objects::order_types::kScript))
                 ->Add(*o[0], objects::AddMode::PushFront);
             UnitOf(o[0]).MovingFlags |= objects::moving_flags::kSwitching;
         },
         false},
        {"a tractor whose connect order, interrupted behind a finished cancel, waits its turn",
         "manoeuvre-partner",
         {{Kind::Tractor, kLand}, {Kind::HitchGun, kLand + math::vec3(6, 0, 0)}},
         [](const Objects& o, std::int32_t tick) {
             if (tick > 1) return;
             const objects::GameObjectCommandPtr connect(new objects::ConnectCommand(
                 18, objects::ObjectPayload{o[1]}, objects::order_types::kScript));
             connect->Add(*o[0], objects::AddMode::Replace);
             // Interrupted also means that the order had begun. With the cancel in front already
             // done, the connect order is merely waiting to be taken up again, and the manoeuvre
             // it started may stand.
             connect->SetState(objects::GameObjectCommand::State::Interrupted);
             const objects::GameObjectCommandPtr cancel(
                 new objects::CancelCommand(7, {}, objects::order_types::kScript));
             cancel->Add(*o[0], objects::AddMode::PushFront);
             cancel->SetState(objects::GameObjectCommand::State::Done);
             UnitOf(o[0]).MovingFlags |= objects::moving_flags::kSwitching;
         },
         false},
        {"a tractor in a manoeuvre that a connect order queued behind another has not begun",
         "manoeuvre-partner",
         {{Kind::Tractor, kLand},
          {Kind::HitchGun, kLand + math::vec3(6, 0, 0)},
          {Kind::Medic, kLand + math::vec3(0, 0, 6)}},
         [](const Objects& o, std::int32_t tick) {
             if (tick > 1) return;
             objects::GameObjectCommandPtr(new objects::LoadCommand(20,
                                                                    objects::ObjectPayload{o[2]},
                                                                    objects::order_types::kScript))
                 ->Add(*o[0], objects::AddMode::Replace);
             // Appended behind the load and left in the state it was made in. Unlike the two rows
             // before, this order never started, so it cannot be the reason for the manoeuvre and
             // the breach must be reported.
             objects::GameObjectCommandPtr(
                 new objects::ConnectCommand(18, objects::ObjectPayload{o[1]},
                                             objects::order_types::kScript))
                 ->Add(*o[0], objects::AddMode::Append);
             UnitOf(o[0]).MovingFlags |= objects::moving_flags::kSwitching;
         },
         true},
        {"a sinking ferry gone through the sea bottom",
         "on-the-ground",
         {{Kind::Ferry, kSea}},
         [](const Objects& o, std::int32_t tick) {
             o[0]->GameObjectFlags |= of::kDead;
             UnitOf(o[0]).RuntimeFlags |= objects::runtime_flags::kSinking;
             // With the bottom 3 below the surface, the ferry stands 5.1 below it on tick 1 and
             // 5.4 on tick 4. It goes on sinking through the check and is more than 2 under the
             // bottom each time.
             PlaceAt(*o[0], kSea + math::vec3(0, -kSeaDepth - 2.0f - 0.1f * float(tick), 0));
         },
         true},
        {"a sinking ferry above the sea bottom",
         "on-the-ground",
         {{Kind::Ferry, kSea}},
         [](const Objects& o, std::int32_t tick) {
             o[0]->GameObjectFlags |= of::kDead;
             UnitOf(o[0]).RuntimeFlags |= objects::runtime_flags::kSinking;
             // From 0.1 to 0.4 below the surface in four ticks, well clear of the bottom at 3: a
             // wreck on its way down may be between surface and ground.
             PlaceAt(*o[0], kSea + math::vec3(0, -0.1f * float(tick), 0));
         },
         false},
        {"a sinking ferry beyond the map's edge, below the edge cell's sea bottom",
         "on-the-ground",
         {{Kind::Ferry, kOffSea}},
         [](const Objects& o, std::int32_t tick) {
             o[0]->GameObjectFlags |= of::kDead;
             UnitOf(o[0]).RuntimeFlags |= objects::runtime_flags::kSinking;
             // The same depths as the ferry that is reported on the grid, 5.1 to 5.4. Out here a
             // sinking ship is measured against the deep sea's floor, so it still has a long way
             // to go and passes.
             PlaceAt(*o[0], kOffSea + math::vec3(0, -kSeaDepth - 2.0f - 0.1f * float(tick), 0));
         },
         false},
        {"a sinking ferry beyond the map's edge gone through the deep sea's floor",
         "on-the-ground",
         {{Kind::Ferry, kOffSea}},
         [](const Objects& o, std::int32_t tick) {
             o[0]->GameObjectFlags |= of::kDead;
             UnitOf(o[0]).RuntimeFlags |= objects::runtime_flags::kSinking;
             PlaceAt(*o[0], kOffSea + math::vec3(0, kDeepSeaFloor - 2.0f - 0.1f * float(tick), 0));
         },
         true},
        {"a body on the edge cell's sea bottom beyond the map's edge",
         "on-the-ground",
         {{Kind::Rifleman, kOffSea}},
         [](const Objects& o, std::int32_t) {
             o[0]->GameObjectFlags |= of::kDead;
             // Dead but not sinking, so the edge cell's bottom is the ground that counts here and
             // not the deep sea's floor. The body lies exactly on it.
             PlaceAt(*o[0], kOffSea + math::vec3(0, -kSeaDepth, 0));
         },
         false},
        {"a body beyond the map's edge below the edge cell's sea bottom",
         "on-the-ground",
         {{Kind::Rifleman, kOffSea}},
         [](const Objects& o, std::int32_t) {
             o[0]->GameObjectFlags |= of::kDead;
             // At 5 below the surface this body is reported, while the sinking ferry passes at 5.1
             // in the same place. The sinking flag decides which of the two floors applies.
             PlaceAt(*o[0], kOffSea + math::vec3(0, -kSeaDepth - 2.0f, 0));
         },
         true},
        {"a tractor on the map's east edge line, on the edge cell's land",
         "on-the-ground",
         {{Kind::Tractor, kEastEdge}},
         [](const Objects& o, std::int32_t) { PlaceAt(*o[0], kEastEdge); },
         false},
        {"a rifleman drowned at the water surface",
         "on-the-ground",
         {{Kind::Rifleman, kSea}},
         [](const Objects& o, std::int32_t) {
             o[0]->GameObjectFlags |= of::kDead;
             // A drowned man may float at the surface. The dead tractor in the next row stands at
             // the same point and is reported, so the exception goes by the kind of object and not
             // by being dead.
             PlaceAt(*o[0], kSea);
         },
         false},
        {"a dead tractor afloat",
         "on-the-ground",
         {{Kind::Tractor, kSea}},
         [](const Objects& o, std::int32_t) {
             o[0]->GameObjectFlags |= of::kDead;
             PlaceAt(*o[0], kSea);
         },
         true},
        {"a flying airplane below the ground",
         "on-the-ground",
         {{Kind::Airplane, kLand}},
         [](const Objects& o, std::int32_t) {
             // Makes sure the row tests a plane in flight and not one standing on the ground. A
             // failed assertion leaves this function only: the test is marked as failed, but its
             // loop runs on.
             ASSERT_TRUE(dynamic_cast<objects::Airplane&>(*o[0]).IsFlying());
             PlaceAt(*o[0], kLand + math::vec3(0, -3.0f, 0));
         },
         true},
        {"a rifleman standing on the water",
         "on-the-ground",
         {{Kind::Rifleman, kSea}},
         [](const Objects& o, std::int32_t) { PlaceAt(*o[0], kSea); },
         true},
        {"a ferry afloat",
         "on-the-ground",
         {{Kind::Ferry, kSea}},
         [](const Objects& o, std::int32_t) { PlaceAt(*o[0], kSea); },
         false},
        {"a rifleman alive aboard a dead ferry",
         "dead-holder-empties",
         {{Kind::Rifleman, kSea}, {Kind::Ferry, kSea}},
         [](const Objects& o, std::int32_t tick) {
             // Boarding happens once, since a second call would add the same man again. Setting
             // the dead flag on every tick changes nothing after the first.
             if (tick == 1) Board(UnitOf(o[1]), o[0]);
             o[1]->GameObjectFlags |= of::kDead;
         },
         true},
        {"a rifleman alive aboard a sinking ferry",
         "dead-holder-empties",
         {{Kind::Rifleman, kSea}, {Kind::Ferry, kSea}},
         [](const Objects& o, std::int32_t tick) {
             if (tick == 1) Board(UnitOf(o[1]), o[0]);
             o[1]->GameObjectFlags |= of::kDead;
             // The single difference from the row before: while the holder sinks, men alive aboard
             // it are let pass.
             UnitOf(o[1]).RuntimeFlags |= objects::runtime_flags::kSinking;
         },
         false},
        {"a rifleman taken off the map without dying",
         "owned-in-game",
         {{Kind::Rifleman, kLand}},
         [](const Objects& o, std::int32_t tick) {
             if (tick == 1) TakeOffTheMap(o[0]);
         },
         true},
        {"a rifleman aboard a truck",
         "owned-in-game",
         {{Kind::Rifleman, kLand}, {Kind::FuelTruck, kLand + math::vec3(4, 0, 0)}},
         [](const Objects& o, std::int32_t tick) {
             if (tick > 1) return;
             // Boarded first and then taken off the map, so he is off the index but inside a
             // holder. That is the difference from the row before, where nothing holds the man.
             Board(UnitOf(o[1]), o[0]);
             TakeOffTheMap(o[0]);
         },
         false},
    };
    return breaks;
}

TEST_F(WorldRulesTest, EachRuleReportsABreakOfItsLine) {
    for (const PlantedBreak& planted : PlantedBreaks()) {
        SCOPED_TRACE(planted.what);
        bool reported = false;
        {
            const Objects objects = Build(planted.kinds);
            // New for each case, because the checker keeps open breaches and heights by object id
            // from one tick to the next, and those of an earlier world must not reach into this
            // one.
            RuleChecker rules;
            // Past every rule's grace, and the tick an object first comes into view.
            for (std::int32_t tick = 1; tick <= 4; ++tick) {
                // Planted before the scan, so the view of this tick already shows the break. The
                // scan is repeated each tick because some rows move their object every time.
                planted.plant(objects, tick);
                // A breach is reported once, on the tick it outlasts its grace, so the result is
                // gathered over all ticks; looking at the last tick alone would miss it. Rule and
                // key must both match.
                for (const Breach& breach :
                     rules.Check(WorldView::Scan(), tick,
                                 [](const std::string&, std::int32_t, std::int32_t) {}))
                    reported |= breach.rule == planted.rule && breach.key == objects.front()->Id;
            }
        }
        // An expectation and not an assertion, so that a failing row still reaches EndBattle and
        // the rows after it are run.
        EXPECT_EQ(reported, planted.reported);
        // What the test held is let go first, as the soak lets go of it before a load.
        EndBattle();
    }
}

// A service order of a vehicle nobody mans waits for a crew on its approach, running: its bound
// counts while the vehicle is manned, and once the exchange has begun.
TEST_F(WorldRulesTest, TheApproachOfAServiceOfAVehicleNobodyMansWaitsForACrew) {
    const struct {
        const char* what;
        // The two facts are varied apart: manned or begun is each enough for the bound to count,
        // and only with neither may the order wait.
        bool manned;
        bool begun;
        bool watched;
    } cases[] = {
        {"nobody mans it on its way", false, false, false},
        {"its crew man aboard on its way", true, false, true},
        {"nobody mans it at its customer", false, true, true},
    };
    const auto& bounds = OrderBounds();
    const auto refuel = std::find_if(bounds.begin(), bounds.end(), [](const OrderBound& bound) {
        return std::string(bound.order) == "RefuelCommand";
    });
    // The bound is read from the watch's own table, so the test follows when the number of ticks
    // there is changed. Without an entry the iterator must not be dereferenced further down.
    ASSERT_NE(refuel, bounds.end());
    for (const auto& vehicle : cases) {
        SCOPED_TRACE(vehicle.what);
        bool reported = false;
        {
            const auto placed =
                Build({{Kind::FuelTruck, kLand}, {Kind::Tank, kLand + math::vec3(0, 0, 20)}});
            objects::Unit& unit = UnitOf(placed.front());
            // The truck has to come with a crew, or the manned case would be the same as the
            // unmanned one and ClearCrew would make no difference.
            ASSERT_FALSE(unit.IsCrewEmpty());
            if (!vehicle.manned) unit.ClearCrew();
            if (vehicle.begun) unit.RuntimeFlags |= objects::runtime_flags::kSupplyBegun;
            const objects::GameObjectCommandPtr order(new objects::RefuelCommand(
                30, objects::ObjectPayload{placed.back()}, objects::order_types::kScript));
            order->Add(unit, objects::AddMode::Replace);
            // Started and left waiting: the world is not ticked.
            order->SetState(objects::GameObjectCommand::State::Running);
            // One scan serves for all ticks, since nothing in the world changes between them. Time
            // passes for the watch through the tick number alone.
            const WorldView view = WorldView::Scan();
            OrderWatch orders;
            // Runs two ticks past the bound: with a bound of 100 the ticks go from 1 to 102. A
            // shorter loop would let the cases that expect no report pass without proving
            // anything.
            for (std::int32_t tick = 1; tick <= refuel->ticks + 2; ++tick) {
                for (const Breach& breach : orders.Watch(view, tick))
                    reported |= breach.rule == "order-ends" && breach.key == unit.Id;
            }
        }
        EXPECT_EQ(reported, vehicle.watched);
        EndBattle();
    }
}

// A unit inside lives when its holder makes it live: a house's garrison does, a truck's seats
// without a locator do not. The orders of one that lives must end within their bound.
TEST_F(WorldRulesTest, OrdersOfMembersThatLiveAreWatched) {
    const struct {
        const char* what;
        std::vector<std::pair<Kind, math::vec3>> kinds;
        // The member put inside, from the objects built.
        objects::GameObjectPtr (*putInside)(const Objects& objects);
        bool watched;
    } cases[] = {
        {"a rifleman of a house's garrison",
         {{Kind::Barn, kLand}},
         [](const Objects& o) {
             // The garrison is made by the house itself, for the house's own player. One
             // description goes in, so the first member is the man the case is about.
             o[0]->AssignCrew({RowOf(Kind::Rifleman).desc}, o[0]->GetPlayer());
             return dynamic_cast<objects::House&>(*o[0]).Garrison.Members.front();
         },
         true},
        {"a rifleman on a truck's seat without a locator",
         {{Kind::Rifleman, kLand}, {Kind::FuelTruck, kLand + math::vec3(4, 0, 0)}},
         [](const Objects& o) {
             // Boarded and off the map, as in the truck row of the planted breaks. What differs
             // from the garrison is the holder, not the order given below.
             Board(UnitOf(o[1]), o[0]);
             TakeOffTheMap(o[0]);
             return o[0];
         },
         false},
    };
    const auto& bounds = OrderBounds();
    const auto move = std::find_if(bounds.begin(), bounds.end(), [](const OrderBound& bound) {
        return std::string(bound.order) == "ChangeDislocationCommand";
    });
    ASSERT_NE(move, bounds.end());
    for (const auto& inside : cases) {
        SCOPED_TRACE(inside.what);
        bool reported = false;
        {
            // The list from Build is gone after this line, and only the member is held. The holder
            // is not needed again by the test.
            const objects::GameObjectPtr member = inside.putInside(Build(inside.kinds));
            // Both cases are about units inside a holder; without this flag the order would be
            // watched or not for another reason.
            ASSERT_TRUE(member->GameObjectFlags & of::kInContainer);
            // A move that never runs: the world is not ticked.
            objects::GameObjectCommandPtr(
                new objects::ChangeDislocationCommand(11, {kLand + math::vec3(0, 0, 10), 0.0f},
                                                      objects::order_types::kScript))
                ->Add(*member, objects::AddMode::Replace);
            // Proves that the order was taken. With an empty list the truck case would pass merely
            // because there was nothing to watch.
            ASSERT_EQ(member->MicroAICommands.size(), 1u);
            const WorldView view = WorldView::Scan();
            OrderWatch orders;
            for (std::int32_t tick = 1; tick <= move->ticks + 2; ++tick) {
                for (const Breach& breach : orders.Watch(view, tick))
                    reported |= breach.rule == "order-ends" && breach.key == member->Id;
            }
        }
        EXPECT_EQ(reported, inside.watched);
        EndBattle();
    }
}

// A move order of a vehicle nobody mans waits for a crew to get aboard, running: its bound
// counts only while the vehicle is manned. So does an unload at a point, whose carrier stays
// where it is until it can move.
TEST_F(WorldRulesTest, MoveOrdersOfAVehicleNobodyMansWaitForACrew) {
    const struct {
        const char* what;
        bool manned;
        bool watched;
    } cases[] = {
        {"a fuel truck nobody mans", false, false},
        {"a fuel truck with its crew man aboard", true, true},
    };
    const math::vec3 point = kLand + math::vec3(0, 0, 10);
    const struct {
        const char* order;
        // Makes a new order on each call, since every order is run through both vehicles and each
        // of those has its own world and its own unit.
        objects::GameObjectCommandPtr (*make)(const math::vec3& point);
    } orders[] = {
        {"AssaultCommand",
         [](const math::vec3& at) {
             return objects::GameObjectCommandPtr(
                 new objects::AssaultCommand(12, {at, 0.0f}, objects::order_types::kScript));
         }},
        {"UnloadToCommand",
         [](const math::vec3& at) {
             return objects::GameObjectCommandPtr(
                 new objects::UnloadToCommand(37, {at}, objects::order_types::kScript));
         }},
    };
    const auto& bounds = OrderBounds();
    for (const auto& kind : orders) {
        SCOPED_TRACE(kind.order);
        const auto bound = std::find_if(bounds.begin(), bounds.end(), [&](const OrderBound& b) {
            return std::string(b.order) == kind.order;
        });
        ASSERT_NE(bound, bounds.end());
        // Two orders by two vehicles make four worlds. The nested traces name both the order and
        // the vehicle when one fails.
        for (const auto& vehicle : cases) {
            SCOPED_TRACE(vehicle.what);
            bool reported = false;
            {
                const objects::GameObjectPtr truck = Build({{Kind::FuelTruck, kLand}}).front();
                objects::Unit& unit = UnitOf(truck);
                ASSERT_FALSE(unit.IsCrewEmpty());
                if (!vehicle.manned) unit.ClearCrew();
                const objects::GameObjectCommandPtr order = kind.make(point);
                order->Add(*truck, objects::AddMode::Replace);
                // Started and left waiting: the world is not ticked.
                order->SetState(objects::GameObjectCommand::State::Running);
                const WorldView view = WorldView::Scan();
                OrderWatch watch;
                // The bound is that of the order under test, so the two orders may run for
                // different numbers of ticks, each to two past its own limit.
                for (std::int32_t tick = 1; tick <= bound->ticks + 2; ++tick) {
                    for (const Breach& breach : watch.Watch(view, tick))
                        reported |= breach.rule == "order-ends" && breach.key == truck->Id;
                }
            }
            EXPECT_EQ(reported, vehicle.watched);
            EndBattle();
        }
    }
}

// A man ordered aboard such a ship can do nothing until it docks, so his order may outlast its
// bound while the ship is out. Once it is docked he has no reason to wait, and the bound counts.
// The breach is kept under the man who has the order, not under the ship.
TEST_F(WorldRulesTest, ABoardOfAShipThatTakesPassengersInDocksOnlyWaitsForItToDock) {
    const struct {
        const char* what;
        bool docked;
        bool watched;
    } cases[] = {
        {"the ferry out of its dock", false, false},
        {"the ferry docked", true, true},
    };
    const auto& bounds = OrderBounds();
    const auto board = std::find_if(bounds.begin(), bounds.end(), [](const OrderBound& bound) {
        return std::string(bound.order) == "BoardCommand";
    });
    ASSERT_NE(board, bounds.end());
    for (const auto& ferry : cases) {
        SCOPED_TRACE(ferry.what);
        bool reported = false;
        {
            const Objects built = Build({{Kind::Rifleman, kLand}, {Kind::Ferry, kSea}});
            auto& ship = dynamic_cast<objects::Ship&>(*built[1]);
            // The exception hangs on this property of the ferry. If its kind lost it, the undocked
            // case would no longer be about waiting for a dock, so the test stops here.
            ASSERT_TRUE(ship.UnloadsInDockOnly());
            // The harbour state is set directly, and with no ticks it stays so for the whole
            // watch. It must be set before the scan below.
            ship.SetHarborState(ferry.docked ? objects::SHS_Docked : objects::SHS_Free);
            const objects::GameObjectCommandPtr order(
                new objects::BoardCommand(21, {built[1]}, objects::order_types::kScript));
            order->Add(*built[0], objects::AddMode::Replace);
            // Started and left waiting: the world is not ticked.
            order->SetState(objects::GameObjectCommand::State::Running);
            const WorldView view = WorldView::Scan();
            OrderWatch orders;
            for (std::int32_t tick = 1; tick <= board->ticks + 2; ++tick) {
                for (const Breach& breach : orders.Watch(view, tick))
                    reported |= breach.rule == "order-ends" && breach.key == built[0]->Id;
            }
        }
        EXPECT_EQ(reported, ferry.watched);
        EndBattle();
    }
}

} // namespace

} // namespace battle_soak
