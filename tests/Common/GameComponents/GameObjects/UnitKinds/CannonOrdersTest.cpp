/*
 * Tests that hand a cannon an order or a situation, advance the world by ticks and check how the
 * order ends and what became of gun and crew. Orders are created by the fixture, replace whatever
 * the gun was doing and are returned as counted pointers, so their state can still be read after
 * they end. Some tests skip the ticks and call a single update of the gun directly, after setting
 * the fields it depends on. Blocks and loop rounds remove their objects, because the next one
 * builds on the same cell.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "../VoiceCapture.h"
#include "CannonWorld.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/World/Supply.h"

#include <gtest/gtest.h>

// A cannon's orders on the tick driver (game generator at state 1): dragged by its crew within
// reach, given ammunition by a crew member who walks to the supplier and back (a full gun only says
// it has all), looking for rounds by itself, its crew turned against an enemy behind it.
namespace {

using cannon_testing::Cannon;
using State = objects::GameObjectCommand::State;
using Voice = objects::UnitDesc::AcknowledgeSound::Voice;
namespace of = objects::object_flags;
namespace af = objects::ability_flags;

class CannonOrders : public cannon_testing::CannonWorld {
protected:
    objects::GameObjectCommandPtr Drag(Cannon& gun, const math::vec3& point) {
        const objects::GameObjectCommandPtr order(new objects::ChangeDislocationCommand(
            11, {point, 0.0f}, objects::order_types::kInterface));
        order->Add(gun, objects::AddMode::Replace);
        return order;
    }
    objects::GameObjectCommandPtr Fetch(Cannon& gun, const objects::GameObjectPtr& supplier) {
        const objects::GameObjectCommandPtr order(new objects::SupplyFromCommand(
            34, objects::ObjectPayload{supplier}, objects::order_types::kInterface));
        order->Add(gun, objects::AddMode::Replace);
        return order;
    }
    // Ticks until the order ends, at most the limit.
    void RunUntilEnded(const objects::GameObjectCommandPtr& order, int limit) {
        // The state is read before each step, so an order that has already ended costs no tick.
        // The loop also stops at the limit, which is why callers check the state afterwards.
        for (int tick = 0;
             tick < limit && order->GetState() != State::Done && order->GetState() != State::Failed;
             ++tick)
            driver_.Step();
    }
    boost::intrusive_ptr<objects::Supply> Box(const wchar_t* desc, const math::vec3& point) {
        return PlaceThing<objects::Supply>(point, desc);
    }
    template <class Kind>
    boost::intrusive_ptr<Kind> PlaceThing(const math::vec3& point, const wchar_t* desc) {
        return Place<Kind>(point, 0.0f, desc);
    }
    // The gun short of rounds of its first ammunition; the second full.
    static void Empty(Cannon& gun, std::int32_t ammo1) {
        // Only the first ammunition is short, so a supply is finished as soon as that one is full.
        gun.Armament.Ammo1 = ammo1;
        gun.Armament.Ammo2 = gun.GetMaxAmmo2();
    }
};

TEST_F(CannonOrders, TheCrewDragsTheGunOnlyWithinReach) {
    const math::vec3 here = CellPoint(2, 2);
    {
        SCOPED_TRACE("beyond DraggingRange");
        const auto gun = Gun(here);
        // An order of 31 must fail while those of 20 and 25 in these tests must run, so the range
        // in the descriptor has to stay between 25 and 31.
        const auto order = Drag(*gun, here + math::vec3(31.0f, 0.0f, 0.0f));
        driver_.Run(3);
        EXPECT_EQ(order->GetState(), State::Failed);
        EXPECT_EQ(PositionOf(*gun), here) << "left where it is";
        Remove(gun);
    }
    {
        SCOPED_TRACE("within DraggingRange");
        const math::vec3 goal = here + math::vec3(20.0f, 0.0f, 0.0f);
        const auto gun = Gun(here);
        const auto order = Drag(*gun, goal);
        driver_.Step();
        ASSERT_EQ(order->GetState(), State::Running);
        EXPECT_EQ(gun->MicroAIState, objects::Unit::MAS_MoveByOrder);
        // After one tick the goal is already stored in the gun, which is what the crew test below
        // relies on when it checks that the goal is dropped.
        EXPECT_EQ(gun->Dislocation, goal);
        for (const objects::GameObjectPtr& member : gun->Crew.Members)
            EXPECT_EQ(objects::AsUnit(member.get())->NextUnitState().CurrentSpeed, 1.0f)
                << "the crew walks with the gun";
        RunUntilEnded(order, 300);
        EXPECT_EQ(order->GetState(), State::Done);
        // The gun counts as arrived within a tolerance and is not snapped onto the goal, so the
        // position is not compared exactly.
        EXPECT_LT((PositionOf(*gun) - goal).Length(), 2.0f);
        for (const objects::GameObjectPtr& member : gun->Crew.Members)
            EXPECT_EQ(objects::AsUnit(member.get())->NextUnitState().CurrentSpeed, 0.0f);
        Remove(gun);
    }
}

TEST_F(CannonOrders, TooFewCrewLetsGoAndAContainedGunIsDoneAtOnce) {
    const math::vec3 here = CellPoint(2, 2);
    // Within reach, yet far enough that the gun is still on its way after eight ticks.
    const math::vec3 goal = here + math::vec3(25.0f, 0.0f, 0.0f);
    const auto gun = Gun(here);
    const auto order = Drag(*gun, goal);
    driver_.Run(8);
    ASSERT_EQ(order->GetState(), State::Running);
    // Two of the three fall: one is left, "MinDragging" is two.
    for (int fallen = 0; fallen < 2; ++fallen) {
        // The local pointer keeps the member alive once the crew list has let go of it, so it can
        // still be deactivated.
        const objects::GameObjectPtr member = gun->Crew.GetLastMember();
        gun->Crew.Remove(member.get());
        member->Deactivate();
    }
    driver_.Step();
    EXPECT_EQ(order->GetState(), State::Done) << "done, not failed";
    // The goal was 25 away, so a small distance here means the stored destination was pulled back
    // to the gun instead of being left at the goal.
    EXPECT_LT((gun->Dislocation - gun->GetPosition()).Length(), 0.75f) << "where it stopped";
    const math::vec3 stopped = PositionOf(*gun);
    // The gun may still roll a little after the order is done. Less than 2 from the stopping point
    // and less than 20 from the start prove that it did not carry on to the goal at 25.
    driver_.Run(10);
    EXPECT_LT((PositionOf(*gun) - stopped).Length(), 2.0f) << "it brakes and stays";
    EXPECT_LT((PositionOf(*gun) - here).Length(), 20.0f);
    Remove(gun);

    const auto carried = Gun(here);
    // A gun marked as a passenger is carried by something else, so the order ends as done on its
    // first tick. The mark is taken off again before the gun is removed.
    carried->GameObjectFlags |= of::kPassenger;
    const auto inside = Drag(*carried, goal);
    driver_.Step();
    EXPECT_EQ(inside->GetState(), State::Done);
    carried->GameObjectFlags &= ~of::kPassenger;
    Remove(carried);
}

struct AbilityCase {
    std::int32_t crew;
    std::int32_t minDragging;
    bool moves;
    bool turns;
};

// Turning needs at least one member aboard. Moving needs a minimum that is not negative and a crew
// that reaches it: one of two cannot move the gun but can still turn it, while a minimum of -1
// rules out moving even with all three.
TEST_F(CannonOrders, TheCrewAboardDecidesWhetherTheGunMovesAndTurns) {
    const std::vector<AbilityCase> cases = {
        {3, 2, true, true},   {2, 2, true, true}, {1, 2, false, true},
        {0, 2, false, false}, {3, 0, true, true}, {3, -1, false, true},
    };
    for (const AbilityCase& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << test.crew << " aboard, " << test.minDragging << " to drag");
        // Written to the shared descriptor before the gun is placed, and set back to two after the
        // loop.
        GunDesc().MinDragging = test.minDragging;
        const auto gun = Gun(CellPoint(2, 2));
        // Both orders are made available first, so a missing enabled bit comes from the crew and
        // not from an order the gun lacks.
        gun->AvailableOrders |= objects::order_bits::kMove | objects::order_bits::kRotate;
        // A gun starts with three, so a case with one aboard takes two off.
        gun->Crew.RemoveLast(3 - test.crew);
        gun->UpdateMoveAbility();
        EXPECT_EQ((gun->AbilityFlags & af::kCanMove) != 0, test.moves);
        EXPECT_EQ((gun->EnabledOrders & 0x2u) != 0, test.moves);
        EXPECT_EQ((gun->AbilityFlags & af::kCanRotate) != 0, test.turns);
        Remove(gun);
    }
    GunDesc().MinDragging = 2;
}

// Each block changes one condition: the kind of box, its distance, the gun's need for rounds, or
// the crew. The order must fail on its first tick when the supply is impossible, but counts as
// done when there is nothing to fetch.
TEST_F(CannonOrders, ACrewMemberFetchesRoundsFromAnAmmunitionSupplierBeside) {
    const math::vec3 here = CellPoint(2, 2);
    {
        SCOPED_TRACE("a fuel box is no ammunition supplier");
        const auto gun = Gun(here);
        Empty(*gun, 0);
        const auto fuel = Box(kFuelBox, here + math::vec3(3.0f, 0.0f, 0.0f));
        const auto order = Fetch(*gun, fuel);
        driver_.Step();
        EXPECT_EQ(order->GetState(), State::Failed);
        EXPECT_EQ(gun->Crew.GetCount(), 3) << "nobody sent";
        Remove(gun);
        Remove(fuel);
    }
    {
        SCOPED_TRACE("an ammunition box too far away");
        const auto gun = Gun(here);
        Empty(*gun, 0);
        // Half a unit beyond three gun radii, just outside the reach within which a supplier
        // counts as beside the gun.
        const auto box = Box(kAmmoBox, here + math::vec3(3.0f * kGunRadius + 0.5f, 0.0f, 0.0f));
        const auto order = Fetch(*gun, box);
        driver_.Step();
        EXPECT_EQ(order->GetState(), State::Failed);
        Remove(gun);
        Remove(box);
    }
    {
        SCOPED_TRACE("an ammunition box beside");
        const auto gun = Gun(here);
        Empty(*gun, 15);
        const auto box = Box(kAmmoBox, here + math::vec3(4.0f, 0.0f, 0.0f));
        box->Ammo = 100;
        const auto order = Fetch(*gun, box);
        driver_.Step();
        ASSERT_EQ(order->GetState(), State::Running);
        ASSERT_TRUE(gun->GetUnloadedCrewRef()) << "one of the crew walks to the box";
        // The member sent out leaves the crew list but is held in a reference of its own.
        // GetCrewCount counts both places, hence two aboard and three in total.
        EXPECT_EQ(gun->Crew.GetCount(), 2);
        EXPECT_EQ(gun->GetCrewCount(), 3) << "still of the crew";
        RunUntilEnded(order, 200);
        EXPECT_EQ(order->GetState(), State::Done);
        EXPECT_EQ(gun->GetAmmo1(), gun->GetMaxAmmo1());
        EXPECT_FALSE(gun->GetUnloadedCrewRef()) << "and back";
        EXPECT_EQ(gun->Crew.GetCount(), 3);
        EXPECT_EQ(PositionOf(*gun), here) << "the gun itself never moves";
        Remove(gun);
        Remove(box);
    }
    {
        SCOPED_TRACE("a full gun");
        // The gun is not emptied in this block, so it starts full. Both voices are set, yet only
        // the one for the end of a supply may be heard, with the country's name in front of it.
        object_testing::VoiceCapture capture({L"germany.supplied"});
        own_->Country = 1;
        object_testing::ObjectWorld::MakeCurrent(own_);
        auto& voices = GunDesc().Acknowledges.Sounds;
        voices[Voice::BeginSupply] = L"supplying";
        voices[Voice::EndSupply] = L"supplied";
        const auto gun = Gun(here);
        const auto box = Box(kAmmoBox, here + math::vec3(4.0f, 0.0f, 0.0f));
        box->Ammo = 100;
        const auto order = Fetch(*gun, box);
        driver_.Step();
        EXPECT_EQ(order->GetState(), State::Done) << "done at once";
        EXPECT_EQ(gun->Crew.GetCount(), 3) << "nobody sent";
        EXPECT_EQ(capture.Voices(), std::vector<std::wstring>{L"germany.supplied"});
        // The sounds live in the shared descriptor and would otherwise be heard by guns placed
        // later.
        voices[Voice::BeginSupply].clear();
        voices[Voice::EndSupply].clear();
        Remove(gun);
        Remove(box);
    }
    {
        SCOPED_TRACE("no crew to send");
        const auto gun = Gun(here);
        Empty(*gun, 0);
        gun->Crew.RemoveLast(3);
        const auto box = Box(kAmmoBox, here + math::vec3(4.0f, 0.0f, 0.0f));
        const auto order = Fetch(*gun, box);
        driver_.Step();
        EXPECT_EQ(order->GetState(), State::Failed);
        Remove(gun);
        Remove(box);
    }
}

// A supply that starts shows itself in three places at once: the source is set, the supply
// callback is registered and a member is off the gun. The cases that must not start check that
// none of the three has happened.
TEST_F(CannonOrders, AtAQuarterOfItsRoundsTheGunLooksForAmmunitionItself) {
    const math::vec3 here = CellPoint(2, 2);
    struct Case {
        const char* what;
        std::int32_t ammo1;
        float boxDistance;
        std::int32_t crew;
        std::int32_t boxAmmo;
        bool starts;
    };
    // Integer division rounds down and the limit itself still counts as low. A gun of 30 rounds
    // would look for more at 7 but not at 8.
    const std::int32_t quarter = GunDesc().Armament.Ammo1 / 4;
    const Case cases[] = {
        {"a quarter left, a box beside", quarter, 4.0f, 3, 100, true},
        {"more than a quarter left", quarter + 1, 4.0f, 3, 100, false},
        {"the box beyond three radii", 0, 3.0f * kGunRadius + 0.5f, 3, 100, false},
        {"one crew member aboard", 0, 4.0f, 1, 100, false},
        {"an empty box beside", 0, 4.0f, 3, 0, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const auto gun = Gun(here);
        Empty(*gun, test.ammo1);
        gun->Crew.RemoveLast(3 - test.crew);
        // With no waiting time left, the single call below makes the check at once.
        gun->CheckSupplyTimeout = 0;
        const auto box = Box(kAmmoBox, here + math::vec3(test.boxDistance, 0.0f, 0.0f));
        box->Ammo = test.boxAmmo;
        gun->UpdateSupplyAI();
        EXPECT_EQ(gun->SupplySource == box, test.starts);
        EXPECT_EQ((gun->Callbacks & objects::callback_kinds::kSupply) != 0, test.starts);
        EXPECT_EQ(static_cast<bool>(gun->GetUnloadedCrewRef()), test.starts);
        if (test.starts) {
            // Called again while the first member is away: a source is already set, so the crew
            // must stay at two and not fall to one.
            gun->UpdateSupplyAI();
            EXPECT_EQ(gun->Crew.GetCount(), 2) << "a supply under way sends nobody else";
            // The callback of the follow update moves the rounds until the gun is full.
            for (int tick = 0; tick < 200 && gun->SupplySource; ++tick)
                driver_.Step();
            EXPECT_FALSE(gun->SupplySource);
            EXPECT_EQ(gun->GetAmmo1(), gun->GetMaxAmmo1());
            EXPECT_EQ(gun->Crew.GetCount(), 3) << "the crew member is back";
        }
        Remove(gun);
        Remove(box);
    }
}

// The crew is reset only for an enemy that is both behind the gun and within 20. The offset of -18
// passes both conditions, -30 fails on distance, and an enemy straight to the side does not count
// as behind.
TEST_F(CannonOrders, AnEnemyBehindTheGunResetsItsCrewsOrders) {
    const math::vec3 here = CellPoint(2, 2);
    struct Case {
        const char* what;
        math::vec3 enemyOffset;
        bool resets;
    };
    // The gun faces +x.
    const Case cases[] = {
        {"an enemy behind", {-10.0f, 0.0f, 0.0f}, true},
        {"an enemy in front", {10.0f, 0.0f, 0.0f}, false},
        {"an enemy beside", {0.0f, 0.0f, 10.0f}, false},
        {"an enemy behind within 20", {-18.0f, 0.0f, 0.0f}, true},
        {"an enemy behind beyond 20", {-30.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const auto gun = Gun(here);
        auto group =
            boost::intrusive_ptr<unit_testing::ListGroup>(new unit_testing::ListGroup(L"battery"));
        gun->Group = group;
        gun->CheckGroupMAITimeout = 0;
        // Set by hand, since no tick runs here that could count the enemies in sight.
        gun->VisibleEnemyCount = 1;
        const auto enemy = Enemy(here + test.enemyOffset);
        // Each crew member busy with an order of its own.
        for (const objects::GameObjectPtr& member : gun->Crew.Members) {
            auto* soldier = objects::AsUnit(member.get());
            // Any flag would do as a marker: a reset leaves the flags at 0, and an untouched
            // member keeps this one.
            soldier->MicroAIFlags |= objects::microai_flags::kMoveDone;
        }
        gun->RecruitCrew();
        for (const objects::GameObjectPtr& member : gun->Crew.Members)
            EXPECT_EQ(objects::AsUnit(member.get())->MicroAIFlags == 0, test.resets);
        gun->Group.reset();
        Remove(gun);
        Remove(enemy);
    }
}

} // namespace
