// A standing unit's heading controller leaves the angle to its turn target unmeasured when
// nothing in the moving step reads it. Each random case runs one moving step twice from the
// same start: on a truck as it is, and on a truck whose controller measures the angle every
// tick, as it always did. The angle each handler but the stopped one's is given, the callbacks
// and everything the step leaves behind must be the same.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "MovingWorld.h"

namespace {

using moving_testing::MovingWorld;
namespace ms = objects::moving_flags;
namespace cb = objects::callback_kinds;

// The old controller's step toward a value, landing on it within a step.
bool UtaStepToward(float& value, float target, float step) {
    // The return value tells whether the value changed by comparison, not by bits: stepping from
    // -0.0 to a target of 0.0 returns false and leaves the -0.0 in place. From 0.05 toward 0.0
    // with a step of 0.02 the value goes to 0.03 first.
    float next = value;
    if (step > std::fabs(target - value) + math::EPSILON) {
        next = target;
    } else if (target > value) {
        next = value + step;
    } else if (target < value) {
        next = value - step;
    }
    if (next == value) return false;
    value = next;
    return true;
}

// A truck that keeps the angle every moving handler but the stopped one is given (and the
// stopped one's apart); a callback may turn it toward a point, as a script's order can. The
// measuring truck's heading controller is the one that measured the angle every tick.
template <bool Measuring>
class UtaTruck
    : public objects::GameObjectLeaf<UtaTruck<Measuring>, objects::Unit,
                                     unit_testing::TestUnitState, unit_testing::TestUnitSave,
                                     objects::VehicleDesc, 24> {
public:
    using Leaf = objects::GameObjectLeaf<UtaTruck, objects::Unit, unit_testing::TestUnitState,
                                         unit_testing::TestUnitSave, objects::VehicleDesc, 24>;
    UtaTruck(const std::wstring& descName, std::int32_t id,
             const objects::Transformation& transform)
        : Leaf(descName, id, transform, 0, 0, 0) {}

    // The order matters: the heading is rotated with the turn speed left by the previous tick,
    // then the required speed is worked out, then the current speed steps toward it. A speed
    // changed here therefore turns the unit on the next tick at the earliest.
    float UpdateTurn(objects::UnitState& state) override {
        if constexpr (!Measuring) {
            return objects::Unit::UpdateTurn(state);
        } else {
            const objects::UnitDesc& desc = this->GetUnitDesc();
            float angle = objects::Unit::GetAngleTo(state, state.TurnTarget, 0.5f);
            const bool backward = (this->MovingFlags & ms::kAlternativeTraces) != 0;
            // Half a turn is added or taken off so that the angle is the one for the unit's rear.
            // Choosing the side by sign keeps it within half a turn: -0.5 becomes about 2.64, and
            // 0.5 about -2.64.
            if (backward) angle += angle < 0.0f ? math::PI : -math::PI;
            // The flag alone does not scale the turn; the unit must also be rolling backward. The
            // factor then applies to both the speed cap and the acceleration step below.
            const float factor =
                backward && state.CurrentSpeed < 0.0f ? desc.BackMovingSpeedCoef : 1.0f;
            const float turnSpeed = state.CurrentTurnSpeed;
            if (std::fabs(turnSpeed) > math::EPSILON && (this->MovingFlags & ms::kSteering)) {
                // The rotation stops at the target instead of passing it. With an angle of 0.3 and
                // a speed of 0.05 the product is positive and the unit turns 0.05; with an angle
                // of 0.03 it is negative and the unit turns just 0.03. A speed of the opposite
                // sign also gives a positive product, so the unit keeps turning away until that
                // speed has run down.
                state.Rotate((angle - turnSpeed) * angle > 0.0f ? turnSpeed : angle);
                this->MovingFlags |= ms::kTurnedThisTick;
            }
            const float step = factor * desc.TurnAcceleration;
            // With kTurnStop set this stays zero, so the current turn speed runs down to rest
            // while the stored RequiredTurnSpeed is left as it was.
            float required = 0.0f;
            if (!(this->MovingFlags & ms::kTurnStop)) {
                const bool standing = std::fabs(state.CurrentSpeed) <= math::EPSILON;
                const float magnitude = std::fabs(angle);
                // The wanted speed shrinks with the angle left, up to the cap. For a standing unit
                // with a cap of 0.1, an angle of 0.2 asks for 0.06, while an angle of 1.0 asks for
                // 0.3 and gets 0.1. A cap of zero gives zero at any angle.
                required =
                    std::min(state.MaxTurnSpeed * factor, magnitude * (standing ? 0.3f : 0.1f));
                const float deadZone = desc.MovementTuningFloats[objects::UnitDesc::TurnDeadZone] *
                                       desc.TurnAcceleration;
                // The dead zone holds for a unit that is under way; a standing one goes on turning
                // through small angles.
                if (!standing && magnitude <= deadZone) {
                    required = 0.0f;
                } else if (angle < 0.0f) {
                    required = -required;
                }
                // Zeros of either sign compare equal here, so a required speed that differs from
                // the stored one just by the sign of zero neither overwrites it nor marks the
                // state as changed.
                if (required != state.RequiredTurnSpeed) {
                    state.RequiredTurnSpeed = required;
                    this->MarkStateChanged();
                }
            }
            if (UtaStepToward(state.CurrentTurnSpeed, required, step)) this->MarkStateChanged();
            // This is the angle from before the rotation above; it is not measured again
            // afterwards.
            return angle;
        }
    }

    void ProcessMovingStopped(float angle, float distance) override {
        // Kept out of Given, because this is the one handler whose angle may differ between the
        // two trucks. Step hands these angles back separately instead of adding them to the
        // compared outcome.
        StoppedAngles.push_back(angle);
        Leaf::ProcessMovingStopped(angle, distance);
    }
    void ProcessMovingPathfinding(float angle, float distance) override {
        // Recorded before the base handler runs, so that the moving state stored with the angle is
        // the one the handler was entered with, even if the handler changes it. The other handlers
        // below keep the same order.
        Keep(angle);
        Leaf::ProcessMovingPathfinding(angle, distance);
    }
    void ProcessMovingPathfindingFailed(float angle, float distance) override {
        Keep(angle);
        Leaf::ProcessMovingPathfindingFailed(angle, distance);
    }
    void ProcessMovingPathBlocked(float angle, float distance) override {
        Keep(angle);
        Leaf::ProcessMovingPathBlocked(angle, distance);
    }
    void ProcessMovingReachedGoal(float angle, float distance) override {
        Keep(angle);
        Leaf::ProcessMovingReachedGoal(angle, distance);
    }
    void ProcessMovingAccelerating(float angle, float distance) override {
        Keep(angle);
        Leaf::ProcessMovingAccelerating(angle, distance);
    }
    void ProcessMovingSlowdown(float angle, float distance) override {
        Keep(angle);
        Leaf::ProcessMovingSlowdown(angle, distance);
    }
    void ProcessMovingIdle(float angle, float distance) override {
        Keep(angle);
        Leaf::ProcessMovingIdle(angle, distance);
    }
    void ProcessMovingBraking(float angle, float distance) override {
        Keep(angle);
        Leaf::ProcessMovingBraking(angle, distance);
    }
    void ProcessMovingTurning(float angle, float distance) override {
        Keep(angle);
        Leaf::ProcessMovingTurning(angle, distance);
    }
    void ProcessMovingTurningOnPlace(float angle, float distance) override {
        Keep(angle);
        Leaf::ProcessMovingTurningOnPlace(angle, distance);
    }
    void ProcessMovingMoving(float angle, float distance) override {
        Keep(angle);
        Leaf::ProcessMovingMoving(angle, distance);
    }
    void OnCallback(std::uint32_t kind, std::int32_t result, std::int32_t param) override {
        // The call is recorded first, so nested callbacks would still appear in the order they
        // began. The turn comes after the base class has finished, so its new target is the last
        // word.
        Called.push_back(kind);
        Called.push_back(static_cast<std::uint32_t>(result));
        Leaf::OnCallback(kind, result, param);
        if (TurnsOnCallback) this->TurnTo(CallbackTurn, false);
    }

    // Pairs of words: the moving state, then the bits of the angle, in the order the handlers ran.
    std::vector<std::uint32_t> Given;
    std::vector<float> StoppedAngles;
    // Pairs of words as well: the callback kind, then its result. The parameter is not kept.
    std::vector<std::uint32_t> Called;
    bool TurnsOnCallback = false;
    math::vec3 CallbackTurn;

private:
    // The angle is stored as its bits because comparing floats would let 0.0 pass for -0.0 and
    // would make a NaN differ from itself.
    void Keep(float angle) {
        Given.push_back(static_cast<std::uint32_t>(this->NextUnitState().MovingState));
        std::uint32_t bits = 0;
        std::memcpy(&bits, &angle, sizeof bits);
        Given.push_back(bits);
    }
};

// A tree that turns whoever runs into it toward a point: what a collision sets off may change
// a unit's movement.
class UtaBumper
    : public objects::GameObjectLeaf<UtaBumper, objects::GameObject, objects::GameObjectState,
                                     objects::GameObjectSaveState, objects::TankDesc, 21> {
public:
    using Leaf = objects::GameObjectLeaf<UtaBumper, objects::GameObject, objects::GameObjectState,
                                         objects::GameObjectSaveState, objects::TankDesc, 21>;
    UtaBumper(const std::wstring& descName, std::int32_t id,
              const objects::Transformation& transform)
        : Leaf(descName, id, transform, 6, 0, 0) {}

    void OnCollision(objects::GameObject& object) override {
        // The cast gives null for anything that is not a unit, and such objects are left alone.
        if (auto* unit = dynamic_cast<objects::Unit*>(&object)) unit->TurnTo(Toward, false);
    }

    math::vec3 Toward;
};

using UtaPlainTruck = UtaTruck<false>;
using UtaMeasuringTruck = UtaTruck<true>;

// One random start of a moving step.
struct UtaCase {
    // Drawn once by RandomCase and then read by both runs, so the two trucks cannot start from
    // different values.
    math::vec3 place;
    float heading = 0.0f;
    std::int32_t movingState = objects::UMS_Stopped;
    std::uint32_t movingFlags = 0;
    std::uint32_t callbacks = 0;
    float speed = 0.0f;
    float turnSpeed = 0.0f;
    float requiredTurnSpeed = 0.0f;
    float maxTurnSpeed = 0.0f;
    math::vec3 turnTarget;
    // Serves as the waypoint, the route's destination and, when withPath is set, the single point
    // of the path.
    math::vec3 waypoint;
    bool withPath = false;
    bool follows = false;
    bool supplies = false;
    bool bumps = false;
    bool turnsOnCallback = false;
    // Shared by two triggers: the truck turns toward it on a callback, and the bumper turns the
    // truck toward it on a collision.
    math::vec3 callbackTurn;
};

template <class T>
T UtaPick(std::mt19937& random, const std::vector<T>& values) {
    // The distribution includes both of its bounds, hence the minus one. The list must not be
    // empty, or the upper bound would wrap around to the largest index.
    return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)];
}

