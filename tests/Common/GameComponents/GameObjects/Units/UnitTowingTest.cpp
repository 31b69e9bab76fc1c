// Towing through the tick driver: the gun's crew moving into the tractor and back during the
// march and battle changes, the room the tractor makes for it, and hitching and unhitching.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ios>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../VoiceCapture.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"

#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "MovingWorld.h"

namespace {

using State = objects::GameObjectCommand::State;
using path_testing::PwCannon;
using path_testing::PwVehicle;

class Towing : public moving_testing::MovingWorld {
protected:
    static constexpr const wchar_t* kTractor = L"Units/tractor.dsc";
    static constexpr const wchar_t* kGun = L"Units/gun.dsc";
    static constexpr const wchar_t* kAmmoTruck = L"Units/towammo.dsc";
    static constexpr std::int32_t kDelay = 3;

    Towing() {
        own_ = object_testing::ObjectWorld::AddPlayer(3, 1);
        world_.WriteDesc(kTractor, KindDesc(3, 0));
        boost::intrusive_ptr<objects::VehicleDesc> gun = KindDesc(0, 2);
        gun->SupplyAmmo1Cost = 2;
        world_.WriteDesc(kGun, gun);
        // The armament is not written with the desc: the gun's rounds go on the loaded one.
        dynamic_cast<objects::VehicleDesc&>(object_testing::ObjectWorld::Desc(kGun))
            .Armament.Ammo1 = 6;
        boost::intrusive_ptr<objects::VehicleDesc> truck = KindDesc(0, 1);
        truck->ConnectorLocator = -1;
        truck->SupplyType = 3;
        truck->SupplyingRate = 1.0f;
        truck->Ammo = 50;
        truck->AmmoBoxesDesc = L"Supplies/towbox.dsc";
        world_.WriteDesc(kAmmoTruck, truck);
        boost::intrusive_ptr<objects::SupplyDesc> box(new objects::SupplyDesc);
        box->SupplyType = 3;
        box->Ammo = 10;
        world_.WriteDesc(truck->AmmoBoxesDesc, box);
    }

    boost::intrusive_ptr<PwVehicle> Tractor(const math::vec3& point, float heading = 0.0f) {
        auto tractor = Place<PwVehicle>(point, heading, kTractor);
        GiveConnector(*tractor, {-3.0f, 0, 0});
        tractor->SetPlayer(own_);
        tractor->ReinitializeFromDesc();
        return tractor;
    }
    boost::intrusive_ptr<PwCannon> Gun(const math::vec3& point, float heading = 0.0f) {
        auto gun = Place<PwCannon>(point, heading, kGun);
        GiveConnector(*gun, {-2.0f, 0, 0});
        gun->SetPlayer(own_);
        gun->CheckMicroAITimeout = 1000;
        gun->CheckGroupMAITimeout = 1000;
        gun->CheckSupplyTimeout = 1000;
        return gun;
    }
    // The order given to the unit, replacing its queue.
    static objects::GameObjectCommandPtr Order(objects::Unit& unit,
                                               objects::GameObjectCommand* order) {
        const objects::GameObjectCommandPtr held(order);
        held->Add(unit, objects::AddMode::Replace);
        return held;
    }
    static objects::GameObjectCommandPtr
    Connect(objects::Unit& tower, const objects::GameObjectPtr& gun,
            std::int32_t origin = objects::order_types::kScript) {
        return Order(tower, new objects::ConnectCommand(18, objects::ObjectPayload{gun}, origin));
    }
    // The tractor's own order to let go of the gun it tows.
    static objects::GameObjectCommandPtr Unhitch(objects::Unit& tractor) {
        return Order(tractor, new objects::ConnectCommand(19, objects::ObjectPayload{},
                                                          objects::order_types::kKindRoutine));
    }
    // A script's order that takes the unit out of the game.
    static void Disappear(objects::Unit& unit) {
        Order(unit, new objects::DisappearCommand(objects::script_order_ids::kDie, {},
                                                  objects::order_types::kScript));
    }
    // A gun of ours at x 0 on the row, its crew, and the tractor 40 east of it facing away,
    // ordered by the origin to hitch it.
    struct Hitching {
        boost::intrusive_ptr<PwVehicle> tractor;
        boost::intrusive_ptr<PwCannon> gun;
        std::vector<objects::GameObject*> crew;
        objects::GameObjectCommandPtr hitch;
    };
    Hitching StartHitch(float row, std::int32_t origin = objects::order_types::kScript) {
        Hitching hitching;
        hitching.tractor = Tractor({40, 0, row}, 1.0f);
        hitching.gun = Gun({0, 0, row});
        hitching.crew = Members(hitching.gun->Crew);
        hitching.hitch = Connect(*hitching.tractor, hitching.gun, origin);
        return hitching;
    }
    // The gun switched to march order by the tractor, its crew aboard, and hooked behind it.
    void HookInMarch(const boost::intrusive_ptr<PwVehicle>& tractor,
                     const boost::intrusive_ptr<PwCannon>& gun) {
        gun->SwitchToMarch(tractor);
        driver_.Run(2 * kDelay);
        ASSERT_EQ(gun->UnitBattleState, objects::Unit::UBS_March);
        gun->MovingFlags &= ~objects::moving_flags::kSwitching;
        tractor->SetChild(gun);
        gun->SetParent(tractor);
    }
    // Ticks until the test holds, at most 200; whether it came to hold.
    bool RunUntil(const std::function<bool()>& test) {
        for (int tick = 0; tick < 200 && !test(); ++tick)
            driver_.Step();
        return test();
    }
    // A gun of our side that has left every change and manoeuvre: its orders and its target
    // search are its own again.
    static void ExpectFree(const objects::Unit& gun) {
        EXPECT_FALSE(gun.MovingFlags & objects::moving_flags::kSwitching);
        EXPECT_FALSE(gun.MicroAIFlags & objects::microai_flags::kNotReadyToFire);
        EXPECT_EQ(gun.AimingWholeUnitState, objects::Unit::kAimingWholeUnitNone);
        EXPECT_FALSE(gun.StateChanger);
        EXPECT_EQ(gun.MicroAIState, objects::Unit::MAS_Free);
        EXPECT_FALSE(gun.DefersInterfaceOrders());
    }
    // Ticks until the order leaves its running states, at most 200.
    void RunUntilOver(const objects::GameObjectCommandPtr& order) {
        for (int tick = 0;
             tick < 200 && (order->GetState() == State::New || order->GetState() == State::Running);
             ++tick)
            driver_.Step();
    }
    static std::vector<objects::GameObject*> Members(const objects::Cargo& cargo) {
        std::vector<objects::GameObject*> members;
        for (const objects::GameObjectPtr& member : cargo.Members)
            members.push_back(member.get());
        return members;
    }

