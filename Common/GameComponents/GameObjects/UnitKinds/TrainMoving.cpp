// A rail car's movement: orders planned to a rail point, the chain run behind its engine along
// the rails, and the look at what stands on the rails ahead.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// A move plans for a rail point at least this far from the order's point: the car stops
// before the rails end.
constexpr float kTrainOrderDistance = 200.0f;
// Results of the pending moving callback: arrived (a move onto the car's own segment), and
// stopped short (a car that cannot run).
constexpr std::int32_t kTrainMoveArrived = 2;
constexpr std::int32_t kTrainMoveStopped = 4;
// How far the arrival test looks ahead by the speed: ticks of one thirtieth of a second.
constexpr float kTrainArrivalTick = 0.033f;
// The hard stop for something on the rails: so many desc accelerations.
constexpr float kTrainHardStop = 4.0f;
// Reach of the look for obstacles around a car.
constexpr float kTrainObstacleReach = 75.0f;
// The map objects that can stand in a car's way.
constexpr std::int32_t kTrainObstacleCategory = 2;
// The look ahead: at most so many rail points, and fewer than so many at the rails' end
// block.
constexpr std::int32_t kTrainLookAhead = 5;
constexpr std::int32_t kTrainLookAheadAtEnd = 3;
// Units farther along the rails than this many segments are not looked at. Where the rails'
// points lie closer than half a car, those points and segments would look too short a way
// ahead to stop: there the look reaches as far along the rails as they do with a point every
// half car.
constexpr std::int32_t kTrainLookSegments = 5;
// Units out of the look ahead: members inside a carrier, and units that left play (dying, or
// taken off the map), which a standing car still keeps on its list of units around.
constexpr std::uint32_t kTrainNotAhead =
    object_flags::kCrew | object_flags::kPassenger | object_flags::kDying | object_flags::kRemoved;
// How long a car halted on its rails waits for what may still leave them: a minute of play.
// That outlasts the stops a unit by the rails makes on its own way (a blocked unit waits 0.1
// tick per square unit of its way left, so up to about 75 units of it; path retries take a few
// ticks), and every car waits as long: a chain halted behind another that waits halts later, so
// it gives up no sooner than the one ahead goes on or gives up. Beyond that a player's order
// would look hung.
constexpr std::int32_t kTrainBlockedWait = 600;

// Whether a unit standing on the rails may still leave them: a car only as its chain's engine
// pulls it, any other unit unless it is made never to move.
bool TrainBlockerMayLeave(Unit& unit) {
    if (auto* car = dynamic_cast<Train*>(&unit)) return car->GetEngine() != nullptr;
    return !unit.CanNeverMove();
}

bool IsTrainStanding(const UnitState& state) {
    return std::fabs(state.CurrentSpeed) <= math::EPSILON;
}

float TrainGroundDistance(const math::vec3& a, const math::vec3& b) {
    return math::vec2(a.x - b.x, a.z - b.z).Length();
}

// The length of the rails between the two points, either way round; summed only until it
// exceeds the limit.
float TrainRailLength(const std::vector<math::vec3>& rails, std::int32_t from, std::int32_t to,
                      float limit) {
    if (from > to) std::swap(from, to);
    float length = 0.0f;
    for (std::int32_t i = from; i < to && length <= limit; ++i)
        length += (rails[i + 1] - rails[i]).Length();
    return length;
}

// How far a car still runs once it brakes from the speed: the speed control takes so much off
// in each tick, and a car moves by its speed before that.
float TrainBrakingDistance(float speed, float acceleration) {
    if (acceleration <= math::EPSILON) return speed;
    float distance = 0.0f;
    for (float v = speed; v > math::EPSILON;
         v = v < acceleration - math::EPSILON ? 0.0f : v - acceleration)
        distance += v;
    return distance;
}

// The angle in its form within pi of the reference.
float TrainAngleNear(float angle, float reference) {
    while (angle - reference > math::PI)
        angle -= 2.0f * math::PI;
    while (reference - angle > math::PI)
        angle += 2.0f * math::PI;
    return angle;
}

} // namespace

void Train::StartMoving(const math::vec3& point, float distance, bool notify) {
    Unit::StartMoving(point, distance, notify);
    PlanRailMove(point);
}

void Train::StartGroupMoving(const math::vec3& point, float distance) {
    Unit::StartGroupMoving(point, distance);
    PlanRailMove(point);
}