class UnitUnreadTurnAngle : public MovingWorld {
protected:
    static constexpr std::int32_t kTick = 100;

    // The description outlives the fixture, so the old supply type is saved in the initializer,
    // before the body overwrites it, and the destructor puts it back for later tests.
    UnitUnreadTurnAngle() : supplyType_(unit_testing::UnitWorld::TruckDesc().SupplyType) {
        // A supplier, so that its supply step may call back.
        unit_testing::UnitWorld::TruckDesc().SupplyType = objects::supply_types::kRepair;
    }
    ~UnitUnreadTurnAngle() override {
        unit_testing::UnitWorld::TruckDesc().SupplyType = supplyType_;
    }

    UtaCase RandomCase(std::mt19937& random) {
        // Both signs of zero and tiny values on either side are included because the code compares
        // speeds with a small tolerance in one place and with zero in another.
        const std::vector<float> speeds = {0.0f, -0.0f, 1e-7f, -1e-6f, 0.3f, -0.2f, 25.0f};
        const std::vector<float> turnSpeeds = {0.0f, -0.0f, 1e-7f, 0.05f, -0.05f};
        // Zero caps, and one too small to matter but not equal to zero, test the cases where the
        // angle's size hardly affects the required speed though its sign still can.
        const std::vector<float> maxTurnSpeeds = {0.0f, -0.0f, 1e-30f, 0.1f};
        const std::vector<std::uint32_t> flags = {
            ms::kTurnStop,      ms::kSteering,   ms::kAlternativeTraces,
            ms::kMovedThisTick, ms::kSuspending, ms::kSuspended,
            ms::kResuming,      ms::kMoving,     ms::kSpeedStop,
            ms::kDriving,       ms::kTracks};
        // The draws come from one shared sequence, so adding, removing or moving one changes all
        // the cases that follow.
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        auto chance = [&](float share) { return unit(random) < share; };
        UtaCase test;
        // Now and then by the map's edge.
        const int column = chance(0.2f) ? 5 : std::uniform_int_distribution<int>(1, 4)(random);
        test.place = CellPoint(column, std::uniform_int_distribution<int>(1, 4)(random));
        test.heading = chance(0.3f) ? 0.0f : (unit(random) * 2.0f - 1.0f) * math::PI;
        // Stopped in most cases, as a standing unit is.
        test.movingState =
            chance(0.6f)
                ? objects::UMS_Stopped
                : std::uniform_int_distribution<std::int32_t>(0, objects::UMS_Count - 1)(random);
        // The flags are drawn independently, so combinations can arise that ordinary orders might
        // not produce. kTurnStop is set half of the time, since it decides whether the controller
        // uses the angle for the required speed.
        for (const std::uint32_t flag : flags) {
            if (chance(flag == ms::kTurnStop ? 0.5f : 0.15f)) test.movingFlags |= flag;
        }
        for (const std::uint32_t kind : {cb::kSupply, cb::kMoving, cb::kTurning}) {
            if (chance(0.15f)) test.callbacks |= kind;
        }
        // The list holds zeros too, so the speed equals zero in about 71 percent of the draws made
        // here: 0.6 plus 0.4 times two sevenths.
        test.speed = chance(0.6f) ? 0.0f : UtaPick(random, speeds);
        // This overrides the place, heading and speed drawn above. It has to stay ahead of the
        // targets below, which are laid out around the final place.
        if (chance(0.15f)) {
            // Driving off the map's edge: the speed controller stops the unit.
            test.place = CellPoint(5, std::uniform_int_distribution<int>(1, 4)(random));
            test.heading = 0.0f;
            test.speed = 25.0f;
            if (chance(0.6f)) test.movingFlags |= ms::kMoving;
        }
        test.turnSpeed = chance(0.6f) ? 0.0f : UtaPick(random, turnSpeeds);
        test.requiredTurnSpeed = chance(0.6f) ? 0.0f : UtaPick(random, turnSpeeds);
        test.maxTurnSpeed = UtaPick(random, maxTurnSpeeds);
        // Shifts the place by up to the reach along x and z and leaves the height alone. With a
        // reach of 60, draws of 0.75 and 0.25 give shifts of 30 and -30.
        auto near = [&](float reach) {
            return test.place + math::vec3((unit(random) * 2.0f - 1.0f) * reach, 0.0f,
                                           (unit(random) * 2.0f - 1.0f) * reach);
        };
        // About 20 percent of the targets lie exactly on the unit, where there is no direction to
        // measure, 24 percent within 0.4 of it on each axis, and 56 percent farther afield.
        test.turnTarget = chance(0.2f) ? test.place : near(chance(0.3f) ? 0.4f : 60.0f);
        test.waypoint = chance(0.3f) ? test.place : near(60.0f);
        test.withPath = chance(0.5f);
        test.follows = chance(0.15f);
        test.supplies = chance(0.2f);
        test.bumps = chance(0.2f);
        test.turnsOnCallback = chance(0.7f);
        test.callbackTurn = near(60.0f);
        return test;
    }

