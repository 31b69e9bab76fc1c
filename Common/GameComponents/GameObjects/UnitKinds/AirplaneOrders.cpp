// The airplane's orders: the move at cruising height and the planning of an attack pass, with
// the checks the flight and the free fire ask of the order in progress.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/GunDescriptor.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/Path.h"
#include "Common/GameComponents/Map/Zone.h"

namespace objects {

namespace {

using OrderState = GameObjectCommand::State;

constexpr std::int32_t kAirTerrain = 1;
// The approach point is pushed twice as far out unless it lies more than this many arrival
// distances ahead of the airplane on the way in: it must not be reached at once, nor lie behind
// it (flown from the far side, or from nearer than twice the run), where the airplane would
// turn back onto a run-in too short to line up on and circle the dive start for good.
constexpr float kApproachClearance = 10.0f;

math::vec3 HorizontalOf(const math::vec3& v) {
    return {v.x, 0.0f, v.z};
}

// Whether the pass dives (down to its lowest height) or runs in level.
bool HasRoomToDive(const AirplaneDesc& desc) {
    return std::fabs(std::max(desc.FlyingHeight - desc.AssaultMinHeight, 0.0f)) > math::EPSILON;
}

} // namespace

std::int32_t Airplane::GetBombGun() const {
    const std::int32_t gun = GetAirplaneDesc().BombGun;
    const ArmamentDesc* desc = Armament.GetDesc();
    if (desc == nullptr || !desc->IsValidGunIndex(gun) || !Armament.IsValidGunIndex(gun)) return -1;
    return gun;
}

bool Airplane::ComputeAttackPass(const math::vec3& place, AttackPass& pass,
                                 const math::vec3& line) const {
    const AirplaneDesc& desc = GetAirplaneDesc();
    const float height = desc.FlyingHeight;
    const std::int32_t bombGun = GetBombGun();
    pass.HasBombs =
        bombGun >= 0 && Armament.GetAmmoOf(Armament.GetGunDesc(Armament.Guns[bombGun])) > 0;
    math::vec3 centre = place;
    centre.y = std::max(map::GameMap::Instance().GetCellHeight(place), 0.0f);
    pass.Centre = centre;
    const bool canDive = HasRoomToDive(desc);
    // A dive at a flat angle would start and end at infinity.
    if (canDive && (std::tan(desc.AssaultAngle) <= math::EPSILON ||
                    std::sin(desc.AssaultAngle) <= math::EPSILON))
        return false;
    if (!pass.HasBombs && !canDive) return false;

    float approach = canDive ? height / std::tan(desc.AssaultAngle) : 0.0f;
    pass.ReleaseRadius = 0.0f;
    if (pass.HasBombs) {
        const GunDescriptor& bombs = Armament.GetGunDesc(Armament.Guns[bombGun]);
        const std::int32_t shots = std::min(bombs.BurstShots, Armament.GetAmmoOf(bombs));
        pass.ReleaseRadius = desc.TerrainDescriptors[kAirTerrain].MaxSpeed *
                             static_cast<float>(bombs.ReloadTime) * static_cast<float>(shots) *
                             (canDive ? 2.0f : 1.0f);
        if (!canDive) approach = std::max(pass.ReleaseRadius, kMinLevelApproach);
    }

    const math::vec3 position = NextState().Transformation.GetPosition();
    const bool alongLine = HorizontalOf(line).Length() > math::EPSILON;
    math::vec3 toward = alongLine ? HorizontalOf(line) : HorizontalOf(centre - position);
    if (!alongLine && toward.Length() <= approach) {
        // Too close to run in from here: from the far side, or any way when right above it.
        if (toward.Length() <= math::EPSILON) {
            math::RandomGenerator& random = math::GetGameRandom();
            const float x = random.NextSignedFloat(1.0f);
            const float z = random.NextSignedFloat(1.0f);
            toward = {x, 0.0f, z};
        } else {
            toward = HorizontalOf(position - centre);
        }
    }
    const math::vec3 u = math::Normalized(toward);
    const math::vec3 level(centre.x, height, centre.z);

    pass.Approach = level - u * (2.0f * approach);
    const float clearance = kApproachClearance * GetUnitDesc().DistanceToDestination;
    if (!alongLine && math::Dot(HorizontalOf(pass.Approach - position), u) <= clearance)
        pass.Approach = level - u * (4.0f * approach);
    pass.DiveStart = level - u * approach;
    if (canDive) {
        const math::vec3 dive = math::Normalized(centre - pass.DiveStart);
        pass.PullOut = centre - dive * (desc.AssaultMinHeight / std::sin(desc.AssaultAngle));
    } else {
        pass.PullOut = level;
    }
    pass.Exit = level + u * (approach * (canDive ? 3.0f : 1.0f));
    return true;
}

void Airplane::ExecuteChangeDislocation(GameObjectCommand& command, const math::vec3& point,
                                        float) {
    if (command.GetState() == OrderState::New) {
        AirplaneState& next = NextAirplaneState();
        // Taking off: the order waits; returning or landing: it is not for now.
        if (next.ActionState < AAS_Cruising) return;
        if (next.ActionState > AAS_Cruising) {
            command.SetState(OrderState::Failed);
            return;
        }
        command.SetState(OrderState::Running);
        next.RouteDestination = {point.x, GetAirplaneDesc().FlyingHeight, point.z};
        SetMovingState(next, UMS_Pathfinding);
        MovingFlags |= moving_flags::kMoving;
        return;
    }
    // The path flown to its end ends the order too, as a failure: the next order takes over.
    if (command.GetState() == OrderState::Interrupted || !CanMove() || !Path || Path->IsEmpty()) {
        StopMovingAndNotify();
        command.SetState(OrderState::Failed);
    }
}

void Airplane::ExecuteGroupMove(GameObjectCommand& command, const math::vec3& point,
                                float distance) {
    // Aboard or parked on its base, the unit's order ends it.
    if (command.GetState() == OrderState::New && IsTakenIn()) {
        Unit::ExecuteGroupMove(command, point, distance);
        return;
    }
    ExecuteChangeDislocation(command, point, distance);
}

void Airplane::ExecuteAssault(GameObjectCommand& command, const math::vec3& point, float distance) {
    // Aboard or parked on its base, the unit's order ends it.
    if (command.GetState() == OrderState::New && IsTakenIn()) {
        Unit::ExecuteAssault(command, point, distance);
        return;
    }
    ExecuteChangeDislocation(command, point, distance);
}

void Airplane::ExecuteGroupAssault(GameObjectCommand& command, const math::vec3& point,
                                   float distance) {
    if (command.GetState() == OrderState::New && IsTakenIn()) {
        Unit::ExecuteGroupAssault(command, point, distance);
        return;
    }
    ExecuteChangeDislocation(command, point, distance);
}

void Airplane::ExecuteMoveToZone(GameObjectCommand& command, std::int32_t zoneId) {
    if (command.GetState() != OrderState::New) {
        ExecuteChangeDislocation(command, NextAirplaneState().RouteDestination, 0.0f);
        return;
    }
    const map::Zone* zone = map::GameMap::Instance().GetZones().GetZone(zoneId);
    if (zone == nullptr || IsTakenIn()) {
        Unit::ExecuteMoveToZone(command, zoneId);
        return;
    }
    // Taking off the order waits, as a move does; the point is drawn once it flies.
    if (NextAirplaneState().ActionState != AAS_Cruising) {
        ExecuteChangeDislocation(command, NextAirplaneState().RouteDestination, 0.0f);
        return;
    }
    const std::optional<math::vec3> point = DrawRandomPoint(zone->Leaves);
    if (!point) {
        command.SetState(OrderState::Failed);
        return;
    }
    ExecuteChangeDislocation(command, *point, 0.0f);
}

bool Airplane::PlanAttackPass() {
    AttackPass pass;
    const bool possible = ComputeAttackPass(PatrolCentre, pass);
    PatrolCentre = pass.Centre;
    if (!possible) return false;
    if (pass.HasBombs) PatrolRadius = pass.ReleaseRadius;
    AirplaneState& next = NextAirplaneState();
    next.RouteDestination = pass.DiveStart;
    map::GridMap& grid = map::GameMap::Instance().GetGridMap();
    map::PathPtr path(new map::Path);
    for (const math::vec3& point : {pass.Approach, pass.DiveStart, pass.PullOut, pass.Exit})
        path->PushBack(point, grid.GetCellAtPoint(point));
    SetPath(path);
    SetActionState(next, AAS_Attack);
    StartPathFlight();
    return true;
}

void Airplane::ExecuteAttackPlace(GameObjectCommand& command, const math::vec3& point) {
    ExecuteAttackObject(command, nullptr, point);
}

void Airplane::ExecuteAttackObject(GameObjectCommand& command, const GameObjectPtr& target,
                                   const math::vec3& point) {
    if (command.GetState() == OrderState::New) {
        AirplaneState& next = NextAirplaneState();
        // Standing free on the ground (an airfield gone): it is made to fly on.
        if (next.ActionState == AAS_Parked && !GetHolder()) {
            SetActionState(next, AAS_Cruising);
            PlaySound(GetUnitDesc().MovingSound.Moving, 1);
        }
        // Parked, taking off, on a pass, or flying a path: the order waits.
        const bool pathLeft = Path && !Path->IsEmpty();
        if (next.ActionState < AAS_Cruising || pathLeft) return;
        if (next.ActionState > AAS_Cruising) {
            command.SetState(OrderState::Failed);
            return;
        }
        if (target) {
            SetFollowUnit(AsUnitPtr(target), 0.0f);
            PatrolCentre = target->CurrentState().Transformation.GetPosition();
        } else {
            PatrolCentre = point;
        }
        command.SetState(PlanAttackPass() ? OrderState::Running : OrderState::Failed);
        return;
    }
    const std::int32_t legs = Path ? Path->GetCount() : 0;
    if (command.GetState() == OrderState::Interrupted || IsDyingOrDead() || legs == 0 ||
        UpdateAttackWeapons(legs)) {
        StopPassGuns();
        MovingFlags &= ~kBombsReleasedFlag;
        ClearFollowUnit();
        FinishCommandOk(command);
    }
}

void Airplane::FollowAttackTarget() {
    const math::vec3 position = FollowUnit->CurrentState().Transformation.GetPosition();
    if (HorizontalOf(position - PatrolCentre).Length() <= GetUnitDesc().DistanceToDestination)
        return;
    PatrolCentre = position;
    // A pass planned afresh from where the airplane is would set its approach point out ahead
    // of it again each time, and a target that keeps moving would never see the dive.
    if (!MoveAttackPass()) PlanAttackPass();
}

bool Airplane::MoveAttackPass() {
    AirplaneState& next = NextAirplaneState();
    const std::int32_t legs = Path ? Path->GetCount() : 0;
    if (next.ActionState != AAS_Attack || legs < 3 || legs > 4) return false;
    map::Path::Points& points = Path->GetPointsRef();
    // The dive start and the exit lie on the line of the pass, whichever legs are left.
    const math::vec3 diveStart = std::prev(points.end(), 3)->Position;
    math::vec3 line = math::Normalized(HorizontalOf(points.back().Position - diveStart));
    if (line.Length() <= math::EPSILON) return false;
    AttackPass pass;
    const bool possible = ComputeAttackPass(PatrolCentre, pass, line);
    PatrolCentre = pass.Centre;
    if (!possible) return false;

    // How far before the dive start the approach point lies; none once the run-in has begun.
    const float lead =
        legs == 4 ? HorizontalOf(diveStart - points.front().Position).Length() : 0.0f;
    const float reach = HorizontalOf(pass.DiveStart - pass.Centre).Length() + lead;
    const math::vec3 position = next.Transformation.GetPosition();
    const math::vec3 toTarget = HorizontalOf(pass.Centre - position);
    const bool comingIn = math::Dot(toTarget, line) > 0.0f;
    bool passed = false;
    if (comingIn && toTarget.Length() > reach) {
        // Still out beyond the point it makes for: the pass turns onto the airplane's bearing,
        // so that it reaches the point lined up on the target.
        line = math::Normalized(toTarget);
        ComputeAttackPass(PatrolCentre, pass, line);
    } else if (legs == 4 && comingIn &&
               math::Dot(HorizontalOf(GetForwardDirection(next)), toTarget) > 0.0f) {
        // Flying in, nearer than the approach point: that point lies behind, and the run-in
        // starts from here.
        passed = true;
    }
    if (pass.HasBombs) PatrolRadius = pass.ReleaseRadius;

    map::GridMap& grid = map::GameMap::Instance().GetGridMap();
    auto place = [&grid](map::PathPoint& point, const math::vec3& at) {
        point.Position = at;
        point.Cell = grid.GetCellAtPoint(at);
    };
    if (passed) {
        Path->PopFront();
        SetMovingState(next, UMS_Moving);
    }
    auto point = points.begin();
    if (Path->GetCount() == 4) place(*point++, pass.DiveStart - line * lead);
    for (const math::vec3& at : {pass.DiveStart, pass.PullOut, pass.Exit})
        place(*point++, at);
    next.RouteDestination = pass.DiveStart;
    next.SetWaypoint(points.front().Position);
    UpdateDesiredDirection();
    return true;
}

void Airplane::RetakePatrolCentre() {
    if (LeafNextState().ActionState != AAS_Attack || !Path || Path->IsEmpty()) return;
    // The route ends at the dive start and the path at the exit, whichever legs are left; the
    // target lies a quarter of the way from the one to the other on a dive (one run in, three
    // out), halfway on a level run.
    const math::vec3 diveStart = NextUnitState().RouteDestination;
    const math::vec3 line = HorizontalOf(Path->GetPoints().back().Position - diveStart);
    if (line.Length() <= math::EPSILON) return;
    const float share = HasRoomToDive(GetAirplaneDesc()) ? 0.25f : 0.5f;
    AttackPass pass;
    const bool possible = ComputeAttackPass(diveStart + line * share, pass, line);
    PatrolCentre = pass.Centre;
    if (possible && pass.HasBombs) PatrolRadius = pass.ReleaseRadius;
}

bool Airplane::IsFollowTargetNear() const {
    if (!FollowUnit) return true;
    const math::vec3 offset =
        NextUnitState().RouteDestination - NextState().Transformation.GetPosition();
    return offset.Length() <= GetUnitDesc().DistanceToDestination;
}

bool Airplane::IsInsidePatrolCircle() const {
    const math::vec3 offset = HorizontalOf(PatrolCentre - NextState().Transformation.GetPosition());
    return offset.Length() <= PatrolRadius;
}

bool Airplane::HasLongPath() const {
    if (LeafNextState().ActionState != AAS_Cruising) return true;
    return Path && Path->GetCount() > 2;
}

} // namespace objects
