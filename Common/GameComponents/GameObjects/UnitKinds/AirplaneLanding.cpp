// An airplane's return to its airfield: it follows the airfield out beyond the landing start,
// approaches the landing start, rolls down the runway to the landing end, taxies to the first
// empty seat and asks the airfield to seat it. On a full airfield it waits at the spawn place
// until a seat frees; of those waiting, one at a time taxies to it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Transformation.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"

namespace objects {

namespace {

using State = GameObjectCommand::State;

// The airplane circles in at these distances beyond the landing start.
constexpr float kReturnDistance = 600.0f;
constexpr float kApproachDistance = 400.0f;
constexpr std::int32_t kReturnFollowInterval = 10;
constexpr std::int32_t kLoadOrderId = 23;
// The landing run slows down to no less than half the runway speed; taxiing to the seat goes
// at half of it, a quarter near the seat, and stops within a quarter arrival distance.
constexpr float kLandingMinSpeedShare = 0.5f;
constexpr float kTaxiSpeedShare = 0.5f;
constexpr float kTaxiNearShare = 0.5f;
constexpr float kTaxiStopShare = 0.25f;
// How long the order back waits with the airplane stopped short of a seat (a minute) before it
// ends; the airplane waits on, and is seated whenever a seat frees.
constexpr std::int32_t kSeatWaitTicks = 600;
// Two way points on the runway this near are one place: both were taken from one locator.
constexpr float kSameRunwayPlace = 0.01f;

// The height, in the airfield's frame, from which the landing run rolls on to the landing end
// g: on the line from the landing start s to g, by the horizontal distances to the two.
float LandingRunHeight(const math::vec3& place, const math::vec3& g, const math::vec3& s) {
    const float toEnd = GroundDistance(place, g);
    const float toStart = GroundDistance(place, s);
    if (toEnd <= math::EPSILON || toEnd + toStart <= math::EPSILON) return g.y;
    return g.y + (s.y - g.y) * toEnd / (toEnd + toStart);
}

// The runway's approach point: out beyond the landing start, away from the landing end, at the
// cruising height.
math::vec3 ReturnPoint(const Unit& airfield, float distance, float height) {
    const GameObjectDesc& desc = airfield.GetDesc();
    const math::mat4x4& frame = airfield.CurrentState().Transformation.GetMatrix();
    const math::vec3 start =
        airfield.GetLocatorPosition(desc.LandingStartLocator).Transformed(frame);
    const math::vec3 end = airfield.GetLocatorPosition(desc.LandingEndLocator).Transformed(frame);
    math::vec3 point = start + math::Normalized(start - end) * distance;
    point.y = height;
    return point;
}

// The airfield a loaded order names but that had left play before the mission was saved: not
// in the mission, it came back as the order's reference alone, never restored, so without its
// runway and any mark of how it went.
bool HolderLeftOutOfMission(const Unit* airfield) {
    return airfield == nullptr || airfield->IsLeftOutOfMission();
}

// The airfield has the airplane's request for a seat before it, not yet answered.
bool IsSeatAsked(const Unit& airfield, const GameObject& airplane) {
    for (const GameObjectCommandPtr& order : airfield.MicroAICommands) {
        const auto* load = dynamic_cast<const LoadCommand*>(order.get());
        if (load != nullptr && load->Object.get() == &airplane &&
            (load->GetState() == State::New || load->GetState() == State::Running))
            return true;
    }
    return false;
}

// Where, in the airfield's frame, an airplane taxies for the first empty seat: the seat's
// locator, or the spawn place for a seat without one (and for a full airfield, which has none).
math::vec3 FirstEmptySeatPlace(const Unit& airfield) {
    const int locator = airfield.GetPassengerSeatLocator(airfield.Passengers.GetLeadingCount());
    return airfield.GetLocatorPosition(locator >= 0 ? locator
                                                    : airfield.GetDesc().AirfieldSpawnLocator);
}

// The first empty seat is another airplane's: one of the airfield asking for it or on its way
// to it, or, where none is, one stopped short of a seat with a lower id. Each airplane answers
// alike from what is stored (holders, flight and moving states, route destinations, the
// airfield's orders), so one alone taxies to the seat, the same after a save; the lowest id
// is also the first the tick takes.
bool FirstEmptySeatIsAnothers(const Unit& airfield, const Airplane& airplane) {
    const math::vec3 seat = FirstEmptySeatPlace(airfield);
    for (const UnitPtr& unit : airfield.GetUnitsOnRunway()) {
        const auto* other = dynamic_cast<const Airplane*>(unit.get());
        if (other == nullptr || other == &airplane || other->IsDyingOrDead() ||
            other->LeafNextState().ActionState != AAS_TaxiingToSeat)
            continue;
        if (IsSeatAsked(airfield, *other)) return true;
        if (other->MovingFlags & moving_flags::kMoving) {
            if (math::Distance(other->LeafNextState().RouteDestination, seat) <= kSameRunwayPlace)
                return true;
        } else if (other->Id < airplane.Id) {
            return true;
        }
    }
    return false;
}

} // namespace

void Airplane::ExecuteBoard(GameObjectCommand& command, const GameObjectPtr& target) {
    AirplaneState& next = NextAirplaneState();
    const UnitPtr airfield = AsUnitPtr(target);
    const std::int32_t action = next.ActionState;
    if (command.GetState() == State::New) {
        if (action < AAS_Cruising) return;
        if (action > AAS_Cruising || HolderLeftOutOfMission(airfield.get())) {
            command.SetState(State::Failed);
            return;
        }
        command.SetState(State::Running);
        SetFollowUnit(airfield, kReturnDistance);
        MicroAIState = MAS_Board;
        return;
    }
    if (command.GetState() == State::Interrupted || !CanMove() || IsDyingOrDead()) {
        StopMovingAndNotify();
        command.SetState(State::Failed);
        return;
    }
    if (command.GetState() != State::Running) return;
    if (HolderLeftOutOfMission(airfield.get())) {
        GiveUpReturn(command);
        return;
    }
    Unit* holder = GetAirfield();
    // Parked on its seat: aboard.
    if (action == AAS_Parked && holder != nullptr && holder == airfield.get()) {
        FinishCommandOk(command);
        return;
    }
    // Stopped on its airfield short of a seat: refused, it waits for one to free (Live). The
    // order ends, the airplane still waiting, once it has waited its while.
    if (holder != nullptr && holder == airfield.get() && action == AAS_TaxiingToSeat &&
        !(MovingFlags & moving_flags::kMoving)) {
        if (++SeatWaitTicks < kSeatWaitTicks) return;
        SeatWaitTicks = 0;
        MicroAIState = GetRestingMicroAIState();
        command.SetState(State::Failed);
        return;
    }
    SeatWaitTicks = 0;
    if (!IsFollowTargetNear()) return;
    const UnitDesc& desc = GetUnitDesc();
    const GameObjectDesc& field = airfield->GetDesc();
    if (holder == nullptr && action == AAS_Cruising) {
        SetActionState(next, AAS_Returning);
        SetFollowUnit(airfield, kApproachDistance);
    } else if (action == AAS_Returning) {
        SetActionState(next, AAS_Approach);
        ClearFollowUnit();
        next.RouteDestination =
            airfield->GetLocatorPosition(field.LandingStartLocator)
                .Transformed(airfield->CurrentState().Transformation.GetMatrix());
        SetMovingState(next, UMS_Pathfinding);
    } else if (action == AAS_Approach) {
        const float tolerance = (desc.DistanceToDestination + ObstacleRadius) * 0.5f;
        if (math::Distance(CurrentState().Transformation.GetPosition(), next.RouteDestination) >
            tolerance)
            return;
        MovingFlags |= moving_flags::kMoving;
        SetActionState(next, AAS_LandingRun);
        SetContainer(airfield);
        SetMapVisibilityMode(kVisibilityParked);
        const math::vec3 g = airfield->GetLocatorPosition(field.LandingEndLocator);
        const math::vec3 s = airfield->GetLocatorPosition(field.LandingStartLocator);
        next.RouteDestination = g;
        next.HeightSpeed = 0.0f;
        next.SideSpeed = 0.0f;
        SetMovingState(next, UMS_Pathfinding);
        // Onto the runway in the airfield's frame, heading down it.
        const math::mat4x4& frame = airfield->CurrentState().Transformation.GetMatrix();
        math::vec3 place = next.Transformation.GetPosition().Transformed(
            airfield->CurrentState().Transformation.GetInverse());
        place.y = LandingRunHeight(place, g, s);
        MakeTransform(RelativePlacement, place, math::vec3::UNIT_Y, 0.0f);
        next.Transformation.SetMatrix(math::Multiply(RelativePlacement, frame));
        StopSound(desc.MovingSound.Moving);
        PlaySound(GetAirplaneDesc().SlowdownSound, 1);
    } else if (holder != nullptr && action == AAS_LandingRun) {
        if (math::Distance(RelativePlacement.GetTranslation(), next.RouteDestination) >
            desc.DistanceToDestination)
            return;
        MovingFlags |= moving_flags::kMoving;
        SetActionState(next, AAS_TaxiingToSeat);
        // The first empty seat; a full airfield has none, and the airplane rolls to the spawn
        // place, where its Load fails and it waits. It waits there too for a seat that is
        // another's.
        next.RouteDestination = FirstEmptySeatIsAnothers(*airfield, *this)
                                    ? airfield->GetLocatorPosition(field.AirfieldSpawnLocator)
                                    : FirstEmptySeatPlace(*airfield);
        SetMovingState(next, UMS_Pathfinding);
    }
}

void Airplane::GiveUpReturn(GameObjectCommand& command) {
    AirplaneState& next = NextAirplaneState();
    ClearFollowUnit();
    // Out of the return, it cruises on: free for new orders, until its fuel runs out.
    if (next.ActionState == AAS_Returning || next.ActionState == AAS_Approach) {
        SetActionState(next, AAS_Cruising);
        SetMovingState(next, UMS_Moving);
    }
    MicroAIState = GetRestingMicroAIState();
    command.SetState(State::Failed);
}

void Airplane::UpdateFollow() {
    if (!FollowUnit) return;
    const std::int32_t tick = NextState().Epoch;
    if (tick < FollowTimer + kReturnFollowInterval) return;
    FollowTimer = tick;
    AirplaneState& next = NextAirplaneState();
    if (FollowUnit->IsDyingOrDead()) {
        ClearFollowUnit();
        SetMovingState(next, UMS_Moving);
        return;
    }
    // The target of an attack pass: the pass follows it.
    if (!(FollowUnit->AbilityFlags & ability_flags::kDeckSeats)) {
        FollowAttackTarget();
        return;
    }
    const math::vec3 point =
        ReturnPoint(*FollowUnit, FollowDistance, GetAirplaneDesc().FlyingHeight);
    if (math::Distance(point, next.RouteDestination) <= GetUnitDesc().DistanceToDestination) return;
    next.RouteDestination = point;
    SetMovingState(next, UMS_Pathfinding);
}

void Airplane::ProcessMovingSlowdown(float, float) {
    Unit* airfield = GetAirfield();
    if (airfield == nullptr) return;
    AirplaneState& next = NextAirplaneState();
    const AirplaneDesc& desc = GetAirplaneDesc();
    const float stripSpeed = desc.GetTerrainDescriptor(2).MaxSpeed;
    const float left = math::Distance(RelativePlacement.GetTranslation(), next.RouteDestination);
    if (next.ActionState == AAS_LandingRun) {
        if (left < desc.SlowdownDistance) {
            const float share = std::max(left / desc.SlowdownDistance, kLandingMinSpeedShare);
            next.MaxSpeed = share * stripSpeed;
            next.CurrentSpeed = next.MaxSpeed;
        }
        return;
    }
    if (next.ActionState != AAS_TaxiingToSeat) return;
    const float arrival = desc.DistanceToDestination;
    next.MaxSpeed = stripSpeed * (left <= arrival ? kTaxiNearShare : 1.0f) * kTaxiSpeedShare;
    if (left > arrival * kTaxiStopShare) return;
    StopMovingAndNotify();
    next.CurrentSpeed = 0.0f;
    // At the first empty seat it asks for it; a full airfield is asked, to refuse. Stopped
    // anywhere else (the seat it came for went to another, or one nearer freed meanwhile), it
    // waits for the seat meant for it (WaitForSeat).
    if (airfield->Passengers.IsFull() ||
        math::Distance(next.RouteDestination, FirstEmptySeatPlace(*airfield)) <= kSameRunwayPlace)
        AskForSeat(*airfield);
}

void Airplane::AskForSeat(Unit& airfield) {
    const GameObjectCommandPtr load(
        new LoadCommand(kLoadOrderId, ObjectPayload{this}, order_types::kKindRoutine));
    load->Add(airfield, AddMode::PushFront);
}

void Airplane::WaitForSeat(Unit& airfield) {
    if (airfield.Passengers.IsFull() || IsSeatAsked(airfield, *this) ||
        FirstEmptySeatIsAnothers(airfield, *this))
        return;
    // A seat is free and meant for it: to it, or asked for from here when it is where the
    // airplane stands (a seat without a locator is taken at the spawn place).
    AirplaneState& next = NextAirplaneState();
    next.RouteDestination = FirstEmptySeatPlace(airfield);
    if (math::Distance(RelativePlacement.GetTranslation(), next.RouteDestination) <=
        GetUnitDesc().DistanceToDestination * kTaxiStopShare) {
        AskForSeat(airfield);
        return;
    }
    MovingFlags &= ~(moving_flags::kSpeedStop | moving_flags::kTurnStop);
    MovingFlags |= moving_flags::kMoving;
    SetMovingState(next, UMS_Pathfinding);
}

} // namespace objects
