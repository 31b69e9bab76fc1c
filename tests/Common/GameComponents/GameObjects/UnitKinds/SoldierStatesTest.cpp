// A soldier's action states and postures tick by tick: the animation each state starts, the
// trace, the repeat under the refresh mark, water, re-placing, the posture decision, the
// reaction to attacks, the death sequence, leaving binoculars and the turn factors.
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/VisibilityMap.h"
#include "SoldierWorld.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using objects::Soldier;
namespace of = objects::object_flags;

// Puts a soldier of the fixture's small world into chosen states and postures and checks what he
// shows for it: state, track, posture, timers, flags and log lines. Many tests call the setters
// directly and read the result without a tick; those about timers, walks and death step driver_
// instead. Where a test keeps one soldier for its whole table, each row starts from what the row
// before left behind, so the order of such rows is part of the test. Values set by hand before a
// call, such as -7 or -100, are markers that show whether the call wrote the field.
class SoldierStates : public soldier_testing::SoldierWorld {
protected:
    // The postures as the tables name them.
    static constexpr std::int32_t R = Soldier::MP_Running;
    static constexpr std::int32_t S = Soldier::MP_Sitting;
    static constexpr std::int32_t C = Soldier::MP_Crawling;
};

// Walks one soldier through a chain of requests and compares the log length before and after each,
// so a line too many fails as surely as a missing one.
TEST_F(SoldierStates, EachStateStartsItsTrackAndTraceOnlyChangesAreLogged) {
    auto soldier = Trooper();
    soldier->GameObjectFlags |= of::kTrace;
    const std::string prefix =
        "Soldier::State(" + std::to_string(soldier->Id) + ", \"Trooper\") : ";
    testing_support::LogCapture log;
    struct Case {
        std::int32_t request;
        std::int32_t state;
        const char* line; // nullptr: nothing logged
        const wchar_t* track;
        bool timed; // played: the end tick is three ticks on
    };
    // The rows form a chain. State 4 starts no track here, so aim_running stays from the row
    // before; 13 is logged as unknown and leaves the state at 4. The second Death is no change, so
    // it neither logs nor starts again. Supply is logged but keeps the binocular track.
    const Case cases[] = {
        {Soldier::SAS_Aim, Soldier::SAS_Aim, "Aim", L"aim_running", true},
        {4, 4, nullptr, L"aim_running", false},
        {13, 4, "Unknown(13)", L"aim_running", false},
        {Soldier::SAS_Death, Soldier::SAS_Death, "Death", L"death_running", true},
        {Soldier::SAS_Death, Soldier::SAS_Death, nullptr, L"death_running", false},
        {Soldier::SAS_Mine, Soldier::SAS_Mine, "Mine", L"mine_sitting", true},
        {Soldier::SAS_Move, Soldier::SAS_Move, "Move", L"move_running", false},
        {Soldier::SAS_Binocular, Soldier::SAS_Binocular, "Binocular", L"binocular_running", false},
        {Soldier::SAS_Supply, Soldier::SAS_Supply, "Supply", L"binocular_running", false},
    };
    std::size_t lines = log.Lines().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // A marker no played track would leave: a row that is not timed must still show -7, which
        // proves the request did not touch the end tick.
        soldier->SetAnimationEndTick(-7);
        soldier->SetActionState(c.request);
        EXPECT_EQ(soldier->ActionState, c.state);
        EXPECT_EQ(TrackOf(*soldier), c.track);
        const std::vector<std::string> now = log.Lines();
        if (c.line == nullptr) {
            EXPECT_EQ(now.size(), lines);
        } else {
            // Stops the test here on a wrong count, as back() in the next check needs the new line
            // to be there.
            ASSERT_EQ(now.size(), lines + 1);
            EXPECT_EQ(now.back(), prefix + c.line);
        }
        lines = now.size();
        EXPECT_EQ(soldier->GetAnimationEndTick(),
                  c.timed ? soldier->CurrentState().Epoch + kTrackTicks : -7);
    }
    // The move track starts at a random point of its length, in the past.
    soldier->SetActionState(Soldier::SAS_Move);
    const float now = GameTimer::Instance().GetClock().GetGameTime();
    // The start point is random, so the check is a range: not later than now and not earlier than
    // one whole track length ago.
    EXPECT_LE(soldier->GetModel().GetAnimationStart(), now);
    EXPECT_GE(soldier->GetModel().GetAnimationStart(), now - kTrackSeconds);

    // A posture change makes the next request for the same state start it again.
    soldier->SetActionState(Soldier::SAS_Death);
    lines = log.Lines().size();
    soldier->SetMovementPosture(Soldier::MP_Sitting);
    // Counted after the posture change, so that a line the change itself may write is not taken
    // for the one the Death request must add.
    lines = log.Lines().size();
    soldier->SetActionState(Soldier::SAS_Death);
    EXPECT_EQ(TrackOf(*soldier), L"death_sitting");
    EXPECT_EQ(log.Lines().size(), lines + 1);
}

