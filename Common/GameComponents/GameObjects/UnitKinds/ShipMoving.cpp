// A ship on the water: what it answers the path search (depth alone limits it, the hull's
// sides and other ships make steps dear), the thinned paths it keeps, the water under its bow
// and the way points of a harbor it follows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/Path.h"

namespace objects {

namespace {

// Step costs are counted in cells, the same unit as the estimate's distance. The diagonal is a
// little over the square root of two, so in tenths a diagonal step and the estimate for it both
// come to 14.
constexpr float kShipStraightStep = 1.0f;
constexpr float kShipDiagonalStep = 1.415f;
// Steps behind the bow at the start, and cells beside the hull.
constexpr float kShipTurnCost = 50.0f;
// A ship in the way: halted, or under way.
constexpr float kShipHaltedInWayCost = 200.0f;
constexpr float kShipMovingInWayCost = 100.0f;
// A cell on an ally's path.
constexpr float kShipAllyPathCost = 5.0f;
// At the start: water this shallow, or a ship reversing this fast, turns only ahead.
constexpr float kShipShallowStart = 0.5f;
// Compared with the negated BackMovingSpeedCoef, so a coefficient of -0.7 or lower meets it.
constexpr float kShipReverseTurn = 0.7f;
constexpr float kShipAheadDot = 0.8f;
// Reach of the hull's sides in bounding radii, for steps and for estimates.
constexpr float kShipStepSideReach = 5.0f;
constexpr float kShipEstimateSideReach = 10.0f;
// Keeps the cells almost straight ahead or astern out of the surcharge, however close they are.
constexpr float kShipSideDotCap = 0.9f;
constexpr float kShipEstimateBehind = 200.0f;
constexpr float kShipEstimateBeside = 100.0f;
// The sphere a cell stands for, past the start: min(radius + 5, radius × 1.25).
constexpr float kShipSphereMargin = 5.0f;
// The two bounds meet at a radius of 20: smaller ships grow by a quarter, larger ones by the fixed
// margin.
constexpr float kShipSphereGrowth = 1.25f;
// The probe ahead of the bow, set off along every axis (not along the heading).
constexpr float kShipBowProbeOffset = 3.0f;
constexpr std::int32_t kShipRetryPauseDraw = 4;

// Costs leave here as whole tenths, rounded to the nearest: a straight step is 10, one with a turn
// added is 510.
std::int32_t ShipCostToInt(float cost) {
    return static_cast<std::int32_t>(cost * 10.0f + 0.5f);
}

math::vec2 ShipFlat(const math::vec3& v) {
    return math::vec2(v.x, v.z);
}

// (d / (reach × radius))^4, with d the ground distance from the centre to the place.
float ShipSideNearness(const math::vec3& centre, const math::vec2& place, float radius,
                       float reach) {
    // The result grows with distance, from 0 at the centre to 1 at the reach. The fourth power
    // keeps it small until close to the edge: at half the reach it is only 0.0625.
    const float ratio = (place - ShipFlat(centre)).Length() / (reach * radius);
    return ratio * ratio * ratio * ratio;
}

// The place's bearing from the centre against the heading.
float ShipBearingDot(const math::vec3& centre, const math::vec2& place, const math::vec3& forward) {
    // Near 1 for a place ahead, 0 abeam, near -1 astern.
    return math::Dot(math::Normalized(place - ShipFlat(centre)), ShipFlat(forward));
}

// The sector charged on either side narrows with distance. At half the reach the cap of 0.9 holds;
// at 0.8 of it the nearness is 0.41, so only bearings with a dot under 0.59 count; from the full
// reach on, none do.
bool ShipBesideHull(float nearness, float dot) {
    return nearness < 1.0f && std::fabs(dot) < std::min(kShipSideDotCap, 1.0f - nearness);
}

} // namespace

// Strictly deeper: a cell exactly as deep as WaterDepth is refused.
bool Ship::IsCellAccessible(const map::Cell& cell) const {
    return CellWaterDepth(cell) > GetUnitDesc().WaterDepth;
}

// Refuses nothing, so depth is judged per step in CanPassPathStep, which also knows the cell the
// ship comes from.
bool Ship::IsCellPassable(const map::Cell&) const {
    return true;
}

bool Ship::CanPassPathStep(const map::Cell& from, const map::Cell& to, const map::GameMap&,
                           map::GridMap&) {
    if (!LeavesStart(from)) return IsCellAccessible(to);
    const float start = CellWaterDepth(from);
    // A ship lying in water too shallow for it must still be able to get out, so its first step
    // may lead to water as deep or deeper. Needing 3 and lying in 2, it may step to 2 or 2.5 but
    // not to 1.5.
    return !(GetUnitDesc().WaterDepth > start && start > CellWaterDepth(to));
}

bool Ship::CheckPathStep(const map::Cell& from, const map::Cell& to, const map::GameMap& map,
                         map::GridMap& grid) {
    return CanPassPathStep(from, to, map, grid);
}

// Nothing here forbids a step; it only adds to the cost, so a crowded passage can still be taken
// when the other ways are dearer.
std::int32_t Ship::GetPathStepCost(const map::Cell& from, const map::Cell& to,
                                   const map::GridMap& grid) {
    const std::int32_t cellSize = grid.GetGrid().CellSize;
    const bool straight = (from.X == to.X || from.Y == to.Y) && cellSize != 0;
    float cost = straight ? kShipStraightStep : kShipDiagonalStep;
    const UnitDesc& desc = GetUnitDesc();
    const UnitState& next = NextUnitState();
    const math::vec3 forward = GetForwardDirection(next);
    const math::vec2 place = CellGroundPlace(to, grid);
    math::vec3 centre;
    float radius = 0.0f;
    GetBoundingSphere(centre, radius);
    const bool start = LeavesStart(from);

    if (start) {
        // The vector runs from the cell to a point half a radius ahead of the ship, so a positive
        // dot means the cell lies behind that point.
        const math::vec3 bow = next.Transformation.GetPosition() + forward * (radius * 0.5f);
        const float ahead = math::Dot(math::Normalized(ShipFlat(bow) - place), ShipFlat(forward));
        const bool turnsOnlyAhead = CellWaterDepth(from) <= kShipShallowStart ||
                                    -desc.BackMovingSpeedCoef >= kShipReverseTurn;
        // Normally the cells behind that point are dear. In shallow water, or for a fast reverser,
        // the rule turns round: all but a cone of about 37 degrees astern are dear, which leaves
        // backing out cheap.
        if (turnsOnlyAhead ? ahead < kShipAheadDot : ahead > 0.0f) cost += kShipTurnCost;
    }
    // Measured from where the ship lies now, not from the step's own cell, so it applies to steps
    // anywhere on the path within five radii of the hull's sides.
    if (ShipBesideHull(ShipSideNearness(centre, place, radius, kShipStepSideReach),
                       ShipBearingDot(centre, place, forward)))
        cost += kShipTurnCost;

    // A radius of 12 gives 15, one of 40 gives 45. The first step uses the bare radius, so close
    // neighbours weigh less on leaving.
    const float sphere =
        start ? radius : std::min(radius + kShipSphereMargin, kShipSphereGrowth * radius);
    const math::vec3 cellPoint(place.x, 0.0f, place.y);
    // Only the units near the cell can add to the cost, and they add it in their order.
    std::optional<PathNeighbours> local;
    const PathNeighbours& neighbours = GetPathNeighbours(local);
    for (const std::uint32_t index : neighbours.Around(cellPoint, sphere, to, 2 * cellSize)) {
        const PathNeighbour& near = neighbours.At(index);
        const Unit* other = near.Other;
        if (other == nullptr || near.Infantry || !near.Afloat) continue;
        if (neighbours.BoxMeets(index, cellPoint, sphere)) {
            const std::int32_t state = other->NextUnitState().MovingState;
            // The charges add up: two halted ships at one cell cost 400. A moving ship may be gone
            // by the time this one arrives, so it costs half.
            cost += state == UMS_Stopped || state == UMS_Braking ? kShipHaltedInWayCost
                                                                 : kShipMovingInWayCost;
        }
        // The path is dereferenced without a test of its own, so the walk over its nodes has to
        // stay behind PathMayReach.
        if (neighbours.PathMayReach(index, to, 2 * cellSize) && other->IsAlly(*this) &&
            FindPathNodeWithin(*other->GetPathRef(), to, 2 * cellSize))
            cost += kShipAllyPathCost;
    }
    return ShipCostToInt(cost);
}

std::int32_t Ship::EstimatePathCost(const map::Cell& from, const map::Cell& to,
                                    const map::GridMap& grid) {
    const float dx = static_cast<float>(to.X - from.X);
    const float dy = static_cast<float>(to.Y - from.Y);
    float estimate = std::sqrt(dx * dx + dy * dy);
    const math::vec2 place = CellGroundPlace(to, grid);
    math::vec3 centre;
    float radius = 0.0f;
    GetBoundingSphere(centre, radius);
    const float dot = ShipBearingDot(centre, place, GetForwardDirection(NextUnitState()));
    // The raise depends only on the target cell and the ship's pose, so it is the same for every
    // cell estimated towards one target. A target off the after quarters doubles it.
    if (ShipBesideHull(ShipSideNearness(centre, place, radius, kShipEstimateSideReach), dot))
        estimate *= dot < 0.0f ? kShipEstimateBehind : kShipEstimateBeside;
    // Each higher retry count makes the estimate weigh more against the step costs: 3 cells by 4
    // give 50, or 150 at a count of three. The lower bound of one keeps a count of zero from
    // wiping it out.
    return ShipCostToInt(static_cast<float>(std::max(PathRetryCount, 1)) * estimate);
}

void Ship::SetTrapOpened(bool opened) {
    const ShipDesc& desc = GetShipDesc();
    // Without both model groups there is nothing to switch, and TrapOpened keeps its value; the
    // rocking and heaving read it.
    if (desc.Trap01Group < 0 || desc.Trap02Group < 0) return;
    if (opened)
        GetModel().SwitchGroups(desc.Trap01Group, desc.Trap02Group);
    else
        GetModel().SwitchGroups(desc.Trap02Group, desc.Trap01Group);
    TrapOpened = opened;
}

void Ship::SetPath(boost::intrusive_ptr<map::Path> path) {
    // Any new path shuts the trap, an empty one too, before the ship gets under way.
    SetTrapOpened(false);
    if (!path || path->GetCount() < 2 || PathStep < 2 ||
        LeafNextState().ShipHarborState == SHS_DockingWaypoints) {
        // Harbor way points are kept whole: ProcessMovingSlowdown measures the points left against
        // the harbor's WaypointCount, and thinning would upset that. A PathStep below 2 would thin
        // nothing, and zero could not divide the index.
        Unit::SetPath(std::move(path));
        return;
    }
    map::PathPtr thinned(new map::Path);
    std::int32_t index = 0;
    for (const map::PathPoint& point : path->GetPoints()) {
        // With a PathStep of 4, ten points leave 0, 4 and 8.
        if (index++ % PathStep == 0) thinned->PushBack(point.Position, point.Cell);
    }
    const map::PathPoint& last = path->GetPoints().back();
    // The thinning may have skipped the end, so it is set explicitly and the route still ends
    // where the search did.
    thinned->SetLastPoint(last.Position, last.Cell);
    Unit::SetPath(thinned);
}

void Ship::ProcessMovingPathfinding(float, float) {
    if (MovingFlags & (moving_flags::kSuspending | moving_flags::kSuspended)) return;
    UnitState& next = NextUnitStateRef();
    math::vec3 centre;
    float radius = 0.0f;
    GetBoundingSphere(centre, radius);
    const math::vec3 position = next.Transformation.GetPosition();
    // Within its own bounding radius of the destination the ship has arrived, and no search is
    // made.
    if ((next.RouteDestination - position).Length() <= radius) {
        StopMovingAndNotify();
        return;
    }
    const map::PathPtr path = FindPath(position, next.RouteDestination, false);
    if (path && !path->IsEmpty()) {
        SetPath(path);
        // Starts along the member Path, which SetPath may have thinned, not along the local
        // result.
        StartAlongPath(next, Path, false);
        return;
    }
    if (CountPathRetry()) {
        FailMoving();
        return;
    }
    StopTraceIfActive();
    // The random part spreads out the new searches of ships that failed in the same tick.
    PostponePathfinding(GetUnitDesc().PathfindDelay +
                        math::GetGameRandom().Next(kShipRetryPauseDraw));
}

void Ship::ProcessMovingAccelerating(float angle, float distance) {
    if (!Path) {
        Unit::ProcessMovingAccelerating(angle, distance);
        return;
    }
    if (distance > GetUnitDesc().DistanceToDestination) return;
    if (Path->GetCount() >= 2) {
        // The front point is the one just reached; the next becomes the waypoint. With a single
        // point left the ship has arrived.
        Path->PopFront();
        SetWaypointEverywhere(Path->GetPoints().front().Position);
    } else {
        StopMovingAndNotify();
    }
}

void Ship::ProcessMovingSlowdown(float angle, float distance) {
    const Harbor* harbor = dynamic_cast<const Harbor*>(Parent.get());
    if (harbor == nullptr || !Path || harbor->GetHarborDesc().WaypointCount <= 0) {
        Unit::ProcessMovingSlowdown(angle, distance);
        return;
    }
    // The tolerance tightens as points are used up, so the ship ends close to its berth. With a
    // DistanceToDestination of 8 and four way points it is 8, 6, 4, then 2. The test above keeps
    // the divisor positive.
    const float tolerance = GetUnitDesc().DistanceToDestination *
                            static_cast<float>(Path->GetCount()) /
                            static_cast<float>(harbor->GetHarborDesc().WaypointCount);
    if (distance > tolerance) return;
    if (Path->GetCount() < 2) {
        StopMovingAndNotify();
        return;
    }
    Path->PopFront();
    SetWaypointEverywhere(Path->GetPoints().front().Position);
}

bool Ship::HasShallowsUnderBow() const {
    const UnitState& next = NextUnitState();
    // With alternative traces the probe goes to the stern instead.
    const float side = (MovingFlags & moving_flags::kAlternativeTraces) ? -1.0f : 1.0f;
    const math::vec3 probe =
        next.Transformation.GetPosition() +
        GetForwardDirection(next) * (side * GetBoundingBox().Size.x) +
        math::vec3(kShipBowProbeOffset, kShipBowProbeOffset, kShipBowProbeOffset);
    const map::Cell* cell = map::GameMap::Instance().GetGridMap().PeekCellAtPoint(probe);
    // Only water under half the needed depth counts: a ship needing 4 reacts below 2. A probe off
    // the map finds no shallows.
    return cell && CellWaterDepth(*cell) < GetUnitDesc().WaterDepth * 0.5f;
}

bool Ship::SlowDownInShallows() {
    if (!HasShallowsUnderBow()) return false;
    UnitState& next = NextUnitStateRef();
    // Halved on every call, so the speed falls quickly while the shallows last: 8, 4, 2.
    next.CurrentTurnSpeed *= 0.5f;
    next.CurrentSpeed *= 0.5f;
    return true;
}

void Ship::ProcessMovingBraking(float angle, float distance) {
    Unit::ProcessMovingBraking(angle, distance);
    // The speeds change after the base step, so the state is marked again here.
    if (SlowDownInShallows()) MarkStateChanged();
}

void Ship::ProcessMovingMoving(float angle, float distance) {
    Unit::ProcessMovingMoving(angle, distance);
    // The slowing comes first in the test because it must also act on a ship in harbor. The stop
    // relies on the order of the harbor states: from SHS_DockingWaypoints on, the ship only slows
    // and keeps going.
    if (SlowDownInShallows() && LeafNextState().ShipHarborState < SHS_DockingWaypoints)
        StopMovingAndNotify();
}

bool Ship::FindsNoWayOn(const math::vec3& point) {
    // Started again over such shallows, the ship would stop again in its first moving tick.
    return HasShallowsUnderBow() || Unit::FindsNoWayOn(point);
}

void Ship::CheckCollisions() {
    const std::int32_t harborState = LeafNextState().ShipHarborState;
    // Hulls are tested only while the ship follows way points in or puts out; elsewhere other
    // ships merely raise path costs.
    if (harborState != SHS_DockingWaypoints && harborState != SHS_Undocking) return;
    if (!CollectObstacles()) return;
    const math::box hull = math::box::Transform(GetBoundingBox(), GetCurrentMatrix());
    const float size = GetUnitDesc().BoundingRadius;
    // A collision may end either ship: the list is walked as it was.
    const std::vector<GameObjectPtr> around = NearbyUnits;
    for (const GameObjectPtr& other : around) {
        if (!(other->GameObjectFlags & object_flags::kNaval) ||
            other->GetLeafId() == descs::kHarborLeaf)
            continue;
        // Only hulls that touch collide: the neighbourhood reaches far beyond the hull.
        if (!hull.OverlapsTransformed(other->GetBoundingBox(), other->GetCurrentMatrix())) continue;
        // The smaller hull takes the collision, and on a tie this ship does. Having taken it, this
        // ship may be gone, so the walk ends; after hitting a smaller one it goes on to the next.
        if (other->GetDesc().BoundingRadius >= size) {
            OnCollision(*other);
            return;
        }
        other->OnCollision(*this);
    }
}

} // namespace objects
