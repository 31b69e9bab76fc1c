/*
 * Tests that push one cannon at a time through firing states, death, battle and march transitions,
 * towing and hitching. A test writes the gun's next state or calls one of its methods, and
 * ApplyChanges then turns the next state into the current one, so each check has to read the side
 * that is already filled. The death test also feeds ticks to Live by hand, which makes the delay
 * between next and current state visible. Descriptors are shared by guns of one kind, so a test
 * sets them before it uses the gun that reads them.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "CannonWorld.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

#include <gtest/gtest.h>

// A cannon's life: the action state that follows its first gun, its death animation and the
// remains after it, the transitions' tracks, the side of a towed gun, and the hitch a mission
// script makes at once.
namespace {

using cannon_testing::Cannon;
using objects::Armament;
using objects::CannonState;
using Remains = objects::GameObject::Remains;
namespace of = objects::object_flags;

class CannonLife : public cannon_testing::CannonWorld {};

TEST_F(CannonLife, TheActionStateFollowsTheFirstGunOncePerAimingCycle) {
    const auto gun = ArmedGun(CellPoint(2, 2));
    ASSERT_GT(gun->Armament.GetGunCount(), 0);
    struct Step {
        std::int32_t gunState;
        std::int32_t actionState;
    };
    // Idle, aiming, ready, turning back, then a second cycle: the reverse is shown once in a
    // life, and after it idle, aiming and ready only once more.
    const std::vector<Step> steps = {
        {Armament::GS_Idle, CannonState::CAS_Idle},       {Armament::GS_Aiming, 1},
        {Armament::GS_Ready, CannonState::CAS_Ready},     {Armament::GS_Reverse, 2},
        {Armament::GS_Idle, CannonState::CAS_Idle},       {Armament::GS_Aiming, 1},
        {Armament::GS_Ready, CannonState::CAS_Ready},     {Armament::GS_Reverse, 3},
        {Armament::GS_Idle, CannonState::CAS_Ready},      {Armament::GS_Aiming, 3},
        {Armament::GS_BurstFire, CannonState::CAS_Ready},
    };
    // Starting from aiming makes the first step a real change, since idle is what it expects.
    gun->SetActionState(CannonState::CAS_Aiming);
    gun->ApplyChanges();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        // The gun state goes into Next, and UpdateActionState has to run before ApplyChanges,
        // because GetActionState reads the applied value.
        gun->Armament.Guns.front().Next.State = steps[i].gunState;
        gun->UpdateActionState();
        gun->ApplyChanges();
        EXPECT_EQ(gun->GetActionState(), steps[i].actionState);
    }
    // Two full cycles have passed through the reverse by now, and the latch still holds 1. This is
    // why the second reverse is expected to give 3 and not 2.
    EXPECT_EQ(gun->ActionStateLatches[CannonState::CAS_Reverse], 1) << "never cleared";
    // Values outside 0..4 are ignored.
    gun->SetActionState(7);
    gun->SetActionState(-1);
    // The last step left ready here, so finding it again shows that neither 7 nor -1 was stored.
    EXPECT_EQ(gun->GetNextActionState(), CannonState::CAS_Ready);
}

// Die is called three times: fresh, again before ApplyChanges, and again after it. Both repeats
// must be refused, so the refusal cannot wait for the state to be applied. Each call logs its
// trace and the two repeats add the refusal, which gives five lines.
TEST_F(CannonLife, TheGunDiesWithItsAnimationAndLeavesItsRemainsAtItsEnd) {
    const auto gun = Gun(CellPoint(2, 2));
    gun->GameObjectFlags |= of::kTrace;
    driver_.Step();
    const std::int32_t start = gun->CurrentState().Epoch;
    testing_support::LogCapture log;
    gun->Die(Remains::With);
    EXPECT_EQ(gun->GetNextActionState(), CannonState::CAS_Dead);
    EXPECT_EQ(gun->GetModel().GetLastPlayedTrack(), kDeathTrack);
    EXPECT_TRUE(gun->GameObjectFlags & of::kDead);
    EXPECT_FALSE(gun->GameObjectFlags & of::kDying);
    gun->Die(Remains::With);
    gun->ApplyChanges();
    gun->Die(Remains::With);
    const std::wstring name = gun->GetDisplayName();
    // The wide name is narrowed character by character, which keeps the text intact only for plain
    // ASCII names.
    const std::string trace = "Cannon::Die(" + std::to_string(gun->Id) + ", \"" +
                              std::string(name.begin(), name.end()) + "\")";
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines()) {
        // rfind with position 0 tries only the start of the line, so this is a prefix test that
        // drops unrelated log output.
        if (line.rfind("Cannon::Die", 0) == 0 || line.rfind("Already", 0) == 0)
            lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{trace, trace, "Already dead!!!", trace,
                                               "Already dead!!!"}));

    // Two seconds of the death track: dead while it runs, the unit's death once the current
    // state has reached its end.
    const std::int32_t end = gun->GetAnimationEndTick();
    // Two seconds come to 20 ticks, so a tick is a tenth of a second here.
    EXPECT_EQ(end, start + 20);
    // Live looks at the current epoch, which trails the tick it is given by one. With start at 1
    // the end is 21: Live(21) still sees 20 and the gun is not yet dying, while Live(22) sees 21
    // and finishes the death.
    for (std::int32_t tick = start + 1; tick <= end; ++tick) {
        gun->Live(tick);
        gun->ApplyChanges();
        ASSERT_FALSE(gun->GameObjectFlags & of::kDying) << tick;
        EXPECT_EQ(gun->CurrentState().Epoch, tick);
    }
    gun->Live(end + 1);
    EXPECT_TRUE(gun->GameObjectFlags & of::kDying) << "the remains at the end";
    EXPECT_EQ(gun->GetActionState(), CannonState::CAS_Dead);
}

TEST_F(CannonLife, ADeathWithoutAnimationIsTheUnitsAtOnce) {
    const auto gun = Gun(CellPoint(2, 2));
    gun->Die(Remains::Without);
    EXPECT_TRUE(gun->GameObjectFlags & of::kDying);
    // No death track is played, so the action state never turns to dead on this path.
    EXPECT_EQ(gun->GetNextActionState(), CannonState::CAS_Idle);
    // Out of play: its ticks do nothing more.
    const std::int32_t epoch = gun->NextState().Epoch;
    gun->Live(epoch + 1);
    EXPECT_EQ(gun->NextState().Epoch, epoch);
}

TEST_F(CannonLife, TheTransitionsPlayTheirTracksAndTheStockAimsDirectAgain) {
    const auto gun = Gun(CellPoint(2, 2));
    // Each transition is begun from the opposite state, set by hand because the first animation is
    // not played to its end.
    gun->UnitBattleState = objects::Unit::UBS_March;
    gun->BeginBattleTransition();
    EXPECT_EQ(gun->GetModel().GetLastPlayedTrack(), GunDesc().MarchToBattleTrack);
    gun->UnitBattleState = objects::Unit::UBS_Battle;
    gun->BeginMarchTransition();
    EXPECT_EQ(gun->GetModel().GetLastPlayedTrack(), GunDesc().BattleToMarchTrack);
    EXPECT_GT(gun->GetAnimationEndTick(), gun->CurrentState().Epoch);

    Remove(gun);
    objects::GunDescriptor& stock = Guns().GunDescs.front();
    // The stock values belong to the shared descriptor and are set before the armed gun is placed.
    stock.StockRotationSpeed = 0.1f;
    stock.StockDirectAngle = 0.0f;
    const auto armed = ArmedGun(CellPoint(3, 2));
    objects::Armament::Gun& first = armed->Armament.Guns.front();
    first.Current.FireType = 1;
    first.Current.StockTurnAngle = 0.45f;
    first.Next = first.Current;
    int steps = 0;
    // Each call turns the stock one step in Next, which is copied back as the start of the
    // following one. The first four calls return false and leave 0.35, 0.25, 0.15 and 0.05; the
    // fifth reaches 0 and returns true, so four steps are counted. The limit of 100 ends the loop
    // if the angle never arrives.
    while (!armed->ResetAimingMode() && steps < 100) {
        first.Current = first.Next;
        ++steps;
    }
    EXPECT_EQ(steps, 4) << "0.45 down to 0 at 0.1 a step";
    EXPECT_EQ(first.Next.StockTurnAngle, 0.0f);
}

TEST_F(CannonLife, AGunTowedWithoutASideTakesItsTractors) {
    const auto tractor = Tractor(CellPoint(3, 3));
    const auto gun = Gun(CellPoint(2, 3));
    const auto neutral = object_testing::ObjectWorld::AddPlayer(9, 0);
    // The tractor's side is taken only when two things hold: the gun has a parent and its own side
    // is neutral. The three resets cover neutral without a parent, neutral with one, and hostile
    // with one.
    gun->SetPlayer(neutral);
    gun->ResetFromDesc(0);
    EXPECT_EQ(gun->GetPlayer(), neutral) << "not towed";
    gun->SetParent(tractor);
    gun->ResetFromDesc(0);
    EXPECT_EQ(gun->GetPlayer(), own_);
    gun->SetPlayer(enemy_);
    gun->ResetFromDesc(0);
    EXPECT_EQ(gun->GetPlayer(), enemy_) << "a side of its own stays";
    gun->SetParent(nullptr);
}

TEST_F(CannonLife, AHitchedGunStandsBehindTheTractorItsCrewOnTheFreeSeats) {
    const auto tractor = Tractor(CellPoint(3, 3), 0.5f);
    GiveConnector(*tractor, {-3.0f, 0.5f, 0.0f});
    static_cast<objects::UnitDesc&>(cannon_testing::LU::Desc(kTractor)).ConnectorLocator = 0;
    const auto gun = Gun(CellPoint(1, 1));
    ASSERT_EQ(gun->Crew.GetCount(), 3);
    // Copied first, because hitching empties the gun's crew list and the seats are checked against
    // the old order.
    const std::vector<objects::GameObjectPtr> crew = gun->Crew.Members;
    gun->UnitBattleState = objects::Unit::UBS_Battle;
    testing_support::LogCapture log;
    gun->ConnectTo(*tractor);

    EXPECT_EQ(gun->Parent, tractor);
    EXPECT_EQ(tractor->Child, gun);
    const objects::Transformation& place = gun->NextState().Transformation;
    EXPECT_NEAR(place.GetHeading(), 0.5f - math::PI, 1e-5f) << "facing away";
    // The locator sits at height 0.5 but the expected point uses 0: the gun is placed by the
    // connector's offset along the ground, not by its height.
    const math::vec3 hitch = math::TransformCoord(
        {-3.0f, 0.0f, 0.0f}, tractor->CurrentState().Transformation.GetMatrix());
    EXPECT_NEAR((place.GetPosition() - hitch).Length(), 0.0f, 1e-4f);
    EXPECT_EQ(gun->CurrentState().Transformation.GetMatrix(), place.GetMatrix()) << "applied";
    EXPECT_EQ(gun->GetRenderPlacement(), place.GetMatrix());

    // Two free seats for three: two ride, the last is left.
    EXPECT_EQ(gun->Crew.GetCount(), 0);
    EXPECT_EQ(tractor->Passengers.GetCount(), 2);
    EXPECT_EQ(tractor->CannonCrew, (std::vector<objects::GameObjectPtr>{crew[0], crew[1]}));
    EXPECT_EQ(crew[0]->GetHolder(), tractor);
    // The one left behind leaves the battle: no container, no side.
    EXPECT_FALSE(crew[2]->GetHolder());
    EXPECT_EQ(crew[2]->GetPlayer(), managers::ObjectManager::Instance().GetNullPlayer());
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"1 crew man left (" +
                                       std::string(gun->Name.begin(), gun->Name.end()) + ")!"});

    EXPECT_EQ(gun->UnitBattleState, objects::Unit::UBS_March);
    EXPECT_FALSE(gun->GetModel().IsGroupVisible(GunDesc().BattleFrameGroupId));
    EXPECT_TRUE(gun->GetModel().IsGroupVisible(GunDesc().MarchFrameGroupId));
    EXPECT_FALSE(gun->GameObjectFlags & of::kSelectable);
    EXPECT_TRUE(tractor->GameObjectFlags & of::kTransformChanged);
    // Parent and Child point at each other, so both links are undone by hand.
    gun->SetParent(nullptr);
    tractor->SetChild(nullptr);
}

} // namespace