    // The truck of the kind placed and set to the case's start, with the same id each time;
    // the objects around it are kept in `around`.
    template <class Kind>
    boost::intrusive_ptr<Kind> Start(const UtaCase& test,
                                     std::vector<objects::GameObjectPtr>& around) {
        // The surrounding objects are also created after this reset and in a fixed order, so both
        // runs number them alike. Objects from the previous run must be gone by now, which Step
        // sees to.
        managers::ObjectManager::Instance().ObjectIds = 1000;
        const auto unit = Place<Kind>(test.place, test.heading);
        unit->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
        SetTick(*unit, kTick);
        objects::UnitState& next = unit->NextUnitStateRef();
        next.MovingState = test.movingState;
        next.CurrentSpeed = test.speed;
        next.CurrentTurnSpeed = test.turnSpeed;
        next.RequiredTurnSpeed = test.requiredTurnSpeed;
        next.MaxTurnSpeed = test.maxTurnSpeed;
        next.MaxSpeed = 0.5f;
        next.Acceleration = 0.1f;
        next.TurnAcceleration = 0.02f;
        next.RouteDestination = test.waypoint;
        next.Waypoint = test.waypoint;
        next.TurnTarget = test.turnTarget;
        if (test.withPath) unit->SetPath(PathThrough({test.waypoint}));
        // Set after SetPath, so that whatever that call does to the flags, the step starts with
        // those of the case.
        unit->MovingFlags = test.movingFlags;
        unit->Callbacks = test.callbacks;
        unit->TurnsOnCallback = test.turnsOnCallback;
        unit->CallbackTurn = test.callbackTurn;
        if (test.follows) {
            // The leader stands 50 away, well beyond the follow distance of 10 set below.
            const auto leader = Truck(test.place + math::vec3(0.0f, 0.0f, 50.0f));
            around.push_back(leader);
            unit->FollowUnit = leader;
            unit->FollowDistance = 10.0f;
            unit->FollowTimer = kTick - 20;
        }
        if (test.bumps) {
            // Placed right on top of the truck, so that the two overlap from the start.
            const auto bumper = PlaceThing<UtaBumper>(test.place);
            bumper->Toward = test.callbackTurn;
            around.push_back(bumper);
        }
        if (test.supplies) {
            const auto supplied = Truck(test.place + math::vec3(0.0f, 0.0f, -50.0f));
            around.push_back(supplied);
            unit->SuppliedObject = supplied;
        }
        return unit;
    }