// Two ways a requested posture is not taken: a number without a table entry, and a soldier
// standing in water. Both end in running.
TEST_F(SoldierStates, PosturesOutsideTheTableAndWaterAreHandled) {
    auto soldier = Trooper(CellPoint(1, 1));
    testing_support::LogCapture log;
    soldier->SetMovementPosture(7);
    EXPECT_EQ(soldier->MovementPosture, Soldier::MP_Running);
    ASSERT_FALSE(log.Lines().empty());
    // This line comes without the test setting the trace flag. Its text has no space before the
    // colon, unlike the action state's line, so the two prefixes can't be shared.
    EXPECT_EQ(log.Lines().back(), "Soldier::MovementState(" + std::to_string(soldier->Id) +
                                      ", \"Trooper\"): Unknown(7)");

    // Sits him down first, so that running after the refused crawl is a real change and not the
    // posture he already had.
    soldier->SetMovementPosture(Soldier::MP_Sitting);
    CellAt(3, 3).TerrainTypeDecalCount = 9; // water
    ASSERT_EQ(CellAt(3, 3).GetTerrainType(), 9);
    ASSERT_TRUE(map_.GetGridMap().GetCellAtPoint(CellPoint(1, 1)));
    // Moves the next state alone; the water test below already sees the new place without a tick
    // in between.
    soldier->NextStateRef().Transformation.MoveTo(CellPoint(3, 3));
    ASSERT_TRUE(soldier->IsInWater());
    soldier->SetMovementPosture(Soldier::MP_Crawling);
    EXPECT_EQ(soldier->MovementPosture, Soldier::MP_Running) << "water keeps a soldier upright";
    // Asks again now that he is upright already, to show that the refusal does not depend on the
    // posture he had before.
    soldier->SetMovementPosture(Soldier::MP_Crawling);
    EXPECT_EQ(soldier->MovementPosture, Soldier::MP_Running);
}

TEST_F(SoldierStates, CrawlingIsPlacedAtOnceOtherPosturesOnlyMarkTheState) {
    auto soldier = Trooper();
    struct Case {
        std::int32_t posture;
        bool placed;
        float turnFactor;
    };
    // Each posture is entered from the one in the row above. Running comes straight after crawling
    // and is placed as well, while sitting after running and walking after sitting are not. The
    // crawling turn factor is 0.3 * 0.1 = 0.03.
    const Case cases[] = {{Soldier::MP_Crawling, true, 0.3f * 0.1f},
                          {Soldier::MP_Running, true, 1.0f},
                          {Soldier::MP_Sitting, false, 0.5f},
                          {Soldier::MP_Walking, false, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posture);
        // Without this the transform flag set by the crawling row would still stand in the later
        // rows and fail those that expect no placing.
        soldier->GameObjectFlags &= ~(of::kTransformChanged | of::kStateChanged);
        soldier->ForceActionState = 0;
        soldier->SetMovementPosture(c.posture);
        EXPECT_EQ(soldier->MovementPosture, c.posture);
        EXPECT_EQ((soldier->GameObjectFlags & of::kTransformChanged) != 0, c.placed);
        EXPECT_TRUE(soldier->GameObjectFlags & of::kStateChanged);
        EXPECT_TRUE(soldier->ForceActionState);
        EXPECT_FLOAT_EQ(soldier->TurnFactor, c.turnFactor);
        // The posture number is the index into the table, so the entries must stay in the order of
        // the posture values.
        EXPECT_FLOAT_EQ(soldier->SpeedFactor, Soldier::Postures[c.posture].SpeedFactor);
        EXPECT_FLOAT_EQ(soldier->SplashFactor, Soldier::Postures[c.posture].SplashFactor);
    }
}

