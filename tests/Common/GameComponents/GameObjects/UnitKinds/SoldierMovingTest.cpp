// How a soldier moves: refusing moves aboard, turning without a vehicle's inertia, walking at
// once at its speed and never off the map, the cells a person may enter, a walk toward deep water,
// running away, the moving report a trench order waits for, and climbing out of a trench over its
// edge.
#include <cmath>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "SoldierWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::Soldier;
using soldier_testing::SoldierWorld;
namespace smf = objects::moving_flags;

class SoldierMoving : public SoldierWorld {
protected:
    // The target of a turn by the angle from the soldier's heading.
    static math::vec3 TurnTargetAt(const Soldier& soldier, float angle) {
        const objects::Transformation& place = soldier.NextState().Transformation;
        const float heading = place.GetHeading() + angle;
        return place.GetPosition() + math::vec3(std::cos(heading), 0.0f, std::sin(heading)) * 10.0f;
    }
};

TEST_F(SoldierMoving, ATurnTakesThreeTenthsOfTheAngleAndLandsOnItOnTheSpot) {
    struct Case {
        const char* name;
        float angle;
        float turnSpeed; // at the tick's start
        float speed;
        bool reversing;
        float turned;
        float required;
        float after;
    };
    // Maximum turn speed and turn acceleration 0.5, a dead band of 0.1 of that.
    TrooperDesc().MovementTuningFloats[objects::UnitDesc::TurnDeadZone] = 0.1f;
    const Case cases[] = {
        {"from rest: 0.3 of the angle", 1.0f, 0.0f, 0.0f, false, 0.0f, 0.3f, 0.3f},
        {"a wide angle: the maximum", 2.0f, 0.0f, 0.0f, false, 0.0f, 0.5f, 0.5f},
        {"on the spot, passing: lands on it", 0.1f, 0.3f, 0.0f, false, 0.1f, 0.0f, 0.0f},
        {"walking, passing: the whole step", 0.1f, 0.3f, 0.5f, false, 0.3f, 0.03f, 0.03f},
        {"walking inside the dead band", 0.04f, 0.3f, 0.5f, false, 0.3f, 0.0f, 0.0f},
        {"never backward", 2.5f, 0.0f, 0.0f, true, 0.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto soldier = Trooper();
        objects::UnitState& state = soldier->NextUnitStateRef();
        state.MaxTurnSpeed = 0.5f;
        state.TurnTarget = TurnTargetAt(*soldier, c.angle);
        // The turn under way goes the way of the angle left.
        state.CurrentTurnSpeed =
            std::copysign(c.turnSpeed, objects::Unit::GetAngleTo(state, state.TurnTarget, 0.5f));
        state.CurrentSpeed = c.speed;
        soldier->MovingFlags |= smf::kSteering;
        if (c.reversing) soldier->MovingFlags |= smf::kAlternativeTraces;
        const float heading = state.Transformation.GetHeading();
        const float angle = soldier->UpdateTurn(state);
        EXPECT_NEAR(std::fabs(angle), c.angle, 1e-4f);
        EXPECT_NEAR(std::fabs(state.Transformation.GetHeading() - heading), c.turned, 1e-4f);
        EXPECT_NEAR(std::fabs(state.RequiredTurnSpeed), c.required, 1e-4f);
        EXPECT_NEAR(std::fabs(state.CurrentTurnSpeed), c.after, 1e-4f);
    }
}

// A target that comes round a standing soldier's back while he turns the other way must not
// swing him to and fro across his back for good: each step would go the way the reading before
// it said, always the wrong way once the reading has flipped.
TEST_F(SoldierMoving, ATurnOnTheSpotLandsOnATargetBehindHimWhicheverWayHeWasTurning) {
    struct Case {
        const char* name;
        float angle;     // magnitude of the angle to the target at the start
        float turnSpeed; // under way at the start; negative: against the angle
    };
    // Maximum turn speed and turn acceleration 0.5: a reversal takes a single tick.
    const Case cases[] = {
        {"just past his back, against half a step", math::PI - 0.1f, -0.25f},
        {"further past, against half a step", math::PI - 0.2f, -0.25f},
        {"just past his back, against a full step", math::PI - 0.1f, -0.5f},
        {"straight behind, from rest", math::PI, 0.0f},
        {"to one side, against half a step", 1.0f, -0.25f},
    };
    constexpr int kTickLimit = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto soldier = Trooper();
        objects::UnitState& state = soldier->NextUnitStateRef();
        state.MaxTurnSpeed = 0.5f;
        state.TurnTarget = TurnTargetAt(*soldier, c.angle);
        const float angle = objects::Unit::GetAngleTo(state, state.TurnTarget, 0.5f);
        state.CurrentTurnSpeed = std::copysign(std::fabs(c.turnSpeed), angle * c.turnSpeed);
        state.CurrentSpeed = 0.0f;
        soldier->MovingFlags |= smf::kSteering;
        int ticks = 0;
        while (ticks < kTickLimit &&
               (std::fabs(objects::Unit::GetAngleTo(state, state.TurnTarget, 0.5f)) > 1e-4f ||
                state.CurrentTurnSpeed != 0.0f)) {
            soldier->UpdateTurn(state);
            ++ticks;
        }
        EXPECT_LT(ticks, kTickLimit);
        EXPECT_NEAR(objects::Unit::GetAngleTo(state, state.TurnTarget, 0.5f), 0.0f, 1e-4f);
        EXPECT_EQ(state.CurrentTurnSpeed, 0.0f);
        Remove(soldier);
    }
}