void Train::MoveToRandomPoint(const std::vector<std::int32_t>& leaves) {
    Unit::MoveToRandomPoint(leaves);
    // Without a leaf on the map the movement has already failed.
    if (Callbacks & callback_kinds::kMoving) PlanRailMove(NextUnitState().RouteDestination);
}

void Train::PlanRailMove(const math::vec3& point) {
    DistanceToDest = kTrainOrderDistance;
    TrainState& next = static_cast<TrainState&>(NextStateRef());
    // Rails from the mission file may be missing or too short to run on: the order fails
    // without reading past them.
    if (!HasRunnableRails()) {
        NotifyMoving(kTrainMoveStopped);
        StopMovingAndNotify();
        return;
    }
    // A move keeps out of the rails' outer segments; a coupling approach runs up to the wagon
    // wherever it stands, and sets out toward it from the car's own segment too.
    const bool approach = CouplingTarget() != nullptr;
    const std::int32_t planned = PlannedRailPoint(point);
    const std::int32_t target =
        approach ? planned : std::clamp(planned, std::int32_t{1}, RailPointCount - 2);
    next.Waypoint = (*Rails)[target];
    if (!approach && target == next.RailSegment) {
        NotifyMoving(kTrainMoveArrived);
        StopMovingAndNotify();
        return;
    }
    // The car comes to a stand first, then plans.
    next.MaxSpeed = 0.0f;
    SetMovingState(next, UMS_PathfindingFailed);
}

void Train::ProcessMovingPathfindingFailed(float, float) {
    UnitState& next = NextUnitStateRef();
    if (IsTrainStanding(next)) SetMovingState(next, UMS_Pathfinding);
}

void Train::ProcessMovingPathfinding(float, float) {
    if (MovingFlags & moving_flags::kSuspended) return;
    TrainState& next = static_cast<TrainState&>(NextStateRef());
    const std::int32_t segment = next.RailSegment;
    const std::int32_t target = PlannedRailPoint(next.RouteDestination);
    if (HasRunnableRails() && (target != segment || CouplingTarget())) {
        next.TargetRailPoint = target;
        next.SetRailDirection(PlannedRailDirection(target, segment));
        if (!RequestPath(false)) {
            SetOutAlongRails();
            return;
        }
    }
    StopMovingAndNotify();
}

void Train::SetOutAlongRails() {
    // A chain whose front car stands at the rails' end it would run toward has come as far as
    // it can: setting out, it could not stop short of the end again.
    const UnitDesc::TerrainDescriptor& drive = RailDrive(GetUnitDesc());
    if (IsAtRailsEnd(LeafNextState().RailDirection, 0.0f, drive.MaxAcceleration, drive.MaxSpeed)) {
        NotifyMoving(kTrainMoveArrived);
        StopMovingAndNotify();
        return;
    }
    StartRailMoving();
}

void Train::StartRailMoving() {
    StartTraces(Rocking.TerrainType);
    StartEngine();
    UnitState& next = NextUnitStateRef();
    const UnitDesc& desc = GetUnitDesc();
    const UnitDesc::TerrainDescriptor& drive = RailDrive(desc);
    next.MaxTurnSpeed = desc.MaxTurnSpeed;
    next.TurnAcceleration = desc.TurnAcceleration;
    next.MaxSpeed = drive.MaxSpeed;
    next.Acceleration = drive.MaxAcceleration;
    MovingFlags |= moving_flags::kDriving | moving_flags::kSteering;
    MovingFlags &= ~(moving_flags::kSpeedStop | moving_flags::kTurnStop);
    SetMovingState(next, UMS_Moving);
}

std::int32_t Train::PlannedRailPoint(const math::vec3& destination) {
    const std::int32_t point = FindNearestRailPoint(destination);
    const Train* wagon = CouplingTarget();
    if (!wagon || point < 0) return point;
    // An approach to a wagon on the car's own segment still sets out toward it; on the first
    // segment that is rail point 0 (PlannedRailDirection heads down the rails all the same).
    const std::int32_t segment = LeafNextState().RailSegment;
    return SideOf(*wagon) == 0 ? std::max(point, segment + 1)
                               : std::max(std::min(point, segment - 1), std::int32_t{0});
}

std::int32_t Train::PlannedRailDirection(std::int32_t target, std::int32_t segment) const {
    if (const Train* wagon = CouplingTarget()) return SideOf(*wagon);
    return target < segment ? 1 : 0;
}

