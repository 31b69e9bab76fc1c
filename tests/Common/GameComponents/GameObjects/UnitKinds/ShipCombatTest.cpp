/*
 * Plays out ship fights on a small map and checks orders, losses and wrecks. ShipCombat gives each
 * test two players and helpers that hand an order to an object and look into a turret's queue;
 * ShipSunkWithAnOrder adds a harbor world and helpers that search the ship's queues and the map.
 * Some tests call an order's Process or a ship's methods directly, so one step can be seen alone,
 * while others run a tick driver until the ship has stopped sinking. Changes to a desc or its
 * model are made before the ships that depend on them are placed.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/GameObjectState.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/ObjectSet.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "SeaAirWorld.h"
#include "ShipHarborWorld.h"
#include "ShipWaterWorld.h"

#include <gtest/gtest.h>

// A ship fights through its turrets: attack orders are handed on to them and last while they
// hold them, a station keeper joins its side's battle-cruiser bombardment, a killed ship sinks
// without its cargo blowing up and lets go of its orders on the bottom, and a rammed ship goes
// down at once.
namespace {

using objects::AddMode;
using objects::AttackPlaceCommand;
using objects::GameObject;
using objects::GameObjectCommand;
using objects::GameObjectCommandPtr;
using objects::Ship;
using sea_air_testing::SeaAirWorld;
using State = objects::GameObjectCommand::State;

// The path of a smaller ship's desc, which is written by the docking test that uses it.
constexpr const wchar_t* kCombatBoat = L"Units/launch.dsc";

class ShipCombat : public ship_testing::ShipWaterWorld {
protected:
    ShipCombat() {
        ours_ = object_testing::ObjectWorld::AddPlayer(1, 1);
        theirs_ = object_testing::ObjectWorld::AddPlayer(2, 2);
    }

    // The seat must hold a unit, as the cast is unchecked. An index past the last member throws
    // from at.
    static const objects::Unit& Turret(const Ship& ship, std::size_t i) {
        return static_cast<const objects::Unit&>(*ship.Turrets.Members.at(i));
    }
    static objects::Unit& Turret(Ship& ship, std::size_t i) {
        return static_cast<objects::Unit&>(*ship.Turrets.Members.at(i));
    }
    // The turret's first order as an attack on a place, or null.
    static const AttackPlaceCommand* PlaceOrderOf(const objects::Unit& turret) {
        // Looks at the front order alone. Null therefore means either an empty queue or an order
        // of another kind in front.
        if (turret.MicroAICommands.empty()) return nullptr;
        return dynamic_cast<const AttackPlaceCommand*>(turret.MicroAICommands.front().get());
    }
    static GameObjectCommandPtr GiveOrder(GameObject& object, GameObjectCommandPtr order) {
        // Adds the order in place of earlier ones and processes it once on the spot, with no tick
        // run. The same pointer is returned so that the test can follow the order's state
        // afterwards.
        order->Add(object, AddMode::Replace);
        order->Process(object);
        return order;
    }

    boost::intrusive_ptr<objects::Player> ours_;
    boost::intrusive_ptr<objects::Player> theirs_;
};

TEST_F(ShipCombat, AnAttackOnAPlaceGoesToEveryTurretAndLastsWhileOneHoldsIt) {
    const auto ship = PlaceShip(2, 2);
    const math::vec3 point = CellPoint(4, 4);
    const GameObjectCommandPtr order =
        GiveOrder(*ship, new AttackPlaceCommand(16, {point}, objects::order_types::kScript));
    EXPECT_EQ(order->GetState(), State::Running);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Each turret must hold an order object of its own with the same place, type and id. A
        // shared one would tie the turrets and the ship to a single state.
        const AttackPlaceCommand* copy = PlaceOrderOf(Turret(*ship, i));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, order.get()) << "a clone of its own";
        EXPECT_EQ(copy->Position, point);
        EXPECT_EQ(copy->GetOrderType(), objects::order_types::kScript);
        EXPECT_EQ(copy->GetCmdId(), 16);
    }

    // Emptying a queue stands for a turret that is through with its order. The ship's order
    // notices this only when it is processed again, and it ends after the second turret is
    // emptied, not the first.
    Turret(*ship, 0).MicroAICommands.clear();
    order->Process(*ship);
    EXPECT_EQ(order->GetState(), State::Running) << "the second turret still fires";
    Turret(*ship, 1).MicroAICommands.clear();
    order->Process(*ship);
    EXPECT_EQ(order->GetState(), State::Done);

    const GameObjectCommandPtr stopped =
        GiveOrder(*ship, new AttackPlaceCommand(16, {point}, objects::order_types::kScript));
    // The test does not empty the turrets' queues this time, so the end comes from the
    // interruption and not from turrets that have finished.
    stopped->MarkInterrupted();
    stopped->Process(*ship);
    EXPECT_EQ(stopped->GetState(), State::Done) << "interrupted: over at once";
}

TEST_F(ShipCombat, AnAttackOnAnAircraftGoesToTheZenithTurretsAndOnAnyOtherToAllAtItsPlace) {
    const auto ship = PlaceShip(2, 2);
    ship->SetPlayer(ours_);
    // Just the second turret is marked, so the test can tell which of the two was picked for the
    // air target.
    Turret(*ship, 1).AbilityFlags |= objects::ability_flags::kZenithFireGun;
    const auto target = unit_testing::UnitWorld::MakeTruck(CellPoint(4, 2));
    target->SetPlayer(theirs_);
    // An offset from the target, different on each axis, so a mixed-up or dropped component would
    // show in the place computed later.
    const math::vec3 onTarget{1.0f, 2.0f, 0.5f};

    target->GameObjectFlags |= objects::object_flags::kAir;
    GiveOrder(*ship, new objects::AttackObjectCommand(15, {target, onTarget},
                                                      objects::order_types::kInterface));
    EXPECT_TRUE(Turret(*ship, 0).MicroAICommands.empty()) << "no zenith gun";
    ASSERT_EQ(Turret(*ship, 1).MicroAICommands.size(), 1u);
    EXPECT_TRUE(dynamic_cast<const objects::AttackObjectCommand*>(
        Turret(*ship, 1).MicroAICommands.front().get()));

    target->GameObjectFlags &= ~objects::object_flags::kAir;
    // Only the second queue needs clearing, as the first was just found empty. Otherwise the order
    // left from the air attack could be mistaken for a new one.
    Turret(*ship, 1).MicroAICommands.clear();
    const GameObjectCommandPtr order =
        GiveOrder(*ship, new objects::AttackObjectCommand(15, {target, onTarget},
                                                          objects::order_types::kInterface));
    EXPECT_EQ(order->GetState(), State::Running);
    // The place expected is the target's position plus the offset, so the turrets aim at the
    // chosen point of the target and not at its origin.
    const math::vec3 world = CellPoint(4, 2) + onTarget;
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const AttackPlaceCommand* place = PlaceOrderOf(Turret(*ship, i));
        ASSERT_NE(place, nullptr);
        EXPECT_NEAR(place->Position.x, world.x, 1e-4f);
        EXPECT_NEAR(place->Position.y, world.y, 1e-4f);
        EXPECT_NEAR(place->Position.z, world.z, 1e-4f);
        EXPECT_EQ(place->GetOrderType(), objects::order_types::kInterface);
        // The order was given with id 15 and reaches the turrets as a place attack with id 16, the
        // id used for place attacks elsewhere in these tests.
        EXPECT_EQ(place->GetCmdId(), 16);
    }
    // The truck was not made by PlaceShip, so the test takes it out of action itself.
    target->Deactivate();
}

TEST_F(ShipCombat, AStationKeeperWithLongGunsJoinsItsSidesBombardment) {
    struct Case {
        const char* what;
        bool keeper;
        bool ballistic;
        std::int32_t bombardment;
        std::int32_t microAITimeout;
        bool joins;
    };
    // The first row meets all the conditions. Each of the others changes a single column from it,
    // so a failing row names the condition that is not honoured.
    const Case cases[] = {
        {"a keeper with long guns", true, true, 40, 0, true},
        {"a ship that sails", false, true, 40, 0, false},
        {"no long guns", true, false, 40, 0, false},
        {"no bombardment", true, true, 0, 0, false},
        {"the micro-AI waits", true, true, 40, 3, false},
    };
    const math::vec3 target = CellPoint(5, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ship = PlaceShip(2, 2);
        ship->SetPlayer(ours_);
        // Both values belong to the player, who is shared by the rows, so they are set again for
        // each row.
        ours_->BattleCruisersTimeout = c.bombardment;
        ours_->BattleCruisersTarget = target;
        // This flag is what makes the ship a station keeper here; the row without it counts as a
        // ship that sails.
        if (c.keeper) ship->GameObjectFlags |= objects::object_flags::kStrategic;
        // The flag goes on the second turret and not on the ship, as the guns that join are the
        // turret's.
        if (c.ballistic) Turret(*ship, 1).AbilityFlags |= objects::ability_flags::kBallisticFireGun;
        ship->CheckMicroAITimeout = c.microAITimeout;
        // The first turret fires where the player told it; the second has nothing to do.
        const math::vec3 own = CellPoint(0, 5);
        // The order is put into the turret's own queue and not processed, so it is still waiting
        // there when the ship looks for targets.
        objects::GameObjectCommandPtr(
            new AttackPlaceCommand(16, {own}, objects::order_types::kInterface))
            ->Add(Turret(*ship, 0), AddMode::Replace);

        ship->SearchAndAttack();
        ASSERT_NE(PlaceOrderOf(Turret(*ship, 0)), nullptr);
        EXPECT_EQ(PlaceOrderOf(Turret(*ship, 0))->Position, own) << "the player's order stays";
        const AttackPlaceCommand* joined = PlaceOrderOf(Turret(*ship, 1));
        // Compares whether there is an order with what the row expects, and stops on a mismatch,
        // because the pointer is dereferenced below when the row joins.
        ASSERT_EQ(joined != nullptr, c.joins);
        if (c.joins) {
            EXPECT_EQ(joined->Position, target);
            // The type tells this order from one given by the player, which carries kInterface.
            EXPECT_EQ(joined->GetOrderType(), objects::order_types::kUnitLogic);
            EXPECT_EQ(joined->GetCmdId(), 16);
        }
    }
}

TEST_F(ShipCombat, AKilledShipSinksWithoutItsCargoBlowingUp) {
    auto& desc = dynamic_cast<objects::ShipDesc&>(SeaAirWorld::Desc(SeaAirWorld::kShip));
    desc.CargoExplosionDesc = L"Effects/cargo.dsc";
    desc.FloodTurnAngle = 0.3f;
    desc.FloodDepth = 0.05f;
    const auto ship = PlaceShip(2, 2);
    // The ammunition is the witness for the cargo: it must still be 20 when the ship starts to
    // sink and when it lies on the bottom.
    ship->SetAmmo(20);
    const std::size_t objects = map_.GetAllObjects().GetObjectsById().size();

    ship->Die(GameObject::Remains::With);
    EXPECT_TRUE(ship->GameObjectFlags & objects::object_flags::kDead);
    EXPECT_TRUE(ship->RuntimeFlags & objects::runtime_flags::kSinking);
    EXPECT_EQ(ship->Ammo, 20) << "the cargo did not blow up";
    // The angle and the step are checked as ranges: a turn of up to 0.3 to either side, and a step
    // from FloodDepth 0.05 to just under 0.07.
    EXPECT_LE(std::fabs(ship->FloodTurnAngle), 0.3f);
    EXPECT_GE(ship->SinkingStep, 0.05f);
    EXPECT_LT(ship->SinkingStep, 0.07f);
    // The number of objects may fall but must not grow, which an added wreck or explosion would
    // cause.
    EXPECT_LE(map_.GetAllObjects().GetObjectsById().size(), objects) << "no remains, no blast";

    // Kept to show that a second Die changes nothing; starting to sink again could set another
    // step within the range.
    const float step = ship->SinkingStep;
    ship->Die(GameObject::Remains::With);
    EXPECT_EQ(ship->SinkingStep, step) << "a dead ship does not sink twice";

    // Down to the bottom, 5 deep: still nothing blows up.
    int ticks = 0;
    // The limit of 200 keeps a ship that never lands from hanging the test; the check after the
    // loop then fails instead.
    while ((ship->RuntimeFlags & objects::runtime_flags::kSinking) && ticks < 200)
        ship->Live(++ticks);
    EXPECT_FALSE(ship->RuntimeFlags & objects::runtime_flags::kSinking) << "on the bottom";
    // Read from the next state, since this loop calls Live itself and runs no tick driver. The
    // small tolerance allows for rounding at a depth of 5.
    EXPECT_LE(ship->NextState().Transformation.GetPosition().y, -5.0f + 1e-3f);
    EXPECT_EQ(ship->Ammo, 20) << "the cargo did not blow up on the bottom either";
}

// The loss is reported when the ship starts to sink; on the bottom it leaves its remains and
// counts nothing more.
TEST_F(ShipCombat, ASunkShipIsOneLossOfItsSideFromItsDeathToTheBottom) {
    auto& desc = dynamic_cast<objects::ShipDesc&>(SeaAirWorld::Desc(SeaAirWorld::kShip));
    desc.FloodDepth = 0.5f;
    // The type under which the loss is looked up by both calls of ExpectOneLoss below.
    desc.UnitType = 12;
    const auto ship = PlaceShip(2, 2);
    const auto shooter = PlaceShip(4, 4);
    ship->SetPlayer(ours_);
    shooter->SetPlayer(theirs_);
    ours_->ResetLostCounters();
    testing_support::TickDriver driver;
    driver.Run(2);

    // Far more than the 900 health in the ship's desc, so a single hit is enough.
    ship->TakeDamage(shooter, 10000.0f);
    ASSERT_TRUE(ship->RuntimeFlags & objects::runtime_flags::kSinking);
    using Stat = objects::PlayerTypes::PlayerStat;
    // Asked with the same expectation here and again on the bottom, so a loss counted a second
    // time on landing would fail the later call.
    object_testing::ObjectWorld::ExpectOneLoss(*ours_, *theirs_, &Stat::Ships, 12, "sinking");
    for (int tick = 0; tick < 40 && (ship->RuntimeFlags & objects::runtime_flags::kSinking); ++tick)
        driver.Step();
    ASSERT_FALSE(ship->RuntimeFlags & objects::runtime_flags::kSinking) << "on the bottom";
    // A few more ticks after the landing, so that a loss counted late is still caught.
    driver.Run(3);
    object_testing::ObjectWorld::ExpectOneLoss(*ours_, *theirs_, &Stat::Ships, 12, "on the bottom");
}

// An airplane parked on a carrier's deck is not carried down: it dies with the carrier when
// the carrier starts to sink, once, a loss of the carrier's side.
TEST_F(ShipCombat, TheAirplanesOnASinkingCarriersDeckDieWithItOnce) {
    // Done before the carrier is placed, so that it is created from a desc whose model has a
    // runway.
    SeaAirWorld::GiveModel(SeaAirWorld::kShip, SeaAirWorld::ShipShape(true));
    dynamic_cast<objects::ShipDesc&>(SeaAirWorld::Desc(SeaAirWorld::kShip)).FloodDepth = 0.5f;
    const auto carrier = PlaceShip(2, 2);
    const auto shooter = PlaceShip(4, 4);
    carrier->SetPlayer(ours_);
    shooter->SetPlayer(theirs_);
    const auto plane = SeaAirWorld::Make<objects::Unit>(SeaAirWorld::kAirplane, CellPoint(2, 2));
    map_.RegisterObject(plane);
    carrier->AddPassenger(plane, -1);
    plane->Activate();
    // Added to the fixture's list by hand, as the airplane does not come from PlaceShip.
    placed_.push_back(plane);
    ASSERT_TRUE(carrier->Passengers.HasFixedSeats());
    plane->DieEventName = L"plane";
    // The event store is a single shared instance, so events left from before would otherwise be
    // counted as the airplane's death.
    ScriptEventStore::Instance().Clear();
    ours_->LostStat = {};
    testing_support::TickDriver driver;
    driver.Run(2);

    int events = 0;
    carrier->TakeDamage(shooter, 10000.0f);
    ASSERT_TRUE(carrier->RuntimeFlags & objects::runtime_flags::kSinking);
    // Checked before any tick is run: the airplane must die within the call that sinks the
    // carrier, not some time on the way down.
    EXPECT_TRUE(plane->IsDyingOrDead()) << "dead with the carrier at once";
    for (int tick = 0; tick < 40 && (carrier->RuntimeFlags & objects::runtime_flags::kSinking);
         ++tick) {
        // The event is taken before each step and once more after the last ticks, and the finds
        // are added up. A death reported again during the sinking or after it would bring the sum
        // to 2.
        events += ScriptEventStore::Instance().TakeEvent(L"plane") ? 1 : 0;
        driver.Step();
    }
    ASSERT_FALSE(carrier->RuntimeFlags & objects::runtime_flags::kSinking) << "on the bottom";
    driver.Run(3);
    events += ScriptEventStore::Instance().TakeEvent(L"plane") ? 1 : 0;
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(plane->GameObjectFlags & objects::object_flags::kDying);
    // One for the carrier, one for the airplane and one for each place in its crew: a crew of two
    // would make 4. Counting the airplane again on the bottom would exceed this.
    EXPECT_EQ(ours_->LostStat.Total, 2 + plane->Crew.Capacity)
        << "the carrier, the airplane, its crew";
    EXPECT_EQ(carrier->Passengers.GetCount(), 0);
}

// A ship sunk while its order holds a target, an enemy it attacks or the harbor it docks at.
class ShipSunkWithAnOrder : public ship_testing::ShipHarborWorld {
protected:
    ShipSunkWithAnOrder() {
        enemy_ = object_testing::ObjectWorld::AddPlayer(2, 2);
        // Set in the shared desc before any ship is placed. At this depth value the tests expect a
        // ship to be down within 40 ticks.
        ShipDesc().FloodDepth = 0.5f;
    }

    // The orders in either of the object's queues that name the target.
    static int OrdersNaming(const GameObject& object, const GameObject& target) {
        // Goes through both queues and counts the attack and connect orders whose Object is the
        // target. An order of another kind leaves the name null and is not counted, and the
        // turrets' queues are not searched.
        int count = 0;
        for (const objects::CommandQueue* queue :
             {&object.MicroAICommands, &object.StateCommands}) {
            for (const GameObjectCommandPtr& order : *queue) {
                const GameObject* named = nullptr;
                if (const auto* attack =
                        dynamic_cast<const objects::AttackObjectCommand*>(order.get()))
                    named = attack->Object.get();
                if (const auto* connect = dynamic_cast<const objects::ConnectCommand*>(order.get()))
                    named = connect->Object.get();
                if (named == &target) ++count;
            }
        }
        return count;
    }
    bool InTheMission(const GameObject& object) const {
        const objects::MapObjectList& listed = map_.GetAllObjects().GetObjects();
        // Compares addresses, so it finds this very object and not another one with equal values.
        return std::any_of(listed.begin(), listed.end(), [&object](const map::MapObjectPtr& entry) {
            return entry.get() == &object;
        });
    }
    void TakeOut(const objects::GameObjectPtr& object) {
        // Takes the object off the map and out of the fixture's list, so that neither holds it
        // when the next row starts. An object that is not in the list leaves the list as it was.
        map_.UnregisterObject(*object);
        placed_.erase(std::remove(placed_.begin(), placed_.end(), object), placed_.end());
    }

    boost::intrusive_ptr<objects::Player> enemy_;
};

// On the bottom the wreck lets go of its orders: it keeps no reference to their targets, and a
// mission saved then stores no orders for it.
TEST_F(ShipSunkWithAnOrder, OnTheBottomItHoldsNoOrderAtItsTargetAndSavesNone) {
    const auto shooter = ShipAt({-100, 0, 100});
    shooter->SetPlayer(enemy_);
    struct Case {
        const char* what;
        // Called inside the loop and not while the table is built, so each row's target comes into
        // the world only when its turn has come.
        std::function<objects::GameObjectPtr()> place;
        // The order under way, holding the target.
        std::function<GameObjectCommandPtr(Ship&, const objects::GameObjectPtr&)> start;
    };
    const std::vector<Case> cases = {
        {"attacking an enemy ship",
         [this] {
             const auto enemy = ShipAt({-100, 0, 60});
             enemy->SetPlayer(enemy_);
             return objects::GameObjectPtr(enemy);
         },
         // Handed on to the turrets at once, and the ship is hit in that same tick: these
         // turrets have no guns and would drop the attack, ending it, on their next tick.
         [](Ship& ship, const objects::GameObjectPtr& target) {
             const GameObjectCommandPtr order =
                 Give(ship,
                      new objects::AttackObjectCommand(15, {target, math::vec3::ZERO},
                                                       objects::order_types::kInterface),
                      AddMode::Replace);
             order->Process(ship);
             return order;
         }},
        {"docking at a harbor", [this] { return objects::GameObjectPtr(PlaceHarbor()); },
         // On its way to the harbor's first way point for a few ticks.
         [this](Ship& ship, const objects::GameObjectPtr& target) {
             const GameObjectCommandPtr order = Dock(ship, target);
             // Runs real ticks, so the ship is under way with the order when it is hit, unlike the
             // attack row, which processes its order without a tick.
             driver_.Run(3);
             return order;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const objects::GameObjectPtr target = c.place();
        const auto ship = ShipAt({-100, 0, -20});
        // Taken after the target is placed and before the order exists. The test's own pointer is
        // in this number and in the one compared later, so it cancels out.
        const std::int32_t references = target->GetRefCount();
        // The returned order is not kept in a variable on purpose of the count below: an order
        // still held by the test would go on holding its target and raise the number of
        // references.
        ASSERT_EQ(c.start(*ship, target)->GetState(), State::Running);
        // Makes sure the ship really holds the order before it is sunk; otherwise the zero
        // expected later would prove nothing.
        ASSERT_EQ(OrdersNaming(*ship, *target), 1);

        ship->TakeDamage(shooter, 10000.0f);
        ASSERT_TRUE(ship->RuntimeFlags & objects::runtime_flags::kSinking);
        for (int tick = 0; tick < 40 && (ship->RuntimeFlags & objects::runtime_flags::kSinking);
             ++tick)
            driver_.Step();
        ASSERT_FALSE(ship->RuntimeFlags & objects::runtime_flags::kSinking) << "on the bottom";

        EXPECT_EQ(OrdersNaming(*ship, *target), 0);
        EXPECT_TRUE(ship->MicroAICommands.empty());
        EXPECT_TRUE(ship->StateCommands.empty());
        // Covers more than the two queues searched above: a copy of the attack left in a turret
        // would also hold the target and show up here.
        EXPECT_EQ(target->GetRefCount(), references) << "held by nothing the ship gave it";

        ASSERT_TRUE(InTheMission(*ship)) << "the wreck is saved with the mission";
        // The record is made from the wreck as it lies. The reference below points into it, so it
        // is released only after the last check.
        ship->FillSaveState();
        const objects::GameObjectSaveState& record = *ship->GetSaveState();
        EXPECT_FALSE(record.Flags & objects::save_flags::kCommands);
        EXPECT_TRUE(record.MicroAICommands.empty());
        EXPECT_TRUE(record.StateCommands.empty());
        ship->ReleaseSaveState();

        // Clears the wreck and its target away, because the next row places its ship at the same
        // spot.
        TakeOut(ship);
        TakeOut(target);
    }
}

TEST_F(ShipCombat, ARammedShipGoesDownAndTheRammersSideIsCreditedWithIt) {
    const auto rammer = PlaceShip(1, 1);
    const auto rammed = PlaceShip(3, 3);
    rammer->SetPlayer(theirs_);
    rammed->SetPlayer(ours_);
    const auto truck = unit_testing::UnitWorld::MakeTruck(CellPoint(4, 4));
    // Counts are compared with this starting value, so the test does not depend on what the player
    // had before.
    const std::int32_t kills = theirs_->KilledStat.Total;

    // The truck comes first, while the ship is unharmed, to show that the collision with it has no
    // effect.
    rammed->OnCollision(*truck);
    EXPECT_FALSE(rammed->IsDyingOrDead()) << "only ships ram ships";
    rammed->OnCollision(*rammer);
    EXPECT_EQ(rammed->Health, 0.0f);
    EXPECT_TRUE(rammed->GameObjectFlags & objects::object_flags::kValuesChanged);
    EXPECT_EQ(theirs_->KilledStat.Total, kills + 1) << "the loss is credited to the rammer";
    EXPECT_TRUE(rammed->RuntimeFlags & objects::runtime_flags::kSinking);

    const auto another = PlaceShip(5, 5);
    another->SetPlayer(theirs_);
    // Another ship of the same side hits the wreck. Were it credited again, the count would stand
    // at two above the start instead of one.
    rammed->OnCollision(*another);
    EXPECT_EQ(theirs_->KilledStat.Total, kills + 1) << "a sinking ship is rammed no more";
    truck->Deactivate();
}

TEST_F(ShipCombat, ADockingShipSinksASmallerShipInItsWayAndIsSunkByOneAsBig) {
    boost::intrusive_ptr<objects::ShipDesc> boat(new objects::ShipDesc);
    boat->Name = L"Launch";
    boat->Health = 50.0f;
    // A radius and health of its own for the boat, which the table below treats as the smaller
    // ship.
    boat->BoundingRadius = 3.0f;
    boat->ModelFile = L"launch.xmdl";
    world_.WriteDesc(kCombatBoat, boat);
    // An empty shape is enough: the model has no locators or groups and takes its name from the
    // ModelFile set above.
    SeaAirWorld::GiveModel(kCombatBoat, {});

    struct Case {
        const char* what;
        const wchar_t* other;
        float off; // along x from the docking ship
        bool dockingSinks, otherSinks;
    };
    // Ships near enough to be watched but clear of the hull touch nothing.
    const Case cases[] = {
        {"a smaller ship in the way", kCombatBoat, 5.0f, false, true},
        {"a ship as big", SeaAirWorld::kShip, 5.0f, true, false},
        {"a ship as big, clear of the hull", SeaAirWorld::kShip, 60.0f, false, false},
        {"a smaller ship, clear of the hull", kCombatBoat, 60.0f, false, false},
    };
    // Moves each pair to a row of its own on the map. The docking ship is placed with the old
    // value, and the number goes up as the other ship is placed beside it.
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto docking = PlaceShip(2, row);
        objects::Transformation place;
        place.SetPosition(CellPoint(2, row++) + math::vec3(c.off, 0.0f, 0.0f));
        const auto other =
            boost::dynamic_pointer_cast<Ship>(objects::CreateGameObject(c.other, place));
        ASSERT_TRUE(other);
        // These steps are done by hand because the other ship has its own desc and an offset from
        // the cell. Registration puts it on the map before it is activated.
        map_.RegisterObject(other);
        other->Activate();
        placed_.push_back(other);
        // Puts the ship straight into the docking state, without an order or a harbor.
        static_cast<objects::ShipState&>(docking->NextStateRef()).ShipHarborState =
            objects::SHS_DockingWaypoints;
        // Set to 0 before both calls, so that the tick set for the next look around does not hold
        // either of them off.
        docking->NextObstacleTick = 0;
        ASSERT_TRUE(docking->CollectObstacles());
        // The other ship must be watched in all rows, even 60 away. The rows clear of the hull
        // then pass because nothing touches, not because the other ship went unseen.
        ASSERT_EQ(std::count(docking->NearbyUnits.begin(), docking->NearbyUnits.end(), other), 1)
            << "watched";
        docking->NextObstacleTick = 0;
        docking->CheckCollisions();
        // Comparing with zero turns the masked flag into a bool that can be matched against the
        // table.
        EXPECT_EQ((docking->RuntimeFlags & objects::runtime_flags::kSinking) != 0, c.dockingSinks);
        EXPECT_EQ((other->RuntimeFlags & objects::runtime_flags::kSinking) != 0, c.otherSinks);
    }
}

TEST_F(ShipCombat, ACarrierWithAirplanesAboardReachesEveryPoint) {
    SeaAirWorld::GiveModel(SeaAirWorld::kShip, SeaAirWorld::ShipShape(true));
    const auto carrier = PlaceShip(2, 2);
    // Confirms that the runway in the new model made the ship a carrier, as the rest of the test
    // depends on it.
    ASSERT_TRUE(carrier->GetShipDesc().IsCarrier());
    const math::vec3 far = CellPoint(5, 5);
    EXPECT_FALSE(carrier->CanGunFireAt(far, 0)) << "its turrets have no guns";
    // Writes the seat directly instead of calling AddPassenger, so nothing but the filled seat
    // differs between the two checks. The seat must already exist, or at throws.
    carrier->Passengers.Members.at(0) = SeaAirWorld::Make<objects::Unit>(SeaAirWorld::kAirplane);
    EXPECT_TRUE(carrier->CanGunFireAt(far, 0));
    // Empties the seat the same way it was filled, so the carrier does not go into the fixture's
    // cleanup with this airplane aboard.
    carrier->Passengers.Members.at(0).reset();
}

} // namespace