// Checks the decision first as a plain function of five numbers, which needs no soldier, then the
// timer that calls for it during ticks.
TEST_F(SoldierStates, ThePostureFollowsTheOrderTheBehaviourAndTheFightersAround) {
    struct Case {
        std::int32_t order;
        std::int32_t behaviour;
        std::int32_t enemies;
        std::int32_t friends;
        std::int32_t microAIState;
        std::int32_t posture;
    };
    // Rows are best read in groups that differ in one value. Order 28 with behaviour 3 crawls at 4
    // enemies to 1 friend, sits at 3 to 3 and runs at 1 to 1, so the numbers count as well as the
    // balance. Order -1 with behaviour 2 and nobody around sits in state 0 but runs in state 5.
    // Order 11 runs even against 5 enemies, and the unlisted behaviour 7 runs too.
    const Case cases[] = {
        {11, 1, 5, 0, 0, R}, {36, 2, 5, 0, 0, R}, {41, 3, 0, 0, 0, R}, {21, 3, 1, 2, 0, S},
        {13, 3, 2, 2, 0, C}, {15, 1, 3, 4, 0, S}, {22, 2, 4, 1, 0, C}, {15, 2, 1, 1, 0, R},
        {22, 3, 0, 0, 0, C}, {15, 4, 9, 0, 0, R}, {26, 1, 9, 0, 0, R}, {30, 2, 3, 1, 0, S},
        {33, 2, 1, 3, 0, R}, {28, 3, 4, 1, 0, C}, {28, 3, 3, 3, 0, S}, {28, 3, 1, 1, 0, R},
        {16, 1, 0, 0, 5, R}, {16, 1, 1, 0, 0, C}, {16, 2, 0, 0, 5, S}, {16, 3, 0, 0, 0, C},
        {-1, 2, 0, 0, 0, S}, {-1, 2, 0, 0, 5, R}, {40, 3, 0, 0, 5, R}, {40, 3, 2, 0, 5, C},
        {-1, 7, 3, 0, 0, R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << " behaviour " << c.behaviour
                                        << " e " << c.enemies << " f " << c.friends);
        EXPECT_EQ(
            Soldier::ChoosePosture(c.order, c.behaviour, c.enemies, c.friends, c.microAIState),
            c.posture);
    }

    // Ticked: with a timeout of 0 the decision comes within ten ticks, then every 1 to 10.
    auto soldier = Trooper();
    soldier->MicroAIBehaviour = objects::Unit::MAIB_Cautious;
    soldier->HouseEnemies = 2;
    // With 1 left the very next tick decides, and the timer is drawn anew from 0 to 9.
    soldier->PostureTimer = 1;
    driver_.Step();
    EXPECT_EQ(soldier->MovementPosture, Soldier::MP_Crawling);
    EXPECT_GE(soldier->PostureTimer, 0);
    EXPECT_LT(soldier->PostureTimer, 10);
    soldier->MicroAIBehaviour = objects::Unit::MAIB_Normal;
    soldier->HouseEnemies = 0;
    // The drawn wait is at most 9, so ten ticks are sure to hold a new decision whatever the draw
    // was.
    driver_.Run(10);
    EXPECT_EQ(soldier->MovementPosture, Soldier::MP_Sitting);
}

