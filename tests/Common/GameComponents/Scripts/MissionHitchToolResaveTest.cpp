// Hitches of real unit kinds that go on after a load or after a loss: a mission saved while the
// tractor backs onto the gun, its crew half aboard, is loaded and saved by the built tool byte for
// byte and, loaded again here, ends with the gun hitched and its whole crew in the tractor (also
// when saved again a tick after the load), or lets the gun go when the tractor is destroyed or
// the gun's last man is killed on the way; an unhitching saved half-way ends with the crew back.
// A gun whose tractor died while towing or unhitching it, or whose last man was killed as its
// crew boarded, is manned again by the crew left and hitched and unhitched by another tractor;
// saved as it turns to battle after the crew manned it on the march, the tool keeps its state and
// it is hitched once loaded as in a run never saved.
// The order masks go through the tool as play left them: the empty gun's as the tractor backs
// onto it, the tractor's without its tow order half-way through an unhitching. A script's group
// of the tractor and the gun counts them as the tool's load does: the man riding in the tractor
// as its passenger, the gun abandoned on the way as none of its members.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::Unit;
using State = objects::GameObjectCommand::State;
namespace mf = objects::moving_flags;
namespace of = objects::object_flags;

constexpr const wchar_t* kMhTractor = L"Units/tractor.dsc";
constexpr const wchar_t* kMhGun = L"Units/pak.dsc";
constexpr const wchar_t* kMhGunner = L"Units/gunner.dsc";
// The mission's objects: the tractor, the gun with its crew of two, a second tractor.
constexpr std::int32_t kMhTractorId = 1;
constexpr std::int32_t kMhGunId = 2;
constexpr std::int32_t kMhCrewIds[] = {3, 4};
constexpr std::int32_t kMhSecondTractorId = 5;

class MissionHitchToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        WriteCrewSoldier(kMhGunner, L"Gunner", L"gunner.xmdl");
        // The same gunner on his legs: the crew walk back to their gun.
        boost::intrusive_ptr<objects::SoldierDesc> gunner =
            WalkingSoldierDesc(L"Gunner", L"gunner.xmdl");
        gunner->CanBeCrew = true;
        gunner->BoundingRadius = 0.5f;
        gunner->DistanceToDestination = 1.0f;
        WriteDesc(kMhGunner, gunner);

        SaveConnectorModel(L"tractor.xmdl", {-3.0f, 0.0f, 0.0f});
        SaveConnectorModel(L"pak.xmdl", {-2.0f, 0.0f, 0.0f},
                           {L"march_to_battle", L"battle_to_march"});
        WriteDesc(kMhTractor, BackingTractorDesc());
        boost::intrusive_ptr<objects::CannonDesc> gun = HitchedGunDesc(kMhGunner);
        gun->BoundingRadius = 2.0f;
        WriteDesc(kMhGun, gun);

        WriteMission([](const PlayerPtr& player) {
            return std::vector<objects::GameObjectPtr>{
                MakeObject(kMhTractor, {20, 0, 10}, player), MakeObject(kMhGun, {0, 0, 10}, player),
                MakeObject(kMhTractor, {20, 0, -15}, player)};
        });
    }

    // The mission loaded from what was saved last, on open ground, the game generator at 1.
    void LoadOnGround() {
        Reload();
        OpenGround();
        testing_support::TickDriver::SetRandomState(1);
    }
    static objects::GameObjectCommandPtr Order(Unit& unit, objects::GameObjectCommand* order) {
        const objects::GameObjectCommandPtr held(order);
        held->Add(unit, objects::AddMode::Replace);
        return held;
    }
    static objects::GameObjectCommandPtr Hitch(Unit& tractor, const objects::UnitPtr& gun) {
        return Order(tractor, new objects::ConnectCommand(18, objects::ObjectPayload{gun},
                                                          objects::order_types::kScript));
    }
    // The tractor ordered by a script to drop the gun it tows where it stands.
    static objects::GameObjectCommandPtr Unhitch(Unit& tractor) {
        return Order(tractor, new objects::DisconnectCommand(
                                  20, objects::DislocationPayload{tractor.GetPosition()},
                                  objects::order_types::kScript));
    }
    // Ticks until the test holds, at most the limit; whether it came to hold.
    static bool RunUntil(testing_support::TickDriver& driver, const std::function<bool()>& test,
                         int limit = 400) {
        for (int tick = 0; tick < limit && !test(); ++tick)
            driver.Step();
        return test();
    }
    static bool IsOver(const objects::GameObjectCommand& order) {
        return order.GetState() != State::New && order.GetState() != State::Running;
    }
    // The gun hitched by the tractor, by a script's order ticked on to its end.
    static void HitchToTheEnd(testing_support::TickDriver& driver, Unit& tractor,
                              const objects::UnitPtr& gun) {
        const auto hitch = Hitch(tractor, gun);
        ASSERT_TRUE(RunUntil(driver, [&] { return IsOver(*hitch); }));
        ASSERT_EQ(gun->Parent.get(), &tractor);
    }
    // The soldier of the id on the gun, in the tractor or on the map; null when he is gone.
    static objects::GameObjectPtr FindCrewman(std::int32_t id, const Unit& gun,
                                              const Unit* tractor) {
        for (const Unit* holder : {&gun, tractor}) {
            if (holder == nullptr) continue;
            // A unit answers the null object for an id it does not hold.
            const objects::GameObjectPtr member = holder->FindContained(id);
            if (member && member->Id == id) return member;
        }
        return UnitById(id);
    }
    // The tractor, the gun and its crew joined to a group of no side, as a script makes one.
    static boost::intrusive_ptr<scripts::Group> GroupOfNoSide(Unit& tractor, Unit& gun) {
        boost::intrusive_ptr<scripts::Group> group(new scripts::Group);
        group->Name = L"Gunners";
        managers::GroupManager::Instance().Add(group);
        tractor.JoinGroup(group);
        gun.JoinGroup(group);
        return group;
    }
    static bool IsMember(const scripts::Group& group, const Unit& unit) {
        const auto& units = group.GetUnits();
        return std::find(units.begin(), units.end(), &unit) != units.end();
    }
    // A gun out of every change and manoeuvre.
    static void ExpectFree(const Unit& gun) {
        EXPECT_FALSE(gun.MovingFlags & mf::kSwitching);
        EXPECT_FALSE(gun.StateChanger);
        EXPECT_EQ(gun.MicroAIState, Unit::MAS_Free);
        EXPECT_EQ(gun.AimingWholeUnitState, Unit::kAimingWholeUnitNone);
    }
};