    boost::intrusive_ptr<objects::Player> own_;

private:
    // A tractor with passenger seats and no crew of its own; a gun with its crew, in battle.
    static boost::intrusive_ptr<objects::VehicleDesc> KindDesc(std::int32_t passengers,
                                                               std::int32_t crew) {
        const objects::VehicleDesc& truck = unit_testing::UnitWorld::TruckDesc();
        boost::intrusive_ptr<objects::VehicleDesc> desc(new objects::VehicleDesc);
        desc->Health = 80.0f;
        desc->Fuel = 50;
        desc->BoundingRadius = truck.BoundingRadius;
        desc->BoundingBox = truck.BoundingBox;
        std::copy(std::begin(truck.TerrainDescriptors), std::end(truck.TerrainDescriptors),
                  std::begin(desc->TerrainDescriptors));
        desc->TerrainDescriptors[2].MaxSpeed = 0.5f;
        desc->MaxTurnSpeed = 0.2f;
        desc->TurnAcceleration = 0.05f;
        // Close enough to reach the gun's hitch.
        desc->DistanceToDestination = 2.0f;
        desc->AngleToDestination = truck.AngleToDestination;
        desc->BackMovingAngle = truck.BackMovingAngle;
        desc->ConnectorLocator = 0;
        desc->UnloadDelay = kDelay;
        desc->UnitBattleState = 1;
        desc->Crew = crew;
        desc->CrewDescName = unit_testing::UnitWorld::kRifleman;
        desc->CrewDescriptors.resize(static_cast<std::size_t>(crew));
        desc->Passengers = passengers;
        desc->PassengersDescriptors.resize(static_cast<std::size_t>(passengers));
        return desc;
    }
};

TEST_F(Towing, TheCrewMovesIntoTheTractorOnePerDelayAndBackOneSeatATick) {
    auto tractor = Tractor({0, 0, 0});
    auto gun = Gun({-10, 0, 0});
    const std::vector<objects::GameObject*> crew = Members(gun->Crew);
    ASSERT_EQ(crew.size(), 2u);
    gun->SwitchToMarch(tractor);
    EXPECT_EQ(gun->MicroAIState, objects::Unit::MAS_SwitchBattleState);
    // The last member first, one every kDelay ticks; the gun is in march order once empty.
    const std::vector<std::vector<objects::GameObject*>> aboard = {
        {}, {}, {crew[1]}, {crew[1]}, {crew[1]}, {crew[1], crew[0]}};
    for (std::size_t tick = 0; tick < aboard.size(); ++tick) {
        driver_.Step();
        EXPECT_EQ(Members(tractor->Passengers), aboard[tick]) << tick;
    }
    EXPECT_EQ(tractor->CannonCrew.size(), 2u);
    EXPECT_EQ(gun->UnitBattleState, objects::Unit::UBS_March);
    EXPECT_EQ(gun->MicroAIState, objects::Unit::MAS_Free);
    EXPECT_TRUE(gun->IsCrewEmpty());

    // March order again does nothing.
    gun->SwitchToMarch(tractor);
    EXPECT_EQ(gun->MicroAIState, objects::Unit::MAS_Free);
    EXPECT_FALSE(gun->StateChanger);

    // Back: after the delay left over, one passenger seat a tick.
    gun->SwitchToBattle(tractor);
    const std::vector<std::size_t> crewCount = {0, 0, 1, 2, 2};
    for (std::size_t tick = 0; tick < crewCount.size(); ++tick) {
        driver_.Step();
        EXPECT_EQ(static_cast<std::size_t>(gun->Crew.GetCount()), crewCount[tick]) << tick;
    }
    EXPECT_EQ(gun->UnitBattleState, objects::Unit::UBS_Battle);
    EXPECT_EQ(gun->MicroAIState, objects::Unit::MAS_Free);
    EXPECT_EQ(tractor->Passengers.GetCount(), 0);
    EXPECT_TRUE(tractor->CannonCrew.empty());
    EXPECT_FALSE(gun->MovingFlags & objects::moving_flags::kSwitching);
}

TEST_F(Towing, TheTractorMakesRoomForTheGunCrewOrRefuses) {
    struct Case {
        std::int32_t seats;
        std::int32_t riders;
        std::int32_t left;
        State state;
    };
    // Three seats, three riders: the last two go for the crew of two. One seat: out of space.
    const Case cases[] = {
        {3, 3, 1, State::Running}, {3, 1, 1, State::Running}, {1, 1, 1, State::Failed}};
    float row = -80.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seats * 10 + c.riders);
        row += 40.0f;
        dynamic_cast<objects::VehicleDesc&>(object_testing::ObjectWorld::Desc(kTractor))
            .Passengers = c.seats;
        dynamic_cast<objects::VehicleDesc&>(object_testing::ObjectWorld::Desc(kTractor))
            .PassengersDescriptors.resize(static_cast<std::size_t>(c.seats));
        auto tractor = Tractor({40, 0, row});
        std::vector<objects::GameObject*> riders;
        for (std::int32_t i = 0; i < c.riders; ++i) {
            auto rider = PlaceSoldier({40, 0, row});
            rider->SetPlayer(own_);
            tractor->InsertPassenger(rider);
            riders.push_back(rider.get());
        }
        auto gun = Gun({0, 0, row});
        const auto order = Connect(*tractor, gun);
        driver_.Step();
        EXPECT_EQ(order->GetState(), c.state);
        EXPECT_EQ(Members(tractor->Passengers),
                  std::vector<objects::GameObject*>(riders.begin(), riders.begin() + c.left));
    }
}