bool Train::IsAtRailsEnd(std::int32_t direction, float speed, float acceleration, float topSpeed) {
    Train* front = GetEndCar(direction);
    if (!front || !front->HasRunnableRails()) return false;
    // Braking a tick later: one more step, from a speed that may still rise by then.
    speed = std::fabs(speed);
    const float faster = std::min(speed + acceleration, std::max(speed, topSpeed));
    const float braking = speed + TrainBrakingDistance(faster, acceleration);
    // Where the front car stood as the tick began, less the step every car of the chain makes in
    // it (the front car may not have made it yet), and from its front end.
    const TrainState& at = front->LeafCurrentState();
    const std::vector<math::vec3>& rails = *front->Rails;
    const std::int32_t last = front->RailPointCount - 1;
    const std::int32_t segment = std::clamp(at.RailSegment, std::int32_t{0}, last - 1);
    const std::int32_t ahead = direction == 0 ? segment + 1 : segment;
    const std::int32_t end = direction == 0 ? last : 0;
    const float step = std::fabs(LeafCurrentState().CurrentSpeed);
    const float reach = front->GetBoundingBox().Size.x + step + braking;
    const float left = (rails[ahead] - at.Transformation.GetPosition()).Length() +
                       TrainRailLength(rails, ahead, end, reach);
    return left <= reach;
}

bool Train::HasArrived(const TrainState& state) {
    // However far the move plans, the chain's front car stops short of the rails' end.
    if (IsAtRailsEnd(state.RailDirection, state.CurrentSpeed, state.Acceleration, state.MaxSpeed))
        return true;
    if (Train* wagon = CouplingTarget()) return HasPassedCouplingTarget(*wagon);
    const float k = state.Acceleration > math::EPSILON
                        ? state.CurrentSpeed / state.Acceleration * kTrainArrivalTick
                        : 0.0f;
    return static_cast<float>(std::abs(state.NextRailPoint - state.TargetRailPoint)) <
           std::max(k * k, 1.0f);
}

bool Train::HasPassedCouplingTarget(const Train& wagon) {
    Train* end = GetEndCar(SideOf(wagon));
    const TrainState& at = end->LeafNextState();
    const bool up = LeafNextState().RailDirection == 0;
    // A wagon on the rails' outer segment is met there. Within a follow distance of the rails'
    // end the end car would have met any wagon ahead on them: it goes no farther.
    const std::int32_t last = up ? end->RailPointCount - 1 : 0;
    if (end->Rails && at.NextRailPoint == last &&
        (at.Transformation.GetPosition() - (*end->Rails)[last]).Length() < FollowDistance)
        return true;
    // On the same rails their order along them tells, round a bend too; a wagon on other rails
    // is passed once it lies behind the end car's course.
    if (wagon.Rails == end->Rails) return end->SideOf(wagon) != (up ? 0 : 1);
    const math::vec3 course = end->RailDirectionAt(at.RailSegment) * (up ? 1.0f : -1.0f);
    const math::vec3 ahead =
        wagon.NextState().Transformation.GetPosition() - at.Transformation.GetPosition();
    return math::Dot(ahead, course) <= 0.0f;
}

void Train::ProcessMovingMoving(float, float) {
    TrainState& next = static_cast<TrainState&>(NextStateRef());
    if (HasArrived(next)) {
        StopMovingAndNotify();
        return;
    }
    if (!RequestPath(false)) return;
    MovingFlags &= ~moving_flags::kDriving;
    StopSpeed(next);
    StopTurn(next);
    StopTraces();
    SetMovingState(next, UMS_PathBlocked);
    next.Acceleration = kTrainHardStop * RailDrive(GetUnitDesc()).MaxAcceleration;
    StartRailWait();
}

void Train::StartRailWait() {
    BlockedUntilTick = NextUnitState().Epoch + kTrainBlockedWait;
}

void Train::ProcessMovingPathBlocked(float, float) {
    const RailWay way = RailWayAhead();
    if (way == RailWay::Clear) {
        SetOutAlongRails();
        return;
    }
    // Halted for good, or for longer than the car waits: it stops where it stands, as a move
    // that found the rails blocked as it set out does.
    if (way == RailWay::BlockedForGood || BlockedUntilTick < NextUnitState().Epoch) FailMoving();
}

void Train::ProcessMovingBraking(float, float) {
    UnitState& next = NextUnitStateRef();
    if (!IsTrainStanding(next) || std::fabs(next.CurrentTurnSpeed) > math::EPSILON) return;
    SetMovingState(next, UMS_Stopped);
    StopTraceIfActive();
    StopEngine();
    NearbyUnits.clear();
}