// The soldier behaviour takes its posture at once, when set and again when a walk ends: 1
// crawling, 2 sitting, 3 running; a fleeing soldier keeps his.
TEST_F(SoldierStates, TheSoldierBehaviourGivesItsPostureWhenSetAndOnArrival) {
    struct Case {
        std::int32_t behaviour;
        std::int32_t before;
        bool fleeing;
        std::int32_t set;
        std::int32_t arrived;
    };
    // The last two numbers are the posture right after the setting and the one after a walk begun
    // in the earlier posture. Behaviour 3 lifts a crawler at once, yet a walk he begins crawling
    // also ends crawling. The fleeing row keeps running when set and crawls on arrival, because
    // the flag is gone by then. Behaviour 4 changes nothing.
    const Case cases[] = {{1, R, false, C, C},
                          {2, R, false, S, S},
                          {3, C, false, R, C},
                          {1, R, true, R, C},
                          {4, S, false, S, S}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "behaviour " << c.behaviour << " fleeing " << c.fleeing);
        auto soldier = Trooper();
        soldier->PostureTimer = 1000; // no posture decision meanwhile
        soldier->SetMovementPosture(c.before);
        if (c.fleeing) soldier->MovingFlags |= Soldier::kFleeing;
        soldier->SetSoldierBehaviour(c.behaviour);
        EXPECT_EQ(soldier->MovementPosture, c.set);
        // Cleared for every row, so that the walk below tests the arrival alone and not the rule
        // for fleeing.
        soldier->MovingFlags &= ~Soldier::kFleeing;
        // A walk that ends in the posture of the behaviour.
        soldier->SetMovementPosture(c.before);
        soldier->StartMoving(soldier->GetPosition() + math::vec3(4, 0, 0), 1.0f, false);
        // The bound of 40 ticks turns a walk that never ends into a failed check below instead of
        // an endless loop.
        for (int tick = 0; tick < 40 && (soldier->MovingFlags & objects::moving_flags::kMoving);
             ++tick)
            driver_.Step();
        ASSERT_FALSE(soldier->MovingFlags & objects::moving_flags::kMoving);
        EXPECT_EQ(soldier->MovementPosture, c.arrived);
        Remove(soldier);
    }
}

TEST_F(SoldierStates, AnAttackLowersThePostureByBehaviourAndHealth) {
    struct Case {
        std::int32_t behaviour;
        float health;
        std::int32_t before;
        std::int32_t after;
        bool timerReset;
    };
    // Behaviour 1 reacts at health 25 but not at 50, and behaviour 2 at 50 but not at 70. At 50
    // behaviour 2 goes down one step, running to sitting or sitting to crawling; at 25 it drops
    // straight to crawling. Behaviour 3 crawls even at 70, and behaviour 4 does not react. A
    // crawler of behaviour 2 can go no lower but still has his timer reset, while one of behaviour
    // 1 has not.
    const Case cases[] = {
        {1, 25.0f, R, S, true}, {1, 50.0f, R, R, false}, {1, 25.0f, C, C, false},
        {2, 25.0f, R, C, true}, {2, 50.0f, R, S, true},  {2, 50.0f, S, C, true},
        {2, 50.0f, C, C, true}, {2, 70.0f, R, R, false}, {3, 70.0f, R, C, true},
        {3, 25.0f, S, C, true}, {4, 25.0f, R, R, false},
    };
    auto soldier = Trooper();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "behaviour " << c.behaviour << " health " << c.health
                                        << " posture " << c.before);
        soldier->MicroAIBehaviour = c.behaviour;
        soldier->Health = c.health;
        soldier->SetMovementPosture(c.before);
        // A marker value: whatever else the timer holds afterwards shows that the reaction reset
        // it.
        soldier->PostureTimer = -100;
        soldier->ReactToAttack(nullptr, math::vec3::ZERO);
        EXPECT_EQ(soldier->MovementPosture, c.after);
        EXPECT_EQ(soldier->PostureTimer != -100, c.timerReset);
    }
    // A fleeing soldier keeps running.
    soldier->MicroAIBehaviour = 3;
    soldier->SetMovementPosture(R);
    // Health is still 25 from the last row, and behaviour 3 goes down to crawling in both of its
    // rows above, so this flag is what keeps him up.
    soldier->MovingFlags |= objects::moving_flags::kHeld;
    soldier->ReactToAttack(nullptr, math::vec3::ZERO);
    EXPECT_EQ(soldier->MovementPosture, R);
}