// A unit hooked to a connector rolls with its engine on; let go while it cannot move by
// itself, its tracks stop.
TEST_F(Towing, AUnitHookedToAConnectorRunsItsEngineAndLetGoStillLosesItsTracks) {
    namespace mf = objects::moving_flags;
    struct Case {
        const char* name;
        bool connector;
        bool moves;
        bool engine;
        bool tracksKept;
    };
    const Case cases[] = {
        {"a connector, a gun that cannot move", true, false, true, false},
        {"a connector, a unit that moves by itself", true, true, true, true},
        {"no connector", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objects::UnitPtr hauler =
            c.connector ? objects::UnitPtr(Tractor(CellPoint(1, 1)))
                        : objects::UnitPtr(Place<PwVehicle>(CellPoint(1, 1), 0.0f, kAmmoTruck));
        const auto gun = Gun(CellPoint(2, 1));
        if (c.moves) {
            gun->AbilityFlags |= objects::ability_flags::kCanMove;
        } else {
            gun->AbilityFlags &= ~objects::ability_flags::kCanMove;
        }
        gun->MovingFlags &= ~mf::kEngineOn;
        hauler->Connect(gun);
        EXPECT_EQ((gun->MovingFlags & mf::kEngineOn) != 0, c.engine);
        gun->MovingFlags |= mf::kTracks;
        hauler->Disconnect();
        EXPECT_EQ((gun->MovingFlags & mf::kTracks) != 0, c.tracksKept);
        Remove(gun);
        Remove(hauler);
    }
}

TEST_F(Towing, AnInterruptedHitchLeavesBothUnitsFree) {
    auto tractor = Tractor({30, 0, 0});
    auto gun = Gun({0, 0, 0});
    const auto order = Connect(*tractor, gun);
    driver_.Run(3);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_TRUE(tractor->GetFollowUnitRef());
    order->MarkInterrupted();
    driver_.Step();
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_FALSE(tractor->GetFollowUnitRef());
    EXPECT_FALSE(tractor->HasTowLink());
    EXPECT_FALSE(gun->MovingFlags & objects::moving_flags::kSwitching);
    EXPECT_EQ(gun->Crew.GetCount(), 2);
}

// A hitch whose turns fail ends failed and leaves the gun out of the manoeuvre, as its other
// ends do. The gun's turn: a gun emptied into the tractor by a hitch given up cannot turn, so
// the next hitch fails on it; the gun then keeps no manoeuvre 400 ticks on, and a hitch tried
// again fails on its turn as before rather than ending at once as one disagreeing about a
// manoeuvre. The tractor's turn onto the hitch, which play hardly makes fail (a tractor that
// cannot turn gives the hitch up as it finds so, before its turn is found failed), is marked
// failed by hand once the crew is aboard.
TEST_F(Towing, AHitchFailingOnATurnLeavesTheGunOutOfTheManoeuvre) {
    namespace mf = objects::moving_flags;
    using objects::Unit;
    {
        SCOPED_TRACE("the gun's turn, the gun emptied by a hitch given up");
        const Hitching hitching = StartHitch(-60.0f);
        const auto& tractor = hitching.tractor;
        const auto& gun = hitching.gun;
        ASSERT_TRUE(RunUntil([&] { return gun->Crew.GetCount() == 0; }));
        hitching.hitch->MarkInterrupted();
        driver_.Step();
        ASSERT_EQ(hitching.hitch->GetState(), State::Done);
        ASSERT_FALSE(tractor->HasTowLink());
        ASSERT_EQ(gun->GetPlayer(), own_);
        ASSERT_FALSE(gun->MovingFlags & mf::kSwitching);

        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE(attempt);
            const auto again = Connect(*tractor, gun);
            RunUntilOver(again);
            EXPECT_EQ(again->GetState(), State::Failed);
            EXPECT_FALSE(tractor->MovingFlags & (mf::kSwitching | mf::kHitchPhase));
            EXPECT_FALSE(tractor->HasTowLink());
            driver_.Run(400);
            EXPECT_FALSE(gun->MovingFlags & mf::kSwitching) << std::hex << gun->MovingFlags;
            EXPECT_EQ(gun->AimingWholeUnitState, Unit::kAimingWholeUnitNone);
            EXPECT_EQ(tractor->AimingWholeUnitState, Unit::kAimingWholeUnitNone);
        }
        Remove(gun);
        Remove(tractor);
    }
    {
        SCOPED_TRACE("the tractor's turn onto the hitch");
        const Hitching hitching = StartHitch(60.0f);
        const auto& tractor = hitching.tractor;
        const auto& gun = hitching.gun;
        ASSERT_TRUE(RunUntil([&] {
            return (tractor->MovingFlags & mf::kHitchPhase) &&
                   gun->UnitBattleState == Unit::UBS_March;
        }));
        ASSERT_EQ(hitching.hitch->GetState(), State::Running);
        ASSERT_TRUE(gun->MovingFlags & mf::kSwitching) << "in the manoeuvre";
        tractor->AimingWholeUnitState = Unit::kAimingWholeUnitFailed;
        driver_.Step();
        EXPECT_EQ(hitching.hitch->GetState(), State::Failed);
        EXPECT_FALSE(tractor->MovingFlags & (mf::kSwitching | mf::kHitchPhase));
        driver_.Run(400);
        EXPECT_FALSE(gun->MovingFlags & mf::kSwitching) << std::hex << gun->MovingFlags;
        EXPECT_EQ(gun->AimingWholeUnitState, Unit::kAimingWholeUnitNone);
        EXPECT_FALSE(gun->HasTowLink());
        Remove(gun);
        Remove(tractor);
    }
}