void Train::UpdateMoving() {
    if (IsDyingOrDead()) return;
    StoreLastPosition();
    UnitState& next = NextUnitStateRef();
    const float distance = UpdateSpeed(next);
    const float angle = UpdateTurn(next);
    if (!IsTrainStanding(next)) {
        CheckCollisions();
        UpdateUnloadZone();
    }
    UpdateSuspend();
    RunMovingHandler(angle, distance);
    if (MovingFlags & (moving_flags::kMovedThisTick | moving_flags::kTurnedThisTick))
        MarkTransformChanged();
}

float Train::UpdateSpeed(UnitState& unitState) {
    Train* engine = GetEngine();
    // A gap that can no longer be closed: a mission stores the flag but not the partner, and
    // a chain that lost its engine in the coupling tick pulls nobody. Until the flag goes, the
    // wagon could neither move nor unload.
    if ((MovingFlags & moving_flags::kSwitching) && (!CouplingPartner || !engine)) {
        MovingFlags &= ~moving_flags::kSwitching;
        CouplingPartner.reset();
    }
    if (!Rails) return 0.0f;
    TrainState& state = static_cast<TrainState&>(unitState);
    float speed = state.CurrentSpeed;
    if (engine && engine != this) {
        state.SetRailDirection(engine->LeafCurrentState().RailDirection);
        if (MovingFlags & moving_flags::kSwitching) {
            speed = CouplingGap();
            MovingFlags &= ~moving_flags::kSwitching;
            CouplingPartner.reset();
        } else {
            speed = engine->LeafCurrentState().CurrentSpeed;
        }
    } else if (!engine && Parent) {
        if (Train* parent = dynamic_cast<Train*>(Parent.get())) {
            state.SetRailDirection(parent->LeafCurrentState().RailDirection);
            speed = parent->LeafNextState().CurrentSpeed;
        }
    }

    if (std::fabs(speed) > math::EPSILON) AdvanceOnRails(state, std::fabs(speed));

    const math::vec3 position = state.Transformation.GetPosition();
    const float distance = (state.RouteDestination - position).Length();
    if (!engine || engine == this) {
        const UnitDesc& desc = GetUnitDesc();
        const float points =
            static_cast<float>(std::max(std::abs(state.NextRailPoint - state.TargetRailPoint), 1));
        const bool drives = engine == this;
        const float k = drives ? state.Acceleration : RailDrive(desc).MaxAcceleration;
        float aim = drives ? state.RequiredSpeed : 0.0f;
        if (!(MovingFlags & moving_flags::kSpeedStop) &&
            points * distance > desc.MovementTuningFloats[UnitDesc::FullSpeedDistance] * k) {
            aim = state.MaxSpeed;
            state.RequiredSpeed = aim;
        }
        if (std::fabs(aim - speed) < k - math::EPSILON) {
            speed = aim;
        } else {
            speed += aim > speed ? k : -k;
        }
    }
    state.CurrentSpeed = speed;
    MarkTransformChanged();
    return distance;
}

float Train::CouplingGap() const {
    const Train& partner = *CouplingPartner;
    // By the latest placements (the partner may have moved already in this tick); end 0 of a
    // car faces higher rail indices, end 1 lower ones.
    const std::int32_t end = SideOf(partner);
    return (ConnectorPoint(end) - partner.ConnectorPoint(1 - end)).Length();
}

void Train::AdvanceOnRails(TrainState& state, float distance) {
    const auto onRails = [this](std::int32_t point) {
        return point >= 0 && point < RailPointCount;
    };
    if (!onRails(state.NextRailPoint)) return;
    math::vec3 reached = state.Transformation.GetPosition();
    math::vec3 ahead = (*Rails)[state.NextRailPoint];
    float remaining = distance;
    for (float gap = (ahead - reached).Length(); gap < remaining;
         gap = (ahead - reached).Length()) {
        reached = ahead;
        remaining -= gap;
        const bool up = state.RailDirection == 0;
        const bool beyond =
            up ? state.RailSegment + 1 >= RailPointCount - 1 : state.RailSegment < 1;
        if (beyond) {
            // Driven past the end of its rails: the car is wrecked where the rails end.
            remaining = 0.0f;
            Die(Remains::With);
            break;
        }
        state.RailSegment += up ? 1 : -1;
        state.SetRailDirection(state.RailDirection);
        ahead = (*Rails)[state.NextRailPoint];
    }
    const math::vec3 course = ahead - reached;
    const float length = course.Length();
    const math::vec3 position =
        length > math::EPSILON ? reached + course * (remaining / length) : reached;
    state.Transformation.MoveTo(position);
    RefreshRailRender(state);
    MovingFlags |= moving_flags::kMovedThisTick;
}