    // One moving step of the kind from the case's start: what it leaves, bit for bit, and the
    // angle the stopped handler was given, if it ran.
    template <class Kind>
    std::vector<std::uint32_t> Step(const UtaCase& test, std::vector<float>& stoppedAngles) {
        std::vector<objects::GameObjectPtr> around;
        const auto unit = Start<Kind>(test, around);
        // Seeded after the placing, so random numbers drawn while setting up have no effect and
        // both kinds begin the step from the same state.
        testing_support::TickDriver::SetRandomState(7);
        unit->UpdateMoving();
        std::vector<std::uint32_t> outcome = unit->Given;
        outcome.insert(outcome.end(), unit->Called.begin(), unit->Called.end());
        // Sizes are rounded up to whole words: a bool takes one, as (1 + 3) / 4 is 1. The resize
        // fills new words with zeros, so the unused bytes match between runs. The address is taken
        // after the resize, which may move the storage.
        auto add = [&outcome](const auto& value) {
            const std::size_t at = outcome.size();
            outcome.resize(at + (sizeof value + 3) / 4);
            std::memcpy(&outcome[at], &value, sizeof value);
        };
        const objects::UnitState& next = unit->NextUnitState();
        add(next.MovingState);
        for (const float value : {next.CurrentTurnSpeed, next.RequiredTurnSpeed, next.MaxTurnSpeed,
                                  next.TurnAcceleration, next.CurrentSpeed, next.RequiredSpeed,
                                  next.MaxSpeed, next.Acceleration})
            add(value);
        add(next.TurnTarget);
        add(next.Waypoint);
        add(next.RouteDestination);
        add(next.Transformation.GetMatrix());
        add(next.Transformation.GetInverse());
        add(next.RenderTransform.GetMatrix());
        add(unit->MovingFlags);
        add(unit->Callbacks);
        add(unit->GameObjectFlags);
        add(unit->RenderFlags);
        add(unit->LastPosition);
        add(unit->AimingWholeUnitState);
        // Only whether the pointer is set is compared, since the addresses can differ between the
        // runs. The same goes for the path.
        add(static_cast<bool>(unit->FollowUnit));
        add(static_cast<bool>(unit->Path));
        // Catches a run that drew a different number of random values, even if nothing else shows
        // it.
        add(math::GetGameRandom().GetState());
        stoppedAngles = unit->StoppedAngles;
        // Removed after everything has been read, so that the removal cannot alter the outcome and
        // the next run does not meet these objects.
        Remove(unit);
        for (const objects::GameObjectPtr& object : around)
            Remove(object);
        return outcome;
    }

private:
    int supplyType_;
};