TEST_F(Towing, UnhitchingBringsTheCrewBackAndTheGunIsAnObstacleAtOnce) {
    auto tractor = Tractor({0, 0, 0});
    auto gun = Gun({-5, 0, 0});
    ASSERT_NO_FATAL_FAILURE(HookInMarch(tractor, gun));
    tractor->EnabledOrders |= objects::order_bits::kTow;
    const objects::GameObjectCommandPtr order = Unhitch(*tractor);
    driver_.Step();
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_FALSE(tractor->EnabledOrders & objects::order_bits::kTow);
    RunUntilOver(order);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_EQ(gun->Crew.GetCount(), 2);
    EXPECT_FALSE(tractor->HasTowLink());
    EXPECT_FALSE(gun->HasTowLink());
    EXPECT_EQ(gun->UnitBattleState, objects::Unit::UBS_Battle);
    bool obstacle = false;
    for (const objects::GameObjectPtr& unit : tractor->NearbyUnits)
        obstacle = obstacle || unit.get() == gun.get();
    EXPECT_TRUE(obstacle);
}

TEST_F(Towing, ATractorHitchesTowsAndDropsAGun) {
    const Hitching hitching = StartHitch(0.0f);
    const auto& tractor = hitching.tractor;
    const auto& gun = hitching.gun;
    RunUntilOver(hitching.hitch);
    ASSERT_EQ(hitching.hitch->GetState(), State::Done);
    EXPECT_EQ(tractor->Child.get(), gun.get());
    EXPECT_EQ(gun->Parent.get(), tractor.get());
    EXPECT_EQ(gun->UnitBattleState, objects::Unit::UBS_March);
    EXPECT_EQ(Members(tractor->Passengers),
              (std::vector<objects::GameObject*>{hitching.crew[1], hitching.crew[0]}));
    EXPECT_TRUE(tractor->EnabledOrders & objects::order_bits::kTow);
    EXPECT_FALSE(tractor->MovingFlags & objects::moving_flags::kSwitching);
    EXPECT_FALSE(gun->MovingFlags & objects::moving_flags::kSwitching);

    // Towed to the drop point, then let go with its crew back aboard.
    const objects::GameObjectCommandPtr drop =
        Order(*tractor, new objects::DisconnectCommand(20, objects::DislocationPayload{{60, 0, 60}},
                                                       objects::order_types::kScript));
    RunUntilOver(drop);
    // At the point it stops and queues the unhitching in its place.
    EXPECT_EQ(drop->GetState(), State::Interrupted);
    ASSERT_FALSE(tractor->MicroAICommands.empty());
    const objects::GameObjectCommandPtr unhitch = tractor->MicroAICommands.back();
    EXPECT_EQ(unhitch->GetCmdId(), 19);
    RunUntilOver(unhitch);
    EXPECT_EQ(unhitch->GetState(), State::Done);
    EXPECT_FALSE(tractor->HasTowLink());
    EXPECT_EQ(gun->Crew.GetCount(), 2);
    EXPECT_LT((gun->GetPosition() - math::vec3(60, 0, 60)).Length(), 40.0f);
}