// Follows the flags through a death: kDead from the fatal hit until the death track has ended,
// then kDying in its place, with one ruin made at that change.
TEST_F(SoldierStates, ASoldierKilledCrawlingPlaysItsDeathThenLeavesItsRemains) {
    auto soldier = Trooper();
    soldier->PostureTimer = 1000; // no posture decision meanwhile
    soldier->SetMovementPosture(Soldier::MP_Crawling);
    driver_.Step();
    soldier->TakeDamage(nullptr, 500.0f);
    ASSERT_TRUE(soldier->GameObjectFlags & of::kDead);
    EXPECT_GE(soldier->DeathDelay, 0);
    EXPECT_LT(soldier->DeathDelay, 10);
    // Copied before ticking, as the run must last the delay first drawn. With a delay of 4, four
    // ticks pass without the death state and the fifth starts it; with 0 the first tick does.
    const std::int32_t delay = soldier->DeathDelay;
    driver_.Run(delay);
    EXPECT_NE(soldier->ActionState, Soldier::SAS_Death);
    driver_.Step();
    EXPECT_EQ(soldier->ActionState, Soldier::SAS_Death);
    EXPECT_EQ(TrackOf(*soldier), L"death_crawling");
    // Counted just before the end of the track, so the checks measure the one ruin this death
    // adds.
    const std::size_t ruins = MadeOf<objects::Ruin>();
    // The length of the track and one tick more, in which its end is noticed.
    driver_.Run(kTrackTicks + 1);
    EXPECT_TRUE(soldier->GameObjectFlags & of::kDying);
    EXPECT_FALSE(soldier->GameObjectFlags & of::kDead);
    EXPECT_EQ(MadeOf<objects::Ruin>(), ruins + 1);
    // A second death request changes nothing.
    soldier->Die(objects::GameObject::Remains::With);
    EXPECT_EQ(MadeOf<objects::Ruin>(), ruins + 1);
}