float Train::UpdateTurn(UnitState& unitState) {
    TrainState& state = static_cast<TrainState&>(unitState);
    if (IsTrainStanding(state) || !Rails) return 0.0f;
    const std::int32_t i = state.NextRailPoint;
    const std::int32_t j = state.RailSegment < i ? i - 1 : i + 1;
    if (i < 0 || i >= RailPointCount || j < 0 || j >= RailPointCount) return 0.0f;
    const math::vec3 position = state.Transformation.GetPosition();
    const math::vec3& pi = (*Rails)[i];
    const math::vec3& pj = (*Rails)[j];
    // Two points at one place (as a mission file may give) make no progress between them.
    const float span = TrainGroundDistance(pi, pj);
    const float progress = span > math::EPSILON ? TrainGroundDistance(position, pi) / span : 0.0f;
    const float hi = RailHeading(i);
    const float hj = TrainAngleNear(RailHeading(j), hi);
    const float current = state.Transformation.GetHeading();
    float heading = TrainAngleNear(math::PI - (hi + (hj - hi) * progress), current);
    // The car keeps the end it faces.
    if (std::fabs(heading - current) > math::PI / 2)
        heading += heading > current ? -math::PI : math::PI;
    heading = TrainAngleNear(heading, 0.0f);

    const math::vec3 course =
        RailDirectionAt(i) + (RailDirectionAt(j) - RailDirectionAt(i)) * progress;
    const math::vec3 side =
        math::TransformNormal(math::vec3::UNIT_Z, state.Transformation.GetMatrix());
    math::vec3 up = math::Cross(course, side);
    if (up.LengthSquared() <= math::EPSILON) {
        up = math::vec3::UNIT_Y;
    } else {
        up = math::Normalized(up);
        if (up.y < 0.0f) up = -up;
    }
    state.Transformation.Set(position, up, heading);
    MovingFlags |= moving_flags::kTurnedThisTick;
    return 0.0f;
}

bool Train::QueryNearbyObjects() {
    const std::int32_t tick = NextState().Epoch;
    if (tick < NearbyObjectsTick) return false;
    const UnitDesc& desc = GetUnitDesc();
    NearbyObjectsTick = tick + desc.MovementTuningInts[UnitDesc::NearbyObjectsInterval];
    map::GameMap::ObjectList found;
    // The obstacle things themselves: the map's sphere query only returns units.
    map::GameMap::Instance().FindObjects(GetPosition(), kTrainObstacleReach, found,
                                         kTrainObstacleCategory, kTrainObstacleCategory);
    NearbyObjects.clear();
    for (const map::MapObjectPtr& object : found) {
        auto* gameObject = dynamic_cast<GameObject*>(object.get());
        if (gameObject && gameObject->GetDesc().VehiclePassability >= desc.MaxPassability)
            NearbyObjects.emplace_back(gameObject);
    }
    return true;
}

bool Train::RequestPath(bool) {
    return RailWayAhead() != RailWay::Clear;
}

Train::RailWay Train::RailWayAhead() {
    const TrainState& own = LeafNextState();
    Train* front = GetEndCar(own.RailDirection);
    if (front && front != this) {
        TrainState& ahead = static_cast<TrainState&>(front->NextStateRef());
        ahead.SetRailDirection(own.RailDirection);
        // On this car's move it looks as far as it goes: to the planned point, moved on by its
        // lead on this car, and never beyond the rails' end (the move stops the chain short of
        // it).
        if ((MovingFlags & moving_flags::kMoving) && front->HasRunnableRails()) {
            ahead.TargetRailPoint =
                std::clamp(own.TargetRailPoint + ahead.NextRailPoint - own.NextRailPoint,
                           std::int32_t{0}, front->RailPointCount - 1);
        }
        return front->LookAlongRails();
    }
    return LookAlongRails();
}