// A tractor whose approach can never bring it to the gun, walled in by ground closed to
// vehicles, gives the hitch up as failed once it can get no nearer, instead of following the
// gun for ever; both are left out of the manoeuvre. With a way through the wall it hitches.
TEST_F(Towing, ATractorThatCanGetNoNearerToTheGunGivesUpTheHitch) {
    const struct {
        const char* name;
        int row;
        bool gap;
        State ends;
    } cases[] = {
        {"the gun walled in", 1, false, State::Failed},
        {"a way through the wall", 4, true, State::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int column = 0; column <= 2; ++column) {
            for (int row = c.row - 1; row <= c.row + 1; ++row) {
                const bool gunsCell = column == 1 && row == c.row;
                const bool gap = c.gap && column == 2 && row == c.row;
                if (!gunsCell && !gap) CellAt(column, row).VehiclePassability = 100;
            }
        }
        const auto gun = Gun(CellPoint(1, c.row));
        const auto tractor = Tractor(CellPoint(4, c.row), 1.0f);
        const objects::GameObjectCommandPtr hitch = Connect(*tractor, gun);
        std::int32_t ticks = 0;
        while (ticks < 2000 &&
               (hitch->GetState() == State::New || hitch->GetState() == State::Running)) {
            driver_.Step();
            ++ticks;
        }
        EXPECT_EQ(hitch->GetState(), c.ends) << ticks;
        EXPECT_LT(ticks, objects::Unit::kHemmedInBound + 200);
        EXPECT_FALSE(tractor->MovingFlags & objects::moving_flags::kSwitching);
        EXPECT_FALSE(gun->MovingFlags & objects::moving_flags::kSwitching);
        if (c.ends == State::Failed) {
            EXPECT_FALSE(tractor->GetFollowUnitRef()) << "it follows the gun no more";
            EXPECT_FALSE(tractor->MovingFlags & objects::moving_flags::kMoving);
            ExpectFree(*gun);
        } else {
            EXPECT_EQ(tractor->Child.get(), gun.get());
        }
    }
}

// A tractor destroyed in each step of hitching a gun: the gun is free again with the crew not
// yet aboard, those aboard get out of the wreck with its other passengers and nobody is put into
// it afterwards; a gun still manned is hitched by another tractor, one left empty is nobody's.
TEST_F(Towing, ATractorDestroyedWhileItHitchesLeavesTheGunFree) {
    namespace mf = objects::moving_flags;
    using objects::Unit;
    // Destroyed, or taken out of the game by a script: by its Disappear order, or at once as
    // its RemoveObject does.
    enum class Gone { Destroyed, DisappearOrder, Removed };
    struct Case {
        const char* name;
        Gone gone;
        std::int32_t origin;
        std::function<bool(const Unit& tractor, const Unit& gun)> reached;
        std::int32_t crewLeft;
        std::int32_t battleState;
    };
    const auto turning = [](const Unit& tractor, const Unit&) {
        return (tractor.MovingFlags & mf::kSwitching) && !(tractor.MovingFlags & mf::kHitchPhase);
    };
    const Case cases[] = {
        {"both turning away from each other", Gone::Destroyed, objects::order_types::kScript,
         turning, 2, Unit::UBS_Battle},
        {"both turning away, the tractor made to disappear", Gone::DisappearOrder,
         objects::order_types::kScript, turning, 2, Unit::UBS_Battle},
        {"both turning away, the tractor removed", Gone::Removed, objects::order_types::kInterface,
         turning, 2, Unit::UBS_Battle},
        {"the first of the crew aboard the tractor", Gone::Destroyed,
         objects::order_types::kInterface,
         [](const Unit&, const Unit& gun) { return gun.Crew.GetCount() == 1; }, 1,
         Unit::UBS_Battle},
        {"backing onto the gun with its whole crew", Gone::Destroyed, objects::order_types::kScript,
         [](const Unit& tractor, const Unit& gun) {
             return (tractor.MovingFlags & mf::kHitchPhase) &&
                    gun.UnitBattleState == Unit::UBS_March;
         },
         0, Unit::UBS_March},
    };
    float row = -100.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Hitching hitching = StartHitch(row, c.origin);
        const auto& tractor = hitching.tractor;
        const auto& gun = hitching.gun;
        const std::vector<objects::GameObject*>& crew = hitching.crew;
        ASSERT_TRUE(RunUntil([&] { return c.reached(*tractor, *gun); }));
        ASSERT_EQ(hitching.hitch->GetState(), State::Running);

        if (c.gone == Gone::Destroyed) tractor->Die(objects::GameObject::Remains::Without);
        if (c.gone == Gone::DisappearOrder) Disappear(*tractor);
        if (c.gone == Gone::Removed) tractor->Disappear();
        driver_.Run(20);
        EXPECT_EQ(gun->Crew.GetCount(), c.crewLeft);
        EXPECT_EQ(gun->UnitBattleState, c.battleState);
        ExpectFree(*gun);
        EXPECT_EQ(tractor->Passengers.GetCount(), 0);
        for (std::size_t i = 0; i < crew.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(crew[i]->IsDyingOrDead());
            // The last members board first; the others are still the gun's.
            const bool aboard = static_cast<std::int32_t>(i) < c.crewLeft;
            EXPECT_EQ(crew[i]->GetHolder().get(), aboard ? gun.get() : nullptr);
        }
        if (c.crewLeft == 0) {
            EXPECT_EQ(gun->GetPlayer()->AllianceId, 0) << "abandoned";
        } else {
            // Ours to order, and hitched by the next tractor.
            EXPECT_EQ(gun->GetPlayer(), own_);
            const objects::GameObjectCommandPtr turn = Order(
                *gun, new objects::RotateCommand(14, objects::PositionPayload{{0, 0, row + 20}},
                                                 objects::order_types::kInterface));
            EXPECT_EQ(gun->GetFrontCommand(), turn);
            turn->MarkInterrupted();
            driver_.Run(2);
            auto next = Tractor({40, 0, row}, 1.0f);
            const auto again = Connect(*next, gun);
            RunUntilOver(again);
            EXPECT_EQ(again->GetState(), State::Done);
            EXPECT_EQ(next->Child.get(), gun.get());
            EXPECT_EQ(next->Passengers.GetCount(), c.crewLeft);
            Remove(next);
        }
        Remove(gun);
        row += 50.0f;
    }
}