// Aboard, a soldier refuses the player's move or turn before it would stand up for it.
TEST_F(SoldierMoving, ASoldierAboardAsCrewOrCargoRefusesAMoveOrATurnAndStaysSeated) {
    using State = objects::GameObjectCommand::State;
    namespace of = objects::object_flags;
    struct Case {
        const char* name;
        std::uint32_t aboard;
        bool turn;
    };
    const Case cases[] = {{"crew, a move", of::kCrew, false},
                          {"cargo, a turn", of::kPassenger, true},
                          {"free, a move", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto soldier = Trooper();
        soldier->SetActionState(Soldier::SAS_Crew);
        soldier->GameObjectFlags |= c.aboard;
        const math::vec3 goal = soldier->GetPosition() + math::vec3(10, 0, 0);
        objects::GameObjectCommandPtr order;
        if (c.turn) {
            order = new objects::RotateCommand(14, {goal}, objects::order_types::kInterface);
        } else {
            order = new objects::ChangeDislocationCommand(11, {goal, 0.0f},
                                                          objects::order_types::kInterface);
        }
        order->Add(*soldier, objects::AddMode::Replace);
        order->Execute(*soldier);
        EXPECT_EQ(order->GetState(), c.aboard != 0 ? State::Failed : State::Running);
        if (c.aboard != 0) { EXPECT_EQ(soldier->ActionState, Soldier::SAS_Crew); }
        soldier->GameObjectFlags &= ~c.aboard;
        Remove(soldier);
    }
}

TEST_F(SoldierMoving, ASoldierWalksAtItsSpeedAtOnceAndNeverStepsOffTheMap) {
    struct Case {
        const char* name;
        math::vec3 from;
        float speed;
        math::vec3 to;
        float after;
    };
    // The map spans -120 .. 120; the soldier faces +x, maximum speed 0.5.
    const Case cases[] = {
        {"inside: no acceleration", {0, 0, 0}, 0.2f, {0.2f, 0, 0}, 0.5f},
        {"a step off the map stops him", {119.9f, 0, 0}, 0.5f, {119.9f, 0, 0}, 0.0f},
        {"already outside: he walks anyway", {121, 0, 0}, 0.5f, {121.5f, 0, 0}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto soldier = Trooper();
        soldier->CurrentStateRef().Transformation.SetPosition(c.from);
        objects::UnitState& state = soldier->NextUnitStateRef();
        state.Transformation.SetPosition(c.from);
        state.Waypoint = c.from + math::vec3(50, 0, 0);
        state.MaxSpeed = 0.5f;
        state.CurrentSpeed = c.speed;
        soldier->MovingFlags = smf::kMoving;
        EXPECT_NEAR(soldier->UpdateSpeed(state), 50.0f, 1e-4f);
        const math::vec3 at = state.Transformation.GetPosition();
        EXPECT_NEAR(at.x, c.to.x, 1e-4f);
        EXPECT_NEAR(at.z, c.to.z, 1e-4f);
        EXPECT_FLOAT_EQ(state.CurrentSpeed, c.after);
    }
}

TEST_F(SoldierMoving, APersonEntersPassableOpenWadeableGroundNoSteeperThanSixtyDegrees) {
    objects::SoldierDesc& desc = TrooperDesc();
    desc.MaxPassability = 50;
    desc.WaterDepth = 1.0f;
    desc.TerrainDescriptors[3].MaxSpeed = 0.0f;
    auto soldier = Trooper();
    struct Case {
        const char* name;
        void (*change)(map::Cell&);
        bool passable;
        bool accessible;
    };
    const Case cases[] = {
        {"open ground", [](map::Cell&) {}, true, true},
        {"human passability at the limit", [](map::Cell& c) { c.HumanPassability = 50; }, false,
         false},
        {"only vehicles are blocked", [](map::Cell& c) { c.VehiclePassability = 100; }, true, true},
        {"a closed cell", [](map::Cell& c) { c.Flags = 0x2; }, true, false},
        {"a slope of sixty degrees",
         [](map::Cell& c) {
             c.Normal = {0.866f, 0.5f, 0.0f};
         },
         true, true},
        {"steeper",
         [](map::Cell& c) {
             c.Normal = {0.9f, 0.43f, 0.0f};
         },
         true, false},
        {"water of a metre", [](map::Cell& c) { c.WaterDepth = 100; }, true, true},
        {"deeper water", [](map::Cell& c) { c.WaterDepth = 120; }, true, false},
        {"terrain he cannot walk", [](map::Cell& c) { c.TerrainTypeDecalCount = 3; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map::Cell cell = CellAt(2, 2);
        c.change(cell);
        EXPECT_EQ(soldier->IsCellPassable(cell), c.passable);
        EXPECT_EQ(soldier->IsCellAccessible(cell), c.accessible);
    }
    // Standing still, the terrain's speed does not matter.
    soldier->SpeedFactor = 0.0f;
    map::Cell still = CellAt(2, 2);
    still.TerrainTypeDecalCount = 3;
    EXPECT_TRUE(soldier->IsCellAccessible(still));
}

TEST_F(SoldierMoving, ASoldierRunsAwayAndAFreshDangerTurnsHimAtOnceAtAFlightsPace) {
    auto soldier = Trooper(CellPoint(1, 1));
    soldier->EscapeFrom(soldier->GetPosition() + math::vec3(0.5f, 0, 0));
    EXPECT_FALSE(soldier->GetFrontCommand()) << "nearer than the arrival distance";
    EXPECT_FALSE(soldier->MovingFlags & Soldier::kFleeing);

    soldier->SetMovementPosture(Soldier::MP_Crawling);
    soldier->EscapeFrom(CellPoint(3, 1));
    const objects::GameObjectCommandPtr escape = soldier->GetFrontCommand();
    ASSERT_TRUE(dynamic_cast<objects::EscapeCommand*>(escape.get()) != nullptr);
    EXPECT_EQ(escape->GetOrderType(), objects::order_types::kUnitLogic);
    EXPECT_TRUE(soldier->MovingFlags & Soldier::kFleeing);
    driver_.Step();
    EXPECT_EQ(escape->GetState(), objects::GameObjectCommand::State::Running);
    EXPECT_EQ(soldier->MicroAIState, objects::Unit::MAS_MoveByOrder);
    EXPECT_TRUE(soldier->MovingFlags & Soldier::kFleeing);

    // A new danger while running: the new way at once, running at one and a half speed.
    soldier->EscapeFrom(CellPoint(1, 3));
    EXPECT_EQ(soldier->NextUnitState().RouteDestination, CellPoint(1, 3));
    EXPECT_EQ(soldier->MovementPosture, Soldier::MP_Running);
    EXPECT_FLOAT_EQ(soldier->SpeedFactor, 1.5f);
    EXPECT_FLOAT_EQ(soldier->TurnFactor, 1.5f);
    int ticks = 0;
    while (escape->GetState() == objects::GameObjectCommand::State::Running && ticks < 600) {
        driver_.Step();
        ++ticks;
    }
    EXPECT_EQ(escape->GetState(), objects::GameObjectCommand::State::Done);
    EXPECT_FALSE(soldier->MovingFlags & Soldier::kFleeing);
    EXPECT_LE((soldier->GetPosition() - CellPoint(1, 3)).Length(), 2.0f);
}

// A run toward a point far off the map: the soldier runs to the edge, his path requests fail
// there and the order fails instead of starting the run again for ever.
TEST_F(SoldierMoving, ARunTowardAPointOffTheMapFailsOnceItFails) {
    const math::vec3 offMap(500.0f, 0.0f, 0.0f);
    ASSERT_FALSE(map::GameMap::Instance().IsInside(offMap));
    auto soldier = Trooper(CellPoint(2, 2));
    const objects::GameObjectCommandPtr escape(new objects::EscapeCommand(11, {offMap}, 0));
    escape->Add(*soldier, objects::AddMode::Replace);
    int ticks = 0;
    while (ticks < 1000 && escape->GetState() != objects::GameObjectCommand::State::Failed) {
        driver_.Step();
        ++ticks;
    }
    EXPECT_EQ(escape->GetState(), objects::GameObjectCommand::State::Failed) << ticks;
    EXPECT_LT(ticks, 1000);
    EXPECT_GT(soldier->GetPosition().x, CellPoint(2, 2).x) << "he ran toward the edge first";
    EXPECT_FALSE(soldier->MovingFlags & Soldier::kFleeing);
    EXPECT_EQ(soldier->MicroAIState, objects::Unit::MAS_Free);
}

// A soldier running away hemmed in by halted trucks, the cells between them closed to him: his
// run fails where he stands and starts again and again. While the truck ahead may yet drive off
// he keeps trying, and once it has he runs on to his point; held in one place for the bound, he
// gives the flight up there instead of starting it again for ever.
TEST_F(SoldierMoving, ARunHeldInOnePlaceByUnitsRoundHimIsGivenUpAfterTheBound) {
    using State = objects::GameObjectCommand::State;
    constexpr int kNever = -1;
    constexpr int kBound = objects::Unit::kHemmedInBound;
    const struct {
        const char* name;
        int drivesOffAt; // the truck ahead drives off at this tick of the flight
        State ends;
    } cases[] = {
        {"the trucks stay", kNever, State::Failed},
        {"the truck ahead drives off at tick 50", 50, State::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const math::vec3 start = CellPoint(1, 1);
        const math::vec3 goal = CellPoint(5, 5);
        std::vector<objects::UnitPtr> around;
        objects::UnitPtr ahead;
        for (int column = 0; column <= 2; ++column) {
            for (int row = 0; row <= 2; ++row) {
                if (column == 1 && row == 1) continue;
                if (column == 1 || row == 1) {
                    around.push_back(Truck(CellPoint(column, row)));
                    if (column == 2) ahead = around.back();
                } else {
                    CellAt(column, row).HumanPassability = 100;
                }
            }
        }
        auto soldier = Trooper(start);
        // The trucks round him take their places on the map.
        driver_.Step();
        const objects::GameObjectCommandPtr escape(
            new objects::EscapeCommand(11, {goal}, objects::order_types::kUnitLogic));
        escape->Add(*soldier, objects::AddMode::Replace);
        int ticks = 0;
        while (ticks < 2000 &&
               (escape->GetState() == State::New || escape->GetState() == State::Running)) {
            if (ticks == c.drivesOffAt) {
                ahead->AbilityFlags |=
                    objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
                const objects::GameObjectCommandPtr off(
                    new objects::ChangeDislocationCommand(11, {CellPoint(5, 0), 0.0f}, 1));
                off->Add(*ahead, objects::AddMode::Replace);
            }
            driver_.Step();
            ++ticks;
        }
        EXPECT_EQ(escape->GetState(), c.ends) << ticks;
        EXPECT_FALSE(soldier->MovingFlags & Soldier::kFleeing);
        EXPECT_FALSE(soldier->MovingFlags & smf::kMoving);
        EXPECT_EQ(soldier->MicroAIState, objects::Unit::MAS_Free);
        if (c.ends == State::Failed) {
            EXPECT_LT(math::Distance(soldier->GetPosition(), start), 1.0f) << "he never got away";
            EXPECT_GE(ticks, kBound) << "held for the bound";
            EXPECT_LT(ticks, kBound + 50) << "and given up then";
        } else {
            EXPECT_GT(ticks, c.drivesOffAt);
            EXPECT_LE(math::Distance(soldier->GetPosition(), goal), 2.0f);
        }
        Drop(soldier);
        for (const objects::UnitPtr& truck : around)
            Remove(truck);
        for (int column = 0; column <= 2; ++column) {
            for (int row = 0; row <= 2; ++row)
                CellAt(column, row).HumanPassability = 10;
        }
    }
}

// The player points a soldier at the water: he walks to the shore, and where the water is too
// deep for him the order fails there instead of starting the walk again for ever; water he may
// wade he walks into and arrives.
TEST_F(SoldierMoving, AMoveIntoWaterTooDeepForHimFailsAtTheShore) {
    using State = objects::GameObjectCommand::State;
    const struct {
        const char* name;
        std::int32_t depth; // centimetres, against his 50
        State after;
    } cases[] = {
        {"the sea", 300, State::Failed},
        {"water he may wade", 40, State::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two northern rows of cells (z above 40) are water.
        for (int column = 0; column < kDimension; ++column)
            for (int row = 4; row < kDimension; ++row)
                CellAt(column, row).WaterDepth = c.depth;
        auto soldier = Trooper(CellPoint(2, 2));
        const math::vec3 goal = CellPoint(2, 4);
        const objects::GameObjectCommandPtr move(new objects::ChangeDislocationCommand(
            11, {goal, 0.0f}, objects::order_types::kInterface));
        move->Add(*soldier, objects::AddMode::Replace);
        const int ticks = RunUntilEnded(*move, 3000);
        EXPECT_EQ(move->GetState(), c.after) << ticks;
        if (c.after == State::Failed) {
            EXPECT_LT(soldier->GetPosition().z, 40.0f) << "on the shore";
            EXPECT_GT(soldier->GetPosition().z, 0.0f) << "he walked there first";
            EXPECT_EQ(soldier->Dislocation, soldier->GetPosition());
        } else {
            EXPECT_LE((soldier->GetPosition() - goal).Length(), 2.0f);
        }
        Drop(soldier);
    }
}

TEST_F(SoldierMoving, ATrenchOrderHearsHowTheWalkEndedOthersTheUnitsReport) {
    struct Case {
        std::int32_t result;
        std::int32_t recorded;
    };
    const Case cases[] = {{2, Soldier::kMoveReachedPlace},
                          {4, Soldier::kMoveRetry},
                          {5, Soldier::kMoveRetry},
                          {3, Soldier::kMoveLost},
                          {8, Soldier::kMoveLost}};
    auto soldier = Trooper();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        soldier->MoveResult = Soldier::kMoveWaiting;
        soldier->MicroAIFlags = 0;
        soldier->OnCallback(objects::callback_kinds::kMoving, c.result, 0);
        EXPECT_EQ(soldier->MoveResult, c.recorded);
        EXPECT_EQ(soldier->MicroAIFlags, 0u) << "the unit's handling is skipped";
    }
    soldier->MoveResult = Soldier::kMoveNone;
    soldier->OnCallback(objects::callback_kinds::kMoving, 2, 0);
    EXPECT_EQ(soldier->MoveResult, Soldier::kMoveNone);
    EXPECT_TRUE(soldier->MicroAIFlags & objects::microai_flags::kMoveDone);
}

TEST_F(SoldierMoving, LeavingATrenchHeClimbsOntoItsEdgeTowardTheGoal) {
    auto soldier = Trooper();
    const math::vec3 at = soldier->GetPosition();
    boost::intrusive_ptr<objects::Trench> trench(new objects::Trench());
    objects::TrenchSegment segment;
    // The soldier stands in it, the trench's depth below its axis.
    segment.From = at + math::vec3(-5, 1.5f, 0);
    segment.Dir = {10, 0, 0};
    segment.Normal = {0, 1, 0};
    segment.Length = 10.0f;
    trench->Segments = {segment};
    trench->Width = 1.0f;
    trench->Depth = 1.5f;
    soldier->SetContainer(trench);
    ASSERT_TRUE(soldier->IsInTrench());
    const math::vec3 goal = at + math::vec3(0, 0, 60);
    soldier->StartMoving(goal, 1.0f, false);
    EXPECT_FALSE(soldier->IsInTrench());
    const math::vec3 edge = soldier->NextState().Transformation.GetPosition();
    EXPECT_NEAR(edge.x, at.x, 1e-4f);
    EXPECT_NEAR(edge.y, at.y + 1.5f, 1e-4f);
    EXPECT_NEAR(edge.z, at.z + 1.1f, 1e-4f) << "1.1 widths out on the goal's side";
    EXPECT_EQ(soldier->NextUnitState().RouteDestination, goal);
}

} // namespace