// Calls the hooks by hand in the order of a fight: enter the position, aim, fire, leave. Each step
// relies on the state and stance the step before has set.
TEST_F(SoldierStates, MovingAndStandingPickMoveOrIdleAndHooksPlayTheFireStates) {
    auto soldier = Trooper();
    // The choice between move and idle reads the speed of the next state, so no tick is needed for
    // it to take effect.
    soldier->NextUnitStateRef().CurrentSpeed = 0.5f;
    soldier->UpdateActionAnimation();
    EXPECT_EQ(soldier->ActionState, Soldier::SAS_Move);
    soldier->NextUnitStateRef().CurrentSpeed = 0.0f;
    soldier->UpdateActionAnimation();
    EXPECT_EQ(soldier->ActionState, Soldier::SAS_Idle);

    soldier->EnterFirePosition(false);
    EXPECT_EQ(soldier->ActionState, Soldier::SAS_Idle) << "only a personal weapon";
    soldier->EnterFirePosition(true);
    EXPECT_EQ(soldier->ActionState, Soldier::SAS_MoveToIdle);
    EXPECT_EQ(soldier->FireStance, Soldier::kStanceEntering);
    // Aiming takes its posture from the description, so this must be set before the call below.
    TrooperDesc().Position = Soldier::Crawling;
    soldier->TakeAimPosture(true);
    EXPECT_EQ(soldier->ActionState, Soldier::SAS_Aim);
    EXPECT_EQ(soldier->MovementPosture, Soldier::MP_Crawling);
    EXPECT_EQ(soldier->PostureCooldown, 5);
    EXPECT_FALSE(soldier->SoldierReadyTest()) << "the aim animation runs";
    // Moves the soldier's clock past the end of the track without running a tick, which could
    // change his state in other ways. The ready test then passes and the pending aim is over.
    soldier->CurrentStateRef().Epoch += kTrackTicks;
    EXPECT_TRUE(soldier->SoldierReadyTest());
    EXPECT_FALSE(soldier->AimPending);
    soldier->PlayFireAnimation(true);
    EXPECT_EQ(TrackOf(*soldier), L"fire_crawling");
    soldier->CurrentStateRef().Epoch += kTrackTicks;
    soldier->LeaveFirePosition(true);
    EXPECT_EQ(soldier->ActionState, Soldier::SAS_Idle);
    EXPECT_EQ(soldier->FireStance, Soldier::kStanceNone);
    // With this flag set, the same call that gave idle and no stance above gives the move state
    // and the moving stance.
    soldier->MovingFlags |= objects::moving_flags::kTracks;
    soldier->LeaveFirePosition(true);
    EXPECT_EQ(soldier->ActionState, Soldier::SAS_Move);
    EXPECT_EQ(soldier->FireStance, Soldier::kStanceMoving);

    // A service ended: he stands idle again.
    soldier->SetActionState(Soldier::SAS_Supply);
    soldier->StopSupplying();
    EXPECT_EQ(soldier->ActionState, Soldier::SAS_Idle);
}

TEST_F(SoldierStates, LeavingBinocularsRestoresTheNormalViewButSwitchingWatchesDoesNot) {
    // The map is sized and the ranges are set before the soldier is made, so that he enters the
    // world with them.
    map_.GetVisibilityMap().Resize();
    TrooperDesc().VisibleRange = 100.0f;
    TrooperDesc().BinocularDistance = 200.0f;
    TrooperDesc().BinocularSector = 0.5f;
    auto soldier = Trooper();
    map::VisibilityMap& visibility = map_.GetVisibilityMap();
    ASSERT_NE(soldier->GetVisibilityContour(), nullptr);
    (void)visibility.TakeChanges();

    soldier->SetActionState(Soldier::SAS_Binocular);
    EXPECT_EQ(visibility.FindChange(soldier->Id), nullptr) << "entering waits for the order";
    // The narrowed view is written by this position update, not by the change of state.
    soldier->UpdateVisibilityPosition(soldier->GetPosition(), soldier->GetHolder());
    const map::VisibilityChange* sector = visibility.FindChange(soldier->Id);
    ASSERT_NE(sector, nullptr);
    // The radius is a quarter of the distance: 200 gives 50 here, and the normal range of 100
    // gives 25 below.
    EXPECT_EQ(sector->Radius, static_cast<std::int32_t>(200.0f * 0.25f));
    EXPECT_TRUE(soldier->BinocularVisibility);

    (void)visibility.TakeChanges();
    // The changes were taken just before, so finding none here means the switch itself wrote
    // nothing.
    soldier->SetActionState(Soldier::SAS_AutoBinocular);
    EXPECT_EQ(visibility.FindChange(soldier->Id), nullptr) << "11 to 12 keeps the sector";

    // Unlike entering, leaving writes the normal view at once, with no position update in between.
    soldier->SetActionState(Soldier::SAS_Idle);
    const map::VisibilityChange* normal = visibility.FindChange(soldier->Id);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->Radius, static_cast<std::int32_t>(100.0f * 0.25f));
    EXPECT_FALSE(soldier->BinocularVisibility);
}

} // namespace