// A battle-state change cut off ends, the changer let go: the gun whose last man is killed as
// its crew boards the tractor is in march order (the tractor fails the hitch), one given a
// script's order then is back in battle order with the man not yet aboard (the tractor gives up
// the hitch; in both it keeps those aboard), and the one whose tractor dies as the unhitching
// starts is in battle order.
TEST_F(Towing, ABattleStateChangeCutOffEndsWhereItWasGoing) {
    {
        SCOPED_TRACE("the last man on the gun killed");
        const Hitching hitching = StartHitch(-40.0f);
        const auto& tractor = hitching.tractor;
        const auto& gun = hitching.gun;
        const std::vector<objects::GameObject*>& crew = hitching.crew;
        ASSERT_TRUE(RunUntil([&] { return gun->Crew.GetCount() == 1; }));
        gun->DamageCrewShare(nullptr, 1000.0f);
        ASSERT_TRUE(crew[0]->IsDyingOrDead());
        EXPECT_EQ(gun->UnitBattleState, objects::Unit::UBS_March);
        ExpectFree(*gun);
        driver_.Run(3);
        EXPECT_EQ(hitching.hitch->GetState(), State::Failed);
        EXPECT_FALSE(tractor->MovingFlags &
                     (objects::moving_flags::kSwitching | objects::moving_flags::kHitchPhase));
        EXPECT_FALSE(tractor->HasTowLink());
        EXPECT_EQ(Members(tractor->Passengers), std::vector<objects::GameObject*>{crew[1]});
        Remove(gun);
        Remove(tractor);
    }
    // A turn it cannot make while it switches (its end takes the change's place), and a cancel.
    struct Interruption {
        const char* name;
        std::function<objects::GameObjectCommandPtr()> order;
    };
    const Interruption interruptions[] = {
        {"a script's turn",
         [] {
             return objects::GameObjectCommandPtr(new objects::RotateCommand(
                 14, objects::PositionPayload{{0, 0, 100}}, objects::order_types::kScript));
         }},
        {"a script's cancel",
         [] {
             return objects::GameObjectCommandPtr(
                 new objects::CancelCommand(7, {}, objects::order_types::kScript));
         }},
    };
    float row = -80.0f;
    for (const Interruption& interruption : interruptions) {
        SCOPED_TRACE(interruption.name);
        const Hitching hitching = StartHitch(row);
        const auto& tractor = hitching.tractor;
        const auto& gun = hitching.gun;
        const std::vector<objects::GameObject*>& crew = hitching.crew;
        ASSERT_TRUE(RunUntil([&] { return gun->Crew.GetCount() == 1; }));
        interruption.order()->Add(*gun, objects::AddMode::Replace);
        driver_.Run(3);
        EXPECT_EQ(Members(gun->Crew), std::vector<objects::GameObject*>{crew[0]});
        EXPECT_EQ(gun->UnitBattleState, objects::Unit::UBS_Battle);
        ExpectFree(*gun);
        EXPECT_EQ(hitching.hitch->GetState(), State::Done);
        EXPECT_EQ(Members(tractor->Passengers), std::vector<objects::GameObject*>{crew[1]});
        Remove(gun);
        Remove(tractor);
        row += 80.0f;
    }
    {
        SCOPED_TRACE("the tractor destroyed as the unhitching starts");
        auto tractor = Tractor({0, 0, 40});
        auto gun = Gun({-5, 0, 40});
        const std::vector<objects::GameObject*> crew = Members(gun->Crew);
        ASSERT_NO_FATAL_FAILURE(HookInMarch(tractor, gun));
        Unhitch(*tractor);
        driver_.Step();
        ASSERT_EQ(gun->UnitBattleState, objects::Unit::UBS_ToBattle);
        ASSERT_EQ(gun->Crew.GetCount(), 0);
        tractor->Die(objects::GameObject::Remains::Without);
        EXPECT_EQ(gun->UnitBattleState, objects::Unit::UBS_Battle);
        ExpectFree(*gun);
        EXPECT_FALSE(gun->HasTowLink());
        for (objects::GameObject* member : crew) {
            EXPECT_FALSE(member->IsDyingOrDead());
            EXPECT_FALSE(member->GetHolder());
        }
        Remove(gun);
    }
}