TEST_F(MissionHitchToolResave, AHitchSavedWhileTheTractorBacksOntoTheGunGoesOnOnceLoaded) {
    LoadOnGround();
    {
        const auto tractor = UnitById(kMhTractorId);
        const auto gun = UnitById(kMhGunId);
        ASSERT_TRUE(tractor && gun);
        testing_support::TickDriver driver;
        const auto hitch = Hitch(*tractor, gun);
        ASSERT_TRUE(RunUntil(driver, [&] {
            return (tractor->MovingFlags & mf::kHitchPhase) && gun->Crew.GetCount() == 1;
        }));
        ASSERT_EQ(hitch->GetState(), State::Running);
    }
    EXPECT_EQ(ResaveWithTool(), "");

    struct Case {
        const char* name;
        // What happens after the load, before the ticks run on.
        std::function<void(Unit& tractor, Unit& gun)> then;
        bool hitched;
        std::int32_t crewOnGun;
        std::int32_t battleState;
        std::int32_t passengers;
        std::int32_t crewAlive;
    };
    const Case cases[] = {
        {"ticked on", [](Unit&, Unit&) {}, true, 0, Unit::UBS_March, 2, 2},
        // Two ticks on, the last man has boarded and the tractor backs onto the gun.
        {"the tractor destroyed on its way back",
         [](Unit& tractor, Unit&) {
             testing_support::TickDriver().Run(2);
             tractor.Die(objects::GameObject::Remains::Without);
         },
         false, 0, Unit::UBS_March, 0, 2},
        {"the last man on the gun killed at once",
         [](Unit&, Unit& gun) { gun.DamageCrewShare(nullptr, 1000.0f); }, false, 0, Unit::UBS_March,
         1, 1},
        // Last: its save replaces the files the others load.
        {"saved again a tick after the load",
         [this](Unit&, Unit&) {
             testing_support::TickDriver().Step();
             mission_.Save(Mission::RewriteAllPatches);
             LoadOnGround();
         },
         true, 0, Unit::UBS_March, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadOnGround();
        {
            const auto tractor = UnitById(kMhTractorId);
            const auto gun = UnitById(kMhGunId);
            ASSERT_TRUE(tractor && gun);
            // The gun is still on its way to march order, the tractor taking its crew.
            EXPECT_EQ(gun->UnitBattleState, Unit::UBS_ToMarch);
            EXPECT_EQ(gun->StateChanger, tractor);
            EXPECT_EQ(tractor->MovingFlags & (mf::kSwitching | mf::kHitchPhase),
                      mf::kSwitching | mf::kHitchPhase);
            c.then(*tractor, *gun);
        }
        const auto tractor = UnitById(kMhTractorId);
        const auto gun = UnitById(kMhGunId);
        ASSERT_TRUE(gun);
        const objects::GameObjectCommandPtr hitch = tractor ? tractor->GetFrontCommand() : nullptr;
        testing_support::TickDriver driver;
        if (hitch) {
            EXPECT_TRUE(RunUntil(driver, [&] { return IsOver(*hitch); }));
        }
        driver.Run(10);
        EXPECT_EQ(gun->Crew.GetCount(), c.crewOnGun);
        EXPECT_EQ(gun->UnitBattleState, c.battleState);
        EXPECT_FALSE(gun->MovingFlags & mf::kSwitching);
        EXPECT_FALSE(gun->StateChanger);
        if (c.hitched) {
            EXPECT_EQ(hitch->GetState(), State::Done);
            EXPECT_EQ(gun->Parent, tractor);
            EXPECT_EQ(tractor->Child, gun);
            EXPECT_TRUE(tractor->EnabledOrders & objects::order_bits::kTow);
        } else {
            EXPECT_FALSE(gun->Parent);
            ExpectFree(*gun);
        }
        if (tractor) {
            EXPECT_FALSE(tractor->MovingFlags & (mf::kSwitching | mf::kHitchPhase));
            EXPECT_EQ(tractor->Passengers.GetCount(), c.passengers);
        }
        // The crew not killed are alive: on the gun, in the tractor or out on the map.
        std::int32_t alive = 0;
        for (const std::int32_t id : kMhCrewIds) {
            const objects::GameObjectPtr member = FindCrewman(id, *gun, tractor.get());
            if (member && !member->IsDyingOrDead()) ++alive;
        }
        EXPECT_EQ(alive, c.crewAlive);
    }
}

// A hitch saved once the whole crew is aboard the tractor, as it backs onto the empty gun: the gun
// may be neither moved nor turned, as its crew left it, and the tool keeps that byte for byte.
// Loaded again, the gun keeps those orders and the hitch ends with it towed.
TEST_F(MissionHitchToolResave, AHitchSavedWithTheWholeCrewAboardKeepsTheEmptyGunsOrders) {
    namespace ob = objects::order_bits;
    LoadOnGround();
    {
        const auto tractor = UnitById(kMhTractorId);
        const auto gun = UnitById(kMhGunId);
        ASSERT_TRUE(tractor && gun);
        testing_support::TickDriver driver;
        const auto hitch = Hitch(*tractor, gun);
        ASSERT_TRUE(RunUntil(driver, [&] {
            return (tractor->MovingFlags & mf::kHitchPhase) && gun->IsCrewEmpty();
        }));
        ASSERT_EQ(hitch->GetState(), State::Running);
        EXPECT_EQ(tractor->Passengers.GetCount(), 2);
        EXPECT_EQ(gun->EnabledOrders, ob::kBase);
    }
    EXPECT_EQ(ResaveWithTool(), "");
    LoadOnGround();
    const auto tractor = UnitById(kMhTractorId);
    const auto gun = UnitById(kMhGunId);
    ASSERT_TRUE(tractor && gun);
    EXPECT_EQ(gun->EnabledOrders, ob::kBase);
    EXPECT_FALSE(tractor->EnabledOrders & ob::kTow) << "not hitched yet";
    const objects::GameObjectCommandPtr hitch = tractor->GetFrontCommand();
    ASSERT_TRUE(hitch);
    testing_support::TickDriver driver;
    EXPECT_TRUE(RunUntil(driver, [&] { return IsOver(*hitch); }));
    EXPECT_EQ(hitch->GetState(), State::Done);
    EXPECT_EQ(gun->Parent, tractor);
    EXPECT_TRUE(tractor->EnabledOrders & ob::kTow);
    EXPECT_EQ(gun->EnabledOrders, ob::kBase);
}

// An unhitching saved half-way, as the crew gets back onto the gun: the tractor gave up its tow
// order as the unhitching began, and the tool keeps that byte for byte. Loaded again, the
// unhitching ends with the tractor's orders those of the run never saved.
TEST_F(MissionHitchToolResave, AnUnhitchingSavedHalfWayEndsWithTheTractorsOrdersOfAnUnsavedRun) {
    namespace ob = objects::order_bits;
    std::uint32_t unsavedEnd = 0;
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved half-way, through the tool" : "never saved");
        LoadOnGround();
        {
            const auto tractor = UnitById(kMhTractorId);
            const auto gun = UnitById(kMhGunId);
            ASSERT_TRUE(tractor && gun);
            testing_support::TickDriver driver;
            ASSERT_NO_FATAL_FAILURE(HitchToTheEnd(driver, *tractor, gun));
            ASSERT_TRUE(tractor->EnabledOrders & ob::kTow);
            Unhitch(*tractor);
            ASSERT_TRUE(RunUntil(driver, [&] { return gun->Crew.GetCount() == 1; }));
            ASSERT_TRUE(tractor->HasTowLink());
            EXPECT_FALSE(tractor->EnabledOrders & ob::kTow) << "given up as the unhitching began";
            if (!saved) {
                EXPECT_TRUE(RunUntil(driver, [&] { return !tractor->HasTowLink(); }));
                unsavedEnd = tractor->EnabledOrders;
                continue;
            }
        }
        EXPECT_EQ(ResaveWithTool(), "");
        LoadOnGround();
        const auto tractor = UnitById(kMhTractorId);
        const auto gun = UnitById(kMhGunId);
        ASSERT_TRUE(tractor && gun);
        EXPECT_FALSE(tractor->EnabledOrders & ob::kTow);
        testing_support::TickDriver driver;
        EXPECT_TRUE(RunUntil(driver, [&] { return !tractor->HasTowLink(); }));
        EXPECT_EQ(gun->Crew.GetCount(), 2);
        EXPECT_EQ(tractor->EnabledOrders, unsavedEnd);
    }
    EXPECT_FALSE(unsavedEnd & ob::kTow);
}