std::int32_t Train::LookAheadPoints(std::int32_t next, std::int32_t step, float halfCar) const {
    // With a point every half car, the points looked at span so many half cars.
    const float span = float(kTrainLookAhead - 1) * halfCar;
    std::int32_t count = kTrainLookAhead;
    if (next < 0 || next >= RailPointCount) return count;
    float length = 0.0f;
    for (std::int32_t k = 1;; ++k) {
        const std::int32_t index = next + step * k;
        if (index < 0 || index >= RailPointCount) break;
        length += ((*Rails)[index] - (*Rails)[index - step]).Length();
        if (length > span) break;
        count = std::max(count, k + 1);
    }
    return count;
}

Train::RailWay Train::LookAlongRails() {
    QueryNearbyObjects();
    Train* engine = GetEngine();
    const TrainState& state = LeafNextState();
    if (!Rails) return RailWay::BlockedForGood;
    const std::int32_t step = state.RailDirection == 0 ? 1 : -1;
    const math::box box = GetBoundingBox();
    const float reach = 3.0f * box.Size.x;
    const math::vec3 position = GetPosition();
    // The string of the wagon the engine's coupling order brings in joins the chain: it stands
    // where the chain drives up to, not in its way (a car of it in between fails the order).
    Train* const target = engine ? engine->CouplingTarget() : nullptr;
    const std::vector<Train*> joining = target ? target->GetChainCars() : std::vector<Train*>{};
    // A move looks as far as the car plans to go. On a coupling approach the front car may be a
    // wagon pushed ahead, which plans nothing of its own: it looks up to its engine's point and,
    // once past it, at its next point alone (the wagon stands within reach then). The rails' end
    // beyond the wagon is never in its way.
    const std::int32_t points = LookAheadPoints(state.NextRailPoint, step, box.Size.x);
    std::int32_t count =
        std::min(points, std::abs(state.NextRailPoint - state.TargetRailPoint) + 1);
    if (target) {
        const std::int32_t planned = engine->LeafNextState().TargetRailPoint;
        count = std::clamp(step * (planned - state.NextRailPoint) + 1, std::int32_t{1}, points);
    }
    // Cars farther along the rails than the look reaches are passed over.
    const float along = float(kTrainLookSegments) * box.Size.x;
    const auto farAlong = [&](const Train& car) {
        const std::int32_t theirs = car.LeafNextState().RailSegment;
        if (std::abs(theirs - state.RailSegment) <= kTrainLookSegments) return false;
        return car.Rails != Rails || theirs < 0 || theirs >= RailPointCount ||
               TrainRailLength(*Rails, state.RailSegment, theirs, along) > along;
    };
    // Past the first unit that may still leave, the look goes on only for what never will:
    // the car comes no nearer to anyone beyond it for now.
    RailWay way = RailWay::Clear;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t index = state.NextRailPoint + step * k;
        if (index < 0 || index > RailPointCount - 1)
            return k < kTrainLookAheadAtEnd ? RailWay::BlockedForGood : way;
        const math::vec3& point = (*Rails)[index];
        for (const GameObjectPtr& object : NearbyUnits) {
            auto* unit = dynamic_cast<Unit*>(object.get());
            if (!unit || (unit->GameObjectFlags & kTrainNotAhead)) continue;
            if (auto* car = dynamic_cast<Train*>(unit)) {
                if (car->GetEngine() == engine ||
                    std::find(joining.begin(), joining.end(), car) != joining.end() ||
                    farAlong(*car))
                    continue;
            }
            const math::vec3 stands = unit->GetPosition();
            if ((stands - point).Length() > reach + unit->ObstacleRadius) continue;
            if (!unit->IsInfantry()) {
                if (!TrainBlockerMayLeave(*unit)) return RailWay::BlockedForGood;
                way = RailWay::BlockedForNow;
                continue;
            }
            if (way != RailWay::Clear) continue;
            // Sent aside, off the line from the car to the rail point.
            const math::vec3 foot = ProjectOntoLine(stands, position, point);
            math::vec3 aside = stands - foot;
            if (aside.Length() <= math::EPSILON)
                aside = math::Cross(point - position, math::vec3::UNIT_Y);
            unit->EscapeFrom(stands +
                             math::Normalized(aside) * (0.25f * reach + unit->ObstacleRadius));
        }
        for (const GameObjectPtr& object : NearbyObjects) {
            if ((object->GetPosition() - point).Length() <=
                box.Size.z + object->GetDesc().BoundingRadius)
                return RailWay::BlockedForGood;
        }
    }
    return way;
}

} // namespace objects