// A gun lost while its crew boards the tractor fails the hitch, silently, whoever gave it: the
// tractor leaves the manoeuvre and keeps the one aboard, and nobody else boards.
TEST_F(Towing, AGunLostWhileItsCrewBoardsFailsTheHitch) {
    namespace mf = objects::moving_flags;
    using objects::Unit;
    auto& voices = dynamic_cast<objects::UnitDesc&>(object_testing::ObjectWorld::Desc(kTractor))
                       .Acknowledges.Sounds;
    voices[objects::UnitDesc::AcknowledgeSound::Voice::CommandFailed] = L"failed";
    voices[objects::UnitDesc::AcknowledgeSound::Voice::OutOfSpace] = L"no_room";
    own_->Country = 1;
    object_testing::ObjectWorld::MakeCurrent(own_);
    struct Case {
        const char* name;
        std::int32_t origin;
        std::function<void(Unit& gun)> loss;
    };
    const Case cases[] = {
        {"destroyed", objects::order_types::kInterface,
         [](Unit& gun) { gun.Die(objects::GameObject::Remains::With); }},
        {"destroyed, by a script's order", objects::order_types::kScript,
         [](Unit& gun) { gun.Die(objects::GameObject::Remains::Without); }},
        {"abandoned, its last man killed", objects::order_types::kInterface,
         [](Unit& gun) { gun.DamageCrewShare(nullptr, 1000.0f); }},
        {"abandoned, by a script's order", objects::order_types::kScript,
         [](Unit& gun) { gun.DamageCrewShare(nullptr, 1000.0f); }},
        {"made to disappear by a script", objects::order_types::kInterface,
         [](Unit& gun) { Disappear(gun); }},
    };
    float row = -80.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        object_testing::VoiceCapture capture({L"germany.failed", L"germany.no_room"});
        const Hitching hitching = StartHitch(row, c.origin);
        const auto& tractor = hitching.tractor;
        const auto& gun = hitching.gun;
        ASSERT_TRUE(RunUntil([&] { return gun->Crew.GetCount() == 1; }));
        ASSERT_EQ(hitching.hitch->GetState(), State::Running);
        c.loss(*gun);
        driver_.Run(2 * kDelay);
        EXPECT_EQ(hitching.hitch->GetState(), State::Failed);
        EXPECT_TRUE(capture.Voices().empty());
        EXPECT_FALSE(tractor->MovingFlags & (mf::kSwitching | mf::kHitchPhase));
        EXPECT_FALSE(tractor->RuntimeFlags & objects::runtime_flags::kConnecting);
        EXPECT_FALSE(tractor->GetFollowUnitRef());
        EXPECT_FALSE(tractor->HasTowLink());
        EXPECT_EQ(Members(tractor->Passengers),
                  std::vector<objects::GameObject*>{hitching.crew[1]});
        Remove(gun);
        Remove(tractor);
        row += 40.0f;
    }
}

// A gun a script hands to another side while its crew boards the tractor: the hitch fails as
// for any gun lost, whoever gave it, and the gun's change with the tractor is cut off with it.
// The tractor keeps the one of ours aboard; the man not yet aboard, now the other side's, stays
// on his gun, which is back in battle order.
TEST_F(Towing, AGunHandedToAnotherSideWhileItsCrewBoardsKeepsTheRestOfItsCrew) {
    namespace mf = objects::moving_flags;
    using objects::Unit;
    const boost::intrusive_ptr<objects::Player> other =
        object_testing::ObjectWorld::AddPlayer(4, 2);
    float row = -40.0f;
    for (const std::int32_t origin :
         {objects::order_types::kInterface, objects::order_types::kScript}) {
        SCOPED_TRACE(origin == objects::order_types::kInterface ? "the player's hitch"
                                                                : "a script's hitch");
        const Hitching hitching = StartHitch(row, origin);
        const auto& tractor = hitching.tractor;
        const auto& gun = hitching.gun;
        ASSERT_TRUE(RunUntil([&] { return gun->Crew.GetCount() == 1; }));
        ASSERT_EQ(hitching.hitch->GetState(), State::Running);
        gun->SetPlayer(other);
        driver_.Run(2 * kDelay);
        EXPECT_EQ(hitching.hitch->GetState(), State::Failed);
        EXPECT_FALSE(tractor->MovingFlags & (mf::kSwitching | mf::kHitchPhase));
        EXPECT_FALSE(tractor->HasTowLink());
        EXPECT_EQ(Members(tractor->Passengers),
                  std::vector<objects::GameObject*>{hitching.crew[1]});
        EXPECT_EQ(hitching.crew[1]->GetPlayer(), own_);
        EXPECT_EQ(Members(gun->Crew), std::vector<objects::GameObject*>{hitching.crew[0]});
        EXPECT_EQ(hitching.crew[0]->GetPlayer(), other);
        EXPECT_EQ(gun->GetPlayer(), other);
        EXPECT_EQ(gun->UnitBattleState, Unit::UBS_Battle);
        EXPECT_FALSE(gun->StateChanger);
        EXPECT_FALSE(gun->MovingFlags & mf::kSwitching);
        EXPECT_FALSE(gun->MicroAIFlags & objects::microai_flags::kNotReadyToFire);
        EXPECT_FALSE(gun->Parent);
        Remove(gun);
        Remove(tractor);
        row += 40.0f;
    }
}

