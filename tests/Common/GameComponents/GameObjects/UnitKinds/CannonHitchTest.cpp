// A hitch given up while the gun's crew boards the tractor. The player's order to the tractor
// waits behind the hitch; a script's ends it, and the crew boards on until the gun stands empty
// in march order, still its side's. Manned again, by its crew sent back from the tractor or by
// infantry it recruits, the gun is in battle order: it fires at an enemy by itself, takes the
// player's orders, and is hitched and dropped again. A hitch that ends before the crew boards,
// also one a script's order to the gun cuts off, leaves the gun in battle order, firing by itself.
// The gun's orders follow its crew boarding the tractor and back; a tractor that loses its gun
// otherwise than by unhitching it gives up its tow order.
#include <cstdint>
#include <functional>
#include <vector>

#include "CannonWorld.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Supply.h"

#include <gtest/gtest.h>

namespace {

using State = objects::GameObjectCommand::State;
using objects::Unit;
namespace mf = objects::moving_flags;
using objects::microai_flags::kNotReadyToFire;

constexpr const wchar_t* kChInfantry = L"Units/infantry.dsc";

class CannonHitch : public cannon_testing::CannonWorld {
protected:
    static constexpr std::int32_t kCrew = 3;

    CannonHitch() {
        // The lines of fire are traced over this map's visibility grid.
        map_.GetVisibilityMap().Resize();
        auto& tractor = static_cast<objects::UnitDesc&>(cannon_testing::LU::Desc(kTractor));
        tractor.ConnectorLocator = 0;
        tractor.Passengers = kCrew;
        tractor.PassengersDescriptors.resize(kCrew);
        tractor.TerrainDescriptors[0].MaxSpeed = 0.5f;
        tractor.TerrainDescriptors[0].MaxAcceleration = 0.1f;
        tractor.MaxTurnSpeed = 0.2f;
        tractor.TurnAcceleration = 0.05f;
        tractor.DistanceToDestination = 2.0f;
        tractor.BoundingRadius = 3.0f;
        objects::CannonDesc& gun = GunDesc();
        // The armament model's loose locator, at the gun's centre, is its hitch.
        gun.ConnectorLocator = 4;
        gun.UnloadDelay = 3;
        gun.MaxTurnSpeed = 0.2f;
        gun.TurnAcceleration = 0.05f;
        gun.AlarmRange = 120.0f;
        gun.MicroAIMinTimeout = 5;
        gun.MicroAIMaxTimeout = 20;
        // The armament model has no march and battle groups.
        gun.BattleFrameGroupId = -1;
        gun.MarchFrameGroupId = -1;

        // Infantry that a gun recruits: no tank crewmen.
        boost::intrusive_ptr<objects::SoldierDesc> infantry(new objects::SoldierDesc);
        infantry->Name = L"Infantry";
        infantry->ModelFile = L"infantry.xmdl";
        infantry->Health = 10.0f;
        infantry->BoundingRadius = 0.5f;
        infantry->DistanceToDestination = 1.0f;
        infantry->TerrainDescriptors[0].MaxSpeed = 0.5f;
        infantry->TerrainDescriptors[0].MaxAcceleration = 0.1f;
        world_.WriteDesc(kChInfantry, infantry);
        cannon_testing::LU::GiveLuModel(kChInfantry, cannon_testing::LU::SoldierModelShape());
    }