TEST_F(UnitUnreadTurnAngle, AStepActsAsOneThatMeasuresTheAngleEveryTick) {
    // The fixed seed repeats the same cases from run to run, so the index in a failure message is
    // enough to find a case again.
    std::mt19937 random(20261216);
    int unmeasured = 0;
    constexpr int kCases = 3000;
    for (int index = 0; index < kCases; ++index) {
        const UtaCase test = RandomCase(random);
        // The switch to hexadecimal comes after the index and the state, which are thus printed in
        // decimal, and it stays in force for the callbacks.
        SCOPED_TRACE(testing::Message()
                     << "case " << index << ", state " << test.movingState << ", flags 0x"
                     << std::hex << test.movingFlags << ", callbacks 0x" << test.callbacks);
        std::vector<float> plainStopped;
        std::vector<float> measuringStopped;
        const std::vector<std::uint32_t> plain = Step<UtaPlainTruck>(test, plainStopped);
        const std::vector<std::uint32_t> measuring =
            Step<UtaMeasuringTruck>(test, measuringStopped);
        ASSERT_EQ(plain, measuring);
        // Besides checking that the stopped handler ran equally often, this makes front() on the
        // measuring list valid below once the plain list is known not to be empty.
        ASSERT_EQ(plainStopped.size(), measuringStopped.size());
        // FLT_MAX from the plain truck against a real angle from the measuring one shows that the
        // measurement was skipped. The first stopped call of a step decides, so a case counts once
        // at most.
        if (!plainStopped.empty() && plainStopped.front() == FLT_MAX &&
            measuringStopped.front() != FLT_MAX)
            ++unmeasured;
    }
    // The mix reaches the skip often, so that a skip taken where something reads the angle
    // shows.
    EXPECT_GT(unmeasured, kCases / 10);
}

} // namespace