// An unhitching saved as the crew gets back onto the gun goes on once loaded: the gun stays on its
// way to battle order and takes the rest of its crew back from the tractor.
TEST_F(MissionHitchToolResave, AnUnhitchingSavedAsTheCrewGetsBackGoesOnOnceLoaded) {
    LoadOnGround();
    {
        const auto tractor = UnitById(kMhTractorId);
        const auto gun = UnitById(kMhGunId);
        ASSERT_TRUE(tractor && gun);
        testing_support::TickDriver driver;
        ASSERT_NO_FATAL_FAILURE(HitchToTheEnd(driver, *tractor, gun));
        Unhitch(*tractor);
        ASSERT_TRUE(RunUntil(driver, [&] { return gun->Crew.GetCount() == 1; }));
        ASSERT_EQ(gun->UnitBattleState, Unit::UBS_ToBattle);
        mission_.Save(Mission::RewriteAllPatches);
    }
    LoadOnGround();
    const auto tractor = UnitById(kMhTractorId);
    const auto gun = UnitById(kMhGunId);
    ASSERT_TRUE(tractor && gun);
    EXPECT_EQ(gun->UnitBattleState, Unit::UBS_ToBattle);
    EXPECT_EQ(gun->StateChanger, tractor);
    testing_support::TickDriver driver;
    EXPECT_TRUE(RunUntil(driver, [&] { return !tractor->HasTowLink(); }));
    EXPECT_EQ(gun->Crew.GetCount(), 2);
    EXPECT_EQ(gun->UnitBattleState, Unit::UBS_Battle);
    EXPECT_EQ(tractor->Passengers.GetCount(), 0);
    ExpectFree(*gun);
}