    boost::intrusive_ptr<objects::Vehicle> HitchingTractor(const math::vec3& point) {
        auto tractor = Tractor(point, 1.0f);
        GiveConnector(*tractor, {-3.0f, 0, 0});
        tractor->ReinitializeFromDesc();
        return tractor;
    }
    // An armed gun searching for targets only when told.
    boost::intrusive_ptr<cannon_testing::Cannon> QuietGun(const math::vec3& point) {
        // The guns of the gun made before are the desc's: the next one is built again.
        GunDesc().Armament.GunDescs.clear();
        auto gun = ArmedGun(point);
        gun->CheckMicroAITimeout = 1000;
        gun->CheckGroupMAITimeout = 1000;
        gun->CheckSupplyTimeout = 1000;
        return gun;
    }
    static objects::GameObjectCommandPtr Order(Unit& unit, objects::GameObjectCommand* order) {
        const objects::GameObjectCommandPtr held(order);
        held->Add(unit, objects::AddMode::Replace);
        return held;
    }
    static objects::GameObjectCommandPtr Hitch(Unit& tractor, const objects::UnitPtr& gun,
                                               std::int32_t origin) {
        return Order(tractor, new objects::ConnectCommand(18, objects::ObjectPayload{gun}, origin));
    }
    static bool IsOver(const objects::GameObjectCommand& order) {
        return order.GetState() != State::New && order.GetState() != State::Running;
    }
    // Ticks until the test holds, at most the limit; whether it came to hold.
    bool RunUntil(const std::function<bool()>& test, int limit = 400) {
        for (int tick = 0; tick < limit && !test(); ++tick)
            driver_.Step();
        return test();
    }
    // The unit ordered by the origin to move to cell (3, 4).
    static objects::GameObjectCommandPtr MoveAway(Unit& unit, std::int32_t origin) {
        return Order(unit,
                     new objects::ChangeDislocationCommand(11, {CellPoint(3, 4), 0.0f}, origin));
    }
    // An enemy seen at the point: the gun, searching for targets once, aims its gun at it.
    void ExpectFiresByItselfAt(cannon_testing::Cannon& gun, const math::vec3& point) {
        const auto enemy = Enemy(point);
        SeeEnemies({enemy});
        gun.CheckMicroAITimeout = 0;
        driver_.Step();
        EXPECT_EQ(gun.MicroAITarget, enemy);
        EXPECT_EQ(gun.Armament.Guns[0].TargetObject, enemy);
        SeeEnemies({});
        Remove(enemy);
    }
    // The hitch of the gun by a script, run until the first of its crew is aboard the tractor.
    objects::GameObjectCommandPtr HitchUntilOneAboard(Unit& tractor, const objects::UnitPtr& gun) {
        const auto hitch = Hitch(tractor, gun, objects::order_types::kScript);
        EXPECT_TRUE(RunUntil([&] { return tractor.Passengers.GetCount() == 1; }));
        EXPECT_EQ(hitch->GetState(), State::Running);
        EXPECT_EQ(gun->UnitBattleState, Unit::UBS_ToMarch);
        return hitch;
    }
    // A gun short of rounds beside a box, one of its crew sent to it by the gun itself; the
    // rounds come slowly, one in ten ticks, so that the fetch outlasts a hitch.
    boost::intrusive_ptr<cannon_testing::Cannon> FetchingGun(const math::vec3& point,
                                                             objects::GameObjectPtr& box) {
        cannon_testing::LU::Desc(kAmmoBox).SupplyingRate = 0.1f;
        const auto gun = QuietGun(point);
        gun->Armament.Ammo1 = 0;
        gun->CheckSupplyTimeout = 0;
        const auto supply =
            Place<objects::Supply>(point + math::vec3(0.0f, 0.0f, 4.0f), 0.0f, kAmmoBox);
        supply->Ammo = 100;
        box = supply;
        driver_.Step();
        EXPECT_TRUE(gun->GetUnloadedCrewRef()) << "sent to the box by the gun itself";
        return gun;
    }
};

TEST_F(CannonHitch, APlayersOrderToTheTractorWaitsUntilTheGunIsHitched) {
    const auto tractor = HitchingTractor(CellPoint(3, 2));
    const auto gun = QuietGun(CellPoint(2, 2));
    const auto hitch = HitchUntilOneAboard(*tractor, gun);
    const auto move = MoveAway(*tractor, objects::order_types::kInterface);
    EXPECT_EQ(tractor->MicroAICommands.back(), move) << "queued behind the hitch";
    EXPECT_TRUE(RunUntil([&] { return IsOver(*hitch); }));
    EXPECT_EQ(hitch->GetState(), State::Done);
    EXPECT_EQ(tractor->Child, gun);
    EXPECT_EQ(tractor->Passengers.GetCount(), kCrew);
    EXPECT_TRUE(RunUntil([&] { return IsOver(*move); }));
    EXPECT_EQ(move->GetState(), State::Done);
    EXPECT_EQ(tractor->Child, gun) << "towed along";
    tractor->DetachChild();
}

// The gun's orders follow its crew as they board the tractor, as on any crew change: with a man
// fewer than the two that drag it, it may no longer be moved; empty, not even turned. Unhitched,
// its crew back aboard, it may be again.
TEST_F(CannonHitch, TheGunsOrdersFollowItsCrewBoardingTheTractorAndBack) {
    namespace ob = objects::order_bits;
    const auto tractor = HitchingTractor(CellPoint(3, 2));
    const auto gun = QuietGun(CellPoint(2, 2));
    // Dragged as well as turned by its crew.
    gun->AvailableOrders |= ob::kMove | ob::kRotate;
    gun->UpdateMoveAbility();
    ASSERT_EQ(gun->EnabledOrders & (ob::kMove | ob::kRotate), ob::kMove | ob::kRotate);
    const auto hitch = Hitch(*tractor, gun, objects::order_types::kScript);
    // The gun's movement orders by the crew left aboard it, as each one leaves.
    const std::uint32_t byCrew[] = {0u, ob::kRotate, ob::kMove | ob::kRotate,
                                    ob::kMove | ob::kRotate};
    std::int32_t seen = kCrew;
    ASSERT_TRUE(RunUntil([&] {
        const std::int32_t aboard = CrewAboard(*gun);
        if (aboard != seen) {
            seen = aboard;
            EXPECT_EQ(gun->EnabledOrders & (ob::kMove | ob::kRotate), byCrew[aboard])
                << aboard << " aboard";
        }
        return IsOver(*hitch);
    }));
    ASSERT_EQ(hitch->GetState(), State::Done);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(gun->EnabledOrders, ob::kBase);

    Order(*tractor,
          new objects::DisconnectCommand(20, objects::DislocationPayload{tractor->GetPosition()},
                                         objects::order_types::kScript));
    ASSERT_TRUE(RunUntil([&] { return !tractor->HasTowLink(); }));
    EXPECT_EQ(CrewAboard(*gun), kCrew);
    EXPECT_EQ(gun->EnabledOrders & (ob::kMove | ob::kRotate), ob::kMove | ob::kRotate);
}

// A tractor that loses the gun it tows otherwise than by unhitching it gives up its tow order
// with it, as an unhitching does: it has nothing left to drop.
TEST_F(CannonHitch, ATractorThatLosesItsGunGivesUpItsTowOrder) {
    namespace ob = objects::order_bits;
    struct Case {
        const char* what;
        std::function<void(Unit& tractor, Unit& gun)> loss;
    };
    const Case cases[] = {
        {"the gun destroyed",
         [](Unit&, Unit& gun) { gun.Die(objects::GameObject::Remains::With); }},
        {"the gun taken out of the game by a script",
         [](Unit&, Unit& gun) {
             Order(gun, new objects::DisappearCommand(objects::script_order_ids::kDie, {},
                                                      objects::order_types::kScript));
         }},
        {"its crew killed aboard the tractor",
         [](Unit& tractor, Unit&) { tractor.DamagePassengers(nullptr, 1000.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto tractor = HitchingTractor(CellPoint(3, 2));
        const auto gun = QuietGun(CellPoint(2, 2));
        const auto hitch = Hitch(*tractor, gun, objects::order_types::kScript);
        ASSERT_TRUE(RunUntil([&] { return IsOver(*hitch); }));
        ASSERT_EQ(tractor->Child, gun);
        ASSERT_TRUE(tractor->EnabledOrders & ob::kTow);
        c.loss(*tractor, *gun);
        driver_.Run(2);
        EXPECT_FALSE(tractor->Child);
        EXPECT_FALSE(tractor->EnabledOrders & ob::kTow);
        Remove(tractor);
        if (!gun->IsDyingOrDead() && !gun->HasDisappeared()) Remove(gun);
    }
}

TEST_F(CannonHitch, AGunLeftByAHitchAScriptGaveUpFightsAndIsTowedOnceMannedAgain) {
    struct Case {
        const char* name;
        // Puts soldiers back on the empty gun.
        std::function<void(Unit& tractor, const objects::UnitPtr& gun)> reman;
        // Who rides in the tractor once the gun is manned again.
        std::int32_t leftInTractor;
    };
    const Case cases[] = {
        {"its crew let out by the player and sent back to it",
         [this](Unit& tractor, const objects::UnitPtr& gun) {
             const std::vector<objects::GameObjectPtr> crew = tractor.Passengers.Members;
             const auto unload = Order(
                 tractor, new objects::UnloadAllCommand(25, {}, objects::order_types::kInterface));
             ASSERT_TRUE(RunUntil([&] { return IsOver(*unload); }));
             ASSERT_EQ(unload->GetState(), State::Done);
             for (const objects::GameObjectPtr& member : crew)
                 Order(*objects::AsUnit(member.get()),
                       new objects::BoardCommand(21, objects::ObjectPayload{gun},
                                                 objects::order_types::kInterface));
         },
         0},
        {"infantry around recruited by it",
         [this](Unit&, const objects::UnitPtr& gun) {
             for (int i = 0; i < kCrew; ++i)
                 Place<objects::Soldier>(gun->GetPosition() + math::vec3(-8.0f, 0, 3.0f * i), 0.0f,
                                         kChInfantry)
                     ->SetPlayer(own_);
             // Soldiers answer a call once they have idled a while.
             driver_.Run(50);
             gun->CheckGroupMAITimeout = 0;
         },
         kCrew},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tractor = HitchingTractor(CellPoint(3, 2));
        const auto gun = QuietGun(CellPoint(2, 2));
        const std::vector<objects::GameObjectPtr> crew = gun->Crew.Members;
        const auto hitch = HitchUntilOneAboard(*tractor, gun);
        const auto move = MoveAway(*tractor, objects::order_types::kScript);
        ASSERT_TRUE(RunUntil([&] { return IsOver(*move); }));
        EXPECT_EQ(hitch->GetState(), State::Done);
        // The crew boarded on: an empty gun in march order, not towed, and still ours.
        EXPECT_EQ(tractor->Passengers.Members,
                  (std::vector<objects::GameObjectPtr>{crew[2], crew[1], crew[0]}));
        EXPECT_FALSE(tractor->MovingFlags & (mf::kSwitching | mf::kHitchPhase));
        EXPECT_TRUE(gun->IsCrewEmpty());
        EXPECT_EQ(gun->UnitBattleState, Unit::UBS_March);
        EXPECT_TRUE(gun->MicroAIFlags & kNotReadyToFire);
        EXPECT_FALSE(gun->MovingFlags & mf::kSwitching);
        EXPECT_FALSE(gun->StateChanger);
        EXPECT_EQ(gun->MicroAIState, Unit::MAS_Free);
        EXPECT_FALSE(gun->Parent);
        EXPECT_EQ(gun->GetPlayer(), own_);

        c.reman(*tractor, gun);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(RunUntil([&] { return gun->Crew.GetCount() == kCrew; }));
        EXPECT_EQ(tractor->Passengers.GetCount(), c.leftInTractor);
        EXPECT_EQ(gun->UnitBattleState, Unit::UBS_ToBattle);
        EXPECT_FALSE(gun->MicroAIFlags & kNotReadyToFire);

        // It fires at an enemy it sees.
        ExpectFiresByItselfAt(*gun, CellPoint(1, 2));

        // The player's turn is taken and carried out.
        const auto turn = Order(*gun, new objects::RotateCommand(14, {CellPoint(2, 4)},
                                                                 objects::order_types::kInterface));
        EXPECT_EQ(gun->GetFrontCommand(), turn);
        EXPECT_TRUE(RunUntil([&] { return IsOver(*turn); }));
        EXPECT_EQ(turn->GetState(), State::Done);

        // The player has it hitched and dropped where the tractor stands.
        const auto again = Hitch(*tractor, gun, objects::order_types::kInterface);
        ASSERT_TRUE(RunUntil([&] { return IsOver(*again); }, 600));
        EXPECT_EQ(again->GetState(), State::Done);
        EXPECT_EQ(gun->Parent, tractor);
        EXPECT_EQ(tractor->Passengers.GetCount(), kCrew);
        Order(*tractor, new objects::DisconnectCommand(
                            20, objects::DislocationPayload{tractor->GetPosition()},
                            objects::order_types::kInterface));
        EXPECT_TRUE(RunUntil([&] { return !tractor->HasTowLink(); }));
        EXPECT_EQ(gun->Crew.GetCount(), kCrew);
        EXPECT_EQ(gun->UnitBattleState, Unit::UBS_Battle);
        EXPECT_FALSE(gun->MicroAIFlags & kNotReadyToFire);
        EXPECT_FALSE(gun->MovingFlags & mf::kSwitching);
        EXPECT_EQ(tractor->Passengers.GetCount(), 0);
        Remove(gun);
        Remove(tractor);
    }
}

// A hitch that ends before the gun's crew boards, while both turn away from each other: given
// up for a script's order to the tractor, for the tractor taken out of the game by a script or
// for its tracks destroyed, or cut off by a script's order to the gun, which stops its turn. The
// gun stays in battle order with its whole crew and fires at an enemy by itself.
TEST_F(CannonHitch, AGunLeftBeforeItsCrewBoardsFiresByItself) {
    struct Case {
        const char* name;
        std::function<void(Unit& tractor, Unit& gun)> end;
    };
    const Case cases[] = {
        {"a script's order to the tractor",
         [](Unit& tractor, Unit&) { MoveAway(tractor, objects::order_types::kScript); }},
        {"the tractor made to disappear by a script",
         [](Unit& tractor, Unit&) {
             Order(tractor, new objects::DisappearCommand(objects::script_order_ids::kDie, {},
                                                          objects::order_types::kScript));
         }},
        {"the tractor's tracks destroyed",
         [](Unit& tractor, Unit&) {
             tractor.RuntimeFlags |= objects::runtime_flags::kLeftTrackDestroyed;
             tractor.UpdateMoveAbility();
         }},
        {"a script's cancel to the gun",
         [](Unit&, Unit& gun) {
             Order(gun, new objects::CancelCommand(7, {}, objects::order_types::kScript));
         }},
        {"a script's turn for the gun",
         [](Unit&, Unit& gun) {
             Order(gun, new objects::RotateCommand(14, {CellPoint(2, 4)},
                                                   objects::order_types::kScript));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tractor = HitchingTractor(CellPoint(3, 2));
        const auto gun = QuietGun(CellPoint(2, 2));
        const auto hitch = Hitch(*tractor, gun, objects::order_types::kScript);
        ASSERT_TRUE(RunUntil([&] { return (tractor->MovingFlags & mf::kSwitching) != 0; }));
        ASSERT_EQ(gun->Crew.GetCount(), kCrew);
        c.end(*tractor, *gun);
        ASSERT_TRUE(RunUntil([&] {
            return hitch->GetState() == State::Done || hitch->GetState() == State::Failed;
        }));
        EXPECT_EQ(hitch->GetState(), State::Done);
        driver_.Run(2);
        EXPECT_EQ(gun->Crew.GetCount(), kCrew);
        EXPECT_EQ(gun->UnitBattleState, Unit::UBS_Battle);
        EXPECT_FALSE(gun->MovingFlags & mf::kSwitching);
        EXPECT_FALSE(gun->MicroAIFlags & kNotReadyToFire);

        // Ahead of the gun, which had not yet turned its trail to the tractor.
        ExpectFiresByItselfAt(*gun, CellPoint(4, 3));
        Remove(gun);
        if (!tractor->IsDyingOrDead()) Remove(tractor);
    }
}

// A gun short of rounds has sent one of its crew to a box beside it by itself when a tractor,
// by the player's order or a script's, comes to hitch it. The gun's change to march order takes
// him aboard the tractor first, straight from the box: he carries no more, and the fetch he ran
// ends with him. Put out again, by the tractor's unload order or back on the gun at the unhitch
// and out with the rest, he is as free as the others: selectable, looking for targets by
// himself and walking where the player sends him.
TEST_F(CannonHitch, ACrewMemberOutForRoundsGoesAlongAsOneOfTheCrew) {
    struct Case {
        const char* name;
        std::int32_t hitchOrigin;
        // The crew back on the gun at the unhitch and put out by a script, else put out of
        // the tractor by the player.
        bool unhitch;
    };
    const Case cases[] = {{"hitched by the player, out by the tractor's unload order",
                           objects::order_types::kInterface, false},
                          {"hitched by a script, back on the gun and out with the rest",
                           objects::order_types::kScript, true}};
    namespace of = objects::object_flags;
    using objects::microai_flags::kUnloadingBoxes;
    // The rest of the crew board the tractor slowly enough for the gun's last round to fall
    // due meanwhile.
    GunDesc().UnloadDelay = 20;
    // The side's soldiers are the player's to select, and keep a look-out.
    object_testing::ObjectWorld::MakeCurrent(own_);
    static_cast<objects::UnitDesc&>(cannon_testing::LU::Desc(kCrewman)).AlarmRange = 40.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tractor = HitchingTractor(CellPoint(3, 2));
        objects::GameObjectPtr box;
        const auto gun = FetchingGun(CellPoint(2, 2), box);
        const objects::UnitPtr man = gun->GetUnloadedCrewRef();
        ASSERT_TRUE(man);
        std::vector<objects::UnitPtr> crew{man};
        for (const objects::GameObjectPtr& member : gun->Crew.Members)
            crew.push_back(objects::AsUnitPtr(member));

        const auto hitch = Hitch(*tractor, gun, c.hitchOrigin);
        ASSERT_TRUE(RunUntil([&] { return tractor->Passengers.GetCount() == 1; }));
        ASSERT_EQ(tractor->Passengers.Members.front(), objects::GameObjectPtr(man));
        EXPECT_FALSE(gun->GetUnloadedCrewRef());
        EXPECT_TRUE(man->GameObjectFlags & of::kSelectable);
        EXPECT_FALSE(man->MicroAIFlags & kUnloadingBoxes);
        auto* carrier = dynamic_cast<objects::Soldier*>(man.get());
        ASSERT_NE(carrier, nullptr);
        EXPECT_EQ(carrier->ActionState, objects::Soldier::SAS_Crew) << "he carries nothing";
        // No rounds come over once their bearer is gone; the last one due does not end the
        // fetch in the middle of the change, which goes on until the gun is hitched.
        EXPECT_FALSE(gun->Callbacks & objects::callback_kinds::kSupply);
        gun->Armament.Ammo1 = gun->GetMaxAmmo1() - 1;
        ASSERT_TRUE(RunUntil([&] { return IsOver(*hitch); }));
        EXPECT_EQ(hitch->GetState(), State::Done);
        EXPECT_EQ(gun->Parent, tractor);
        EXPECT_EQ(tractor->Passengers.GetCount(), kCrew);
        EXPECT_EQ(gun->GetAmmo1(), gun->GetMaxAmmo1() - 1);

        objects::GameObjectCommandPtr out;
        if (c.unhitch) {
            Order(*tractor, new objects::DisconnectCommand(
                                20, objects::DislocationPayload{tractor->GetPosition()},
                                objects::order_types::kScript));
            ASSERT_TRUE(RunUntil([&] { return !tractor->HasTowLink(); }));
            EXPECT_TRUE(gun->Crew.Contains(man.get()));
            EXPECT_EQ(gun->Crew.GetCount(), kCrew);
            EXPECT_TRUE(man->GameObjectFlags & of::kSelectable);
            EXPECT_FALSE(man->MicroAIFlags & kUnloadingBoxes);
            out = Order(*gun,
                        new objects::UnloadAllScriptCommand(25, {}, objects::order_types::kScript));
        } else {
            out = Order(*tractor,
                        new objects::UnloadAllCommand(25, {}, objects::order_types::kInterface));
        }
        ASSERT_TRUE(RunUntil(
            [&] { return out->GetState() == State::Done || out->GetState() == State::Failed; }));
        EXPECT_EQ(out->GetState(), State::Done);

        // Each of them free, and on the look-out for an enemy in sight. The riflemen of this
        // world carry no gun: given leave to fire, each counts the enemy his search finds.
        const auto enemy = Enemy(gun->GetPosition() + math::vec3(-12.0f, 0.0f, 0.0f));
        SeeEnemies({enemy});
        for (const objects::UnitPtr& member : crew) {
            ASSERT_FALSE(member->GetHolder());
            EXPECT_FALSE(member->GameObjectFlags & of::kCrew);
            EXPECT_TRUE(member->GameObjectFlags & of::kSelectable);
            EXPECT_FALSE(member->MicroAIFlags & kUnloadingBoxes);
            member->CheckMicroAITimeout = 0;
            member->AbilityFlags |= objects::ability_flags::kCanFire;
        }
        driver_.Step();
        for (const objects::UnitPtr& member : crew)
            EXPECT_EQ(member->VisibleEnemyCount, 1)
                << (member == man ? "the one from the box" : "");
        SeeEnemies({});
        Remove(enemy);

        const math::vec3 goal = man->GetPosition() + math::vec3(0.0f, 0.0f, 6.0f);
        const auto walk = Order(*man, new objects::ChangeDislocationCommand(
                                          11, {goal, 0.0f}, objects::order_types::kInterface));
        ASSERT_TRUE(RunUntil([&] { return IsOver(*walk); }));
        EXPECT_EQ(walk->GetState(), State::Done);
        EXPECT_LT((man->GetPosition() - goal).Length(), 1.5f);

        for (const objects::UnitPtr& member : crew)
            Remove(member);
        Remove(box);
        Remove(gun);
        Remove(tractor);
    }
}

// The gun's own fetch of rounds ends just as its change to march order begins, before the first
// of its crew boards: the gun is full, or the box is destroyed or gone. The change goes on: the
// man called back to his seat boards with the others, and the gun is hitched. A fetch going on
// is the control.
TEST_F(CannonHitch, AFetchEndingAsTheChangeToMarchBeginsLeavesTheHitchToGoOn) {
    struct Case {
        const char* name;
        std::function<void(Unit& gun, objects::GameObject& box)> end;
    };
    const Case cases[] = {
        {"the fetch goes on", [](Unit&, objects::GameObject&) {}},
        {"the gun is full",
         [](Unit& gun, objects::GameObject&) {
             gun.Armament.Ammo1 = gun.GetMaxAmmo1();
             gun.Armament.Ammo2 = gun.GetMaxAmmo2();
             gun.Ammo = gun.GetMaxAmmo();
         }},
        {"the box is destroyed",
         [](Unit&, objects::GameObject& box) { box.Die(objects::GameObject::Remains::Without); }},
        {"a script makes the box disappear",
         [](Unit&, objects::GameObject& box) { box.Disappear(); }},
    };
    // The change takes its first man only after a while.
    GunDesc().UnloadDelay = 20;
    for (const std::int32_t origin :
         {objects::order_types::kInterface, objects::order_types::kScript}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(origin == objects::order_types::kInterface ? "the player's hitch"
                                                                    : "a script's hitch");
            const auto tractor = HitchingTractor(CellPoint(3, 2));
            objects::GameObjectPtr box;
            const auto gun = FetchingGun(CellPoint(2, 2), box);
            const objects::UnitPtr man = gun->GetUnloadedCrewRef();
            ASSERT_TRUE(man);
            const auto hitch = Hitch(*tractor, gun, origin);
            ASSERT_TRUE(RunUntil([&] { return gun->UnitBattleState == Unit::UBS_ToMarch; }, 600));
            ASSERT_EQ(tractor->Passengers.GetCount(), 0);
            ASSERT_EQ(gun->GetUnloadedCrewRef(), man);
            c.end(*gun, *box);
            ASSERT_TRUE(RunUntil([&] { return IsOver(*hitch); }, 600));
            EXPECT_EQ(hitch->GetState(), State::Done);
            EXPECT_EQ(gun->Parent, tractor);
            EXPECT_EQ(tractor->Child, gun);
            EXPECT_EQ(tractor->Passengers.GetCount(), kCrew);
            EXPECT_TRUE(tractor->Passengers.Contains(man.get()));
            EXPECT_EQ(gun->Crew.GetCount(), 0);
            EXPECT_FALSE(gun->GetUnloadedCrewRef());
            EXPECT_EQ(gun->UnitBattleState, Unit::UBS_March);
            EXPECT_FALSE(gun->StateChanger);
            EXPECT_FALSE(gun->Callbacks & objects::callback_kinds::kSupply);
            tractor->DetachChild();
            tractor->Passengers.ForEachMember(
                [this](objects::GameObject& member) { Remove(objects::GameObjectPtr(&member)); });
            if (!box->IsDyingOrDead()) Remove(box);
            Remove(gun);
            Remove(tractor);
        }
    }
}

// One of them killed out at the box while the tractor comes: the change to march order takes
// the others aboard, not his body, and the gun is hitched with them.
TEST_F(CannonHitch, ACrewMemberKilledOutForRoundsIsNotTakenAboard) {
    const auto tractor = HitchingTractor(CellPoint(3, 2));
    objects::GameObjectPtr box;
    const auto gun = FetchingGun(CellPoint(2, 2), box);
    const objects::UnitPtr man = gun->GetUnloadedCrewRef();
    ASSERT_TRUE(man);
    const auto hitch = Hitch(*tractor, gun, objects::order_types::kInterface);
    driver_.Run(20);
    ASSERT_EQ(gun->UnitBattleState, Unit::UBS_Battle) << "still before the change";
    man->Die(objects::GameObject::Remains::With);
    ASSERT_TRUE(RunUntil([&] { return IsOver(*hitch); }));
    EXPECT_EQ(hitch->GetState(), State::Done);
    EXPECT_EQ(gun->Parent, tractor);
    EXPECT_FALSE(tractor->Passengers.Contains(man.get()));
    EXPECT_EQ(tractor->Passengers.GetCount(), kCrew - 1);
    EXPECT_NE(man->GetHolder(), objects::GameObjectPtr(tractor));
    EXPECT_FALSE(gun->GetUnloadedCrewRef());
    EXPECT_FALSE(gun->Callbacks & objects::callback_kinds::kSupply);
}

} // namespace