// A script takes the tractor out of the game while the gun's crew boards it: the hitch is
// interrupted first, and the gun keeps the crew not yet aboard in battle order instead of
// sending them after the others into a tractor that is gone.
TEST_F(Towing, ATractorTakenOutOfTheGameLeavesTheGunItsCrewLeft) {
    const Hitching hitching = StartHitch(0.0f);
    const auto& tractor = hitching.tractor;
    const auto& gun = hitching.gun;
    ASSERT_TRUE(RunUntil([&] { return gun->Crew.GetCount() == 1; }));
    Disappear(*tractor);
    ASSERT_TRUE(RunUntil([&] { return tractor->IsDyingOrDead(); }));
    driver_.Run(10);
    EXPECT_EQ(hitching.hitch->GetState(), State::Done);
    EXPECT_EQ(Members(gun->Crew), std::vector<objects::GameObject*>{hitching.crew[0]});
    EXPECT_EQ(gun->UnitBattleState, objects::Unit::UBS_Battle);
    ExpectFree(*gun);
}

const char* const kTowingGolden = HV3_TEST_DATA_DIR "/microai/hitch-tow-resupply.log";

TEST_F(Towing, HitchTowDropAndResupplyMatchTheGoldenTrace) {
    auto tractor = Tractor({40, 0, 0}, 1.0f);
    auto gun = Gun({0, 0, 0});
    auto truck = Place<PwVehicle>({70, 0, 50}, 0.0f, kAmmoTruck);
    truck->SetPlayer(own_);
    truck->CheckMicroAITimeout = 1000;
    truck->CheckSupplyTimeout = 1000;
    std::vector<objects::GameObjectCommandPtr> orders = {Connect(*tractor, gun)};
    std::ostringstream trace;
    std::string last;
    auto record = [&](int tick) {
        std::ostringstream line;
        line << "orders";
        for (const objects::GameObjectCommandPtr& order : orders)
            line << " " << static_cast<int>(order->GetState());
        line << " | tractor " << (tractor->MovingFlags & 0x18000) << " passengers "
             << tractor->Passengers.GetCount() << " child " << bool(tractor->Child)
             << " | gun state " << gun->UnitBattleState << " crew " << gun->Crew.GetCount()
             << " ammo " << gun->GetAmmo1() << " | truck " << truck->MicroAIState << " ammo "
             << truck->Ammo << " away " << bool(truck->GetUnloadedCrewRef());
        if (line.str() == last) return;
        last = line.str();
        char place[96];
        const math::vec3 t = tractor->GetPosition();
        const math::vec3 g = gun->GetPosition();
        std::snprintf(place, sizeof(place), " @ %.2f %.2f %.3f / %.2f %.2f %.3f", t.x, t.z,
                      tractor->CurrentState().Transformation.GetHeading(), g.x, g.z,
                      gun->CurrentState().Transformation.GetHeading());
        trace << tick << " " << last << place << "\n";
    };
    int tick = 0;
    auto runWhile = [&](const objects::GameObjectCommandPtr& order) {
        for (int step = 0;
             step < 400 && (order->GetState() == State::New || order->GetState() == State::Running);
             ++step) {
            driver_.Step();
            record(++tick);
        }
    };
    runWhile(orders.back());
    orders.push_back(new objects::DisconnectCommand(20, objects::DislocationPayload{{60, 0, 60}},
                                                    objects::order_types::kScript));
    orders.back()->Add(*tractor, objects::AddMode::Replace);
    runWhile(orders.back());
    orders.push_back(tractor->MicroAICommands.back());
    runWhile(orders.back());
    gun->Armament.Ammo1 = 0;
    orders.push_back(
        new objects::SupplyCommand(30, objects::ObjectPayload{gun}, objects::order_types::kScript));
    orders.back()->Add(*truck, objects::AddMode::Replace);
    runWhile(orders.back());
    trace << "Random " << math::GetGameRandom().GetState() << "\n";

    if (std::getenv("HV3_WRITE_GOLDEN") != nullptr) std::ofstream(kTowingGolden) << trace.str();
    std::ifstream golden(kTowingGolden);
    ASSERT_TRUE(golden) << kTowingGolden;
    const std::string expected((std::istreambuf_iterator<char>(golden)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(trace.str(), expected);
    EXPECT_EQ(gun->GetAmmo1(), 6);
    EXPECT_FALSE(tractor->HasTowLink());
}

} // namespace