// A gun left empty by a hitch gone wrong is manned again by the crew left, who walk back to it,
// and the second tractor hitches it and drops it where it stands: the gun ends in battle order
// with them aboard.
TEST_F(MissionHitchToolResave, AGunMannedAgainAfterAHitchGoneWrongIsHitchedAndUnhitched) {
    struct Case {
        const char* name;
        // Leaves the gun empty, the crew left out on the map.
        std::function<void(testing_support::TickDriver&, Unit& tractor,
                           const objects::UnitPtr& gun)>
            loss;
        std::int32_t battleState;
        std::int32_t crewLeft;
    };
    const Case cases[] = {
        {"its tractor destroyed while towing it",
         [](testing_support::TickDriver& driver, Unit& tractor, const objects::UnitPtr& gun) {
             HitchToTheEnd(driver, tractor, gun);
             tractor.StartMoving({0, 0, 25}, 1.0f, false);
             driver.Run(10);
             tractor.Die(objects::GameObject::Remains::Without);
         },
         Unit::UBS_March, 2},
        {"its last man killed as its crew boarded the tractor",
         [](testing_support::TickDriver& driver, Unit& tractor, const objects::UnitPtr& gun) {
             const auto hitch = Hitch(tractor, gun);
             ASSERT_TRUE(RunUntil(driver, [&] { return gun->Crew.GetCount() == 1; }));
             gun->DamageCrewShare(nullptr, 1000.0f);
             ASSERT_TRUE(RunUntil(driver, [&] { return IsOver(*hitch); }));
             // The tractor keeps the one aboard until he is let out.
             ASSERT_EQ(tractor.Passengers.GetCount(), 1);
             tractor.UnloadPassenger(tractor.Passengers.GetLastMember());
         },
         Unit::UBS_March, 1},
        {"its tractor destroyed as the unhitching started",
         [](testing_support::TickDriver& driver, Unit& tractor, const objects::UnitPtr& gun) {
             HitchToTheEnd(driver, tractor, gun);
             Unhitch(tractor);
             ASSERT_TRUE(
                 RunUntil(driver, [&] { return gun->UnitBattleState == Unit::UBS_ToBattle; }));
             ASSERT_EQ(gun->Crew.GetCount(), 0);
             tractor.Die(objects::GameObject::Remains::Without);
         },
         Unit::UBS_Battle, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadOnGround();
        testing_support::TickDriver driver;
        const auto first = UnitById(kMhTractorId);
        const auto gun = UnitById(kMhGunId);
        const auto second = UnitById(kMhSecondTractorId);
        ASSERT_TRUE(first && gun && second);
        c.loss(driver, *first, gun);
        if (HasFatalFailure()) return;
        // Those put out are on the map from the next tick.
        driver.Run(2);
        EXPECT_TRUE(gun->IsCrewEmpty());
        EXPECT_EQ(gun->GetPlayer()->AllianceId, 0) << "abandoned";
        EXPECT_EQ(gun->UnitBattleState, c.battleState);
        ExpectFree(*gun);

        // The crew left walk back and man it.
        std::vector<objects::UnitPtr> crew;
        for (const std::int32_t id : kMhCrewIds) {
            const auto member = UnitById(id);
            if (!member || member->IsDyingOrDead()) continue;
            crew.push_back(member);
            Order(*member, new objects::BoardCommand(21, objects::ObjectPayload{gun},
                                                     objects::order_types::kScript));
        }
        ASSERT_EQ(static_cast<std::int32_t>(crew.size()), c.crewLeft);
        ASSERT_TRUE(RunUntil(driver, [&] { return gun->Crew.GetCount() == c.crewLeft; }));
        EXPECT_EQ(gun->GetPlayer(), second->GetPlayer()) << "captured";

        const auto again = Hitch(*second, gun);
        if (!RunUntil(driver, [&] { return IsOver(*again); })) {
            ADD_FAILURE() << "the second hitch never ends";
            continue;
        }
        EXPECT_EQ(again->GetState(), State::Done);
        EXPECT_EQ(gun->Parent, second);
        EXPECT_EQ(second->Passengers.GetCount(), c.crewLeft);
        EXPECT_EQ(gun->UnitBattleState, Unit::UBS_March);

        Unhitch(*second);
        EXPECT_TRUE(RunUntil(driver, [&] { return !second->HasTowLink(); }));
        EXPECT_EQ(gun->Crew.GetCount(), c.crewLeft);
        EXPECT_EQ(gun->UnitBattleState, Unit::UBS_Battle);
        EXPECT_EQ(second->Passengers.GetCount(), 0);
        ExpectFree(*gun);
    }
}

// The group's counters are taken by its script in play and taken again by the tool's load: the
// man riding in the tractor is one of its passengers in both, no longer the gun's crew.
TEST_F(MissionHitchToolResave, AGroupCountsTheGunnerRidingInTheTractorAsTheToolsLoadDoes) {
    LoadOnGround();
    const auto tractor = UnitById(kMhTractorId);
    const auto gun = UnitById(kMhGunId);
    ASSERT_TRUE(tractor && gun);
    const auto group = GroupOfNoSide(*tractor, *gun);
    ASSERT_EQ(group->GetUnits().size(), 4u);
    testing_support::TickDriver driver;
    const auto hitch = Hitch(*tractor, gun);
    ASSERT_TRUE(RunUntil(driver, [&] { return tractor->Passengers.GetCount() == 1; }));
    ASSERT_EQ(gun->Crew.GetCount(), 1);
    EXPECT_EQ(tractor->Passengers.GetMember(0)->GameObjectFlags & (of::kCrew | of::kPassenger),
              of::kPassenger);
    group->UpdateUnitCounters();
    EXPECT_EQ(group->CrewCounter, 1);
    EXPECT_EQ(group->CargoCounter, 1);

    EXPECT_EQ(ResaveWithTool(), "");
}

// The gun whose last man is killed as its crew boards is abandoned and leaves the group: the
// group lets go of it in play as the tool's load, which finds it in no group, does.
TEST_F(MissionHitchToolResave, AGunAbandonedOnTheWayIsNoLongerCountedByItsGroup) {
    LoadOnGround();
    const auto tractor = UnitById(kMhTractorId);
    const auto gun = UnitById(kMhGunId);
    ASSERT_TRUE(tractor && gun);
    const auto group = GroupOfNoSide(*tractor, *gun);
    testing_support::TickDriver driver;
    const auto hitch = Hitch(*tractor, gun);
    ASSERT_TRUE(RunUntil(driver, [&] { return gun->Crew.GetCount() == 1; }));
    gun->DamageCrewShare(nullptr, 1000.0f);
    ASSERT_TRUE(RunUntil(driver, [&] { return IsOver(*hitch); }));
    driver.Run(2);
    ASSERT_EQ(gun->GetPlayer()->AllianceId, 0) << "abandoned";
    EXPECT_FALSE(gun->GetGroupRef());
    EXPECT_FALSE(IsMember(*group, *gun));
    EXPECT_TRUE(IsMember(*group, *tractor));
    group->UpdateUnitCounters();
    // A load starts the mission, which counts the losses afresh: the tool's save holds none of
    // the gunner's, and neither does this one.
    managers::ObjectManager::Instance().ResetLostCounters();

    EXPECT_EQ(ResaveWithTool(), "");
}

// A gun its crew mans again on the march turns to battle, and stays so until a hitch asks
// whether it is in battle order. Saved in that while, the tool keeps it byte for byte; loaded
// again, the gun is still turning to battle and the second tractor hitches and drops it as in a
// run never saved.
TEST_F(MissionHitchToolResave, AGunMannedOnTheMarchIsSavedTurningToBattleAndHitchedOnceLoaded) {
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved turning to battle, through the tool" : "never saved");
        LoadOnGround();
        {
            testing_support::TickDriver driver;
            const auto first = UnitById(kMhTractorId);
            const auto gun = UnitById(kMhGunId);
            ASSERT_TRUE(first && gun);
            ASSERT_NO_FATAL_FAILURE(HitchToTheEnd(driver, *first, gun));
            first->StartMoving({0, 0, 25}, 1.0f, false);
            driver.Run(10);
            first->Die(objects::GameObject::Remains::Without);
            driver.Run(2);
            ASSERT_EQ(gun->UnitBattleState, Unit::UBS_March);
            for (const std::int32_t id : kMhCrewIds) {
                const auto member = UnitById(id);
                ASSERT_TRUE(member);
                Order(*member, new objects::BoardCommand(21, objects::ObjectPayload{gun},
                                                         objects::order_types::kScript));
            }
            ASSERT_TRUE(RunUntil(driver, [&] { return gun->Crew.GetCount() == 2; }));
            driver.Run(5);
            ASSERT_EQ(gun->UnitBattleState, Unit::UBS_ToBattle);
            EXPECT_FALSE(gun->StateChanger);
        }
        if (saved) {
            // A load starts the mission, which counts the losses afresh: the tool's save holds
            // not the first tractor's, and neither does this one.
            managers::ObjectManager::Instance().ResetLostCounters();
            EXPECT_EQ(ResaveWithTool(), "");
            LoadOnGround();
        }
        const auto gun = UnitById(kMhGunId);
        const auto second = UnitById(kMhSecondTractorId);
        ASSERT_TRUE(gun && second);
        EXPECT_EQ(gun->UnitBattleState, Unit::UBS_ToBattle);
        EXPECT_EQ(gun->Crew.GetCount(), 2);
        ExpectFree(*gun);

        testing_support::TickDriver driver;
        const auto hitch = Hitch(*second, gun);
        ASSERT_TRUE(RunUntil(driver, [&] { return IsOver(*hitch); }));
        EXPECT_EQ(hitch->GetState(), State::Done);
        EXPECT_EQ(gun->Parent, second);
        EXPECT_EQ(gun->UnitBattleState, Unit::UBS_March);
        EXPECT_EQ(second->Passengers.GetCount(), 2);
        Unhitch(*second);
        EXPECT_TRUE(RunUntil(driver, [&] { return !second->HasTowLink(); }));
        EXPECT_EQ(gun->UnitBattleState, Unit::UBS_Battle);
        EXPECT_EQ(gun->Crew.GetCount(), 2);
        ExpectFree(*gun);
    }
}

} // namespace
