// What a unit answers the map's path search: the estimate, the cost and the test of a step over
// the cell grid, and the ground rules behind them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/ObjectIdLists.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"

namespace objects {

namespace {

// The ground part of a cost: per step of MovingStyle 1, of any other style.
constexpr float kPathStyle1Base = 200.0f;
constexpr float kPathBase = 20.0f;
constexpr float kPathDiagonalFactor = 1.416f;
constexpr float kPathPassabilityWeight = 0.5f;
// Within this (x distance plus z distance) of the unit a step costs only its ground, and the
// step test looks at the units standing there; beyond it the units around the cell and the
// unit's heading add to the cost.
constexpr float kPathNearReach = 50.0f;
// An all-round unit's first step to a cell behind it.
constexpr float kPathBehindCost = 5000.0f;
// A cell beside a unit that has not gone two cells yet.
constexpr float kPathBesideCost = 200.0f;
// A cell next to a halted vehicle or an obstacle of the unit's path.
constexpr float kPathBlockedCost = 2000.0f;
// A cell next to another unit, or on the path of a friend.
constexpr float kPathSoldierCost = 25.0f;
constexpr float kPathVehicleCost = 100.0f;
// The room between two units a step keeps.
constexpr float kPathInfantryGap = 1.0f;
constexpr float kPathVehicleGap = 2.0f;
// Forward axes at most this far apart meet head on.
constexpr float kPathHeadOn = -0.3f;
// Flatness (the normal's y) below which a cell is too steep: for infantry, for other units.
constexpr float kPathInfantrySlope = 0.5f;
constexpr float kPathVehicleSlope = 0.9f;
// A followed unit's cells: within its radius and this.
constexpr float kPathFollowedMargin = 2.0f;
// A cell's Flags bit: closed.
constexpr std::uint8_t kPathClosedCell = 0x2;

// A cost as the search takes it, rounded down; kUnreachable when it is not a number or does not
// fit (2^31 is the first float past the largest int).
std::int32_t PathCostToInt(float cost) {
    if (!(cost < 2147483648.0f)) return map::PathAgent::kUnreachable;
    return static_cast<std::int32_t>(std::max(cost, 0.0f));
}

float PathStyleBase(std::int32_t movingStyle) {
    return movingStyle == 1 ? kPathStyle1Base : kPathBase;
}

bool PathIsDiagonal(const map::Cell& from, const map::Cell& to) {
    return from.X != to.X && from.Y != to.Y;
}

float PathManhattan(const math::vec3& point, const math::vec2& place) {
    return std::fabs(point.x - place.x) + std::fabs(point.z - place.y);
}

float PathGroundDistanceSquared(const math::vec3& point, const math::vec2& place) {
    return math::vec2(point.x - place.x, point.z - place.y).LengthSquared();
}

bool PathIsHalted(std::int32_t movingState) {
    return movingState == UMS_Stopped || movingState == UMS_Braking;
}

// How far beyond another unit's radius the units around may weigh on or block a step of a unit
// of the radius: its radius and the larger gap.
float PathOwnReach(float radius) {
    return std::fabs(radius) + std::max(kPathInfantryGap, kPathVehicleGap);
}

} // namespace

bool Unit::IsCannon() const {
    return GetLeafId() == descs::kCannonLeaf;
}

std::int32_t Unit::GetCellPassability(const map::Cell& cell) const {
    return cell.GetPassability(IsInfantry());
}

float Unit::GetCellTerrainSpeed(const map::Cell& cell) const {
    return GetUnitDesc().GetTerrainSpeedFactor(cell.GetTerrainType());
}

bool Unit::FloatsOn(const map::Cell& cell) const {
    return GetUnitDesc().IsAmphibian && CellWaterDepth(cell) >= WaterlineHeight;
}

bool Unit::IsTooDeep(float depth) const {
    return depth > GetUnitDesc().WaterDepth || (Child && depth > Child->GetUnitDesc().WaterDepth);
}

bool Unit::IsInWaterMode() const {
    // The terrain lies beside the unit's position, which the searches around read anyway; the
    // desc only when the terrain is water.
    return (GameObjectFlags & object_flags::kNaval) ||
           (Rocking.TerrainType == 9 && GetUnitDesc().IsAmphibian);
}

std::int32_t Unit::EstimatePathCost(const map::Cell& from, const map::Cell& to,
                                    const map::GridMap&) {
    // Both speeds 0 would make the quotient infinite: such cells are never stepped on.
    const float speeds = (GetCellTerrainSpeed(from) + GetCellTerrainSpeed(to)) * PathCostFactor;
    if (!(speeds > 0.0f)) return kUnreachable;
    const float dx = static_cast<float>(to.X - from.X);
    const float dy = static_cast<float>(to.Y - from.Y);
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Each failed attempt makes the search greedier.
    const float retries = static_cast<float>(std::max(PathRetryCount, 1));
    return PathCostToInt(PathStyleBase(MovingStyle) / speeds * retries * distance +
                         static_cast<float>(GetCellPassability(to)) * kPathPassabilityWeight +
                         0.5f);
}

std::int32_t Unit::GetPathStepCost(const map::Cell& from, const map::Cell& to,
                                   const map::GridMap& grid) {
    const float speed = PathCostFactor * GetCellTerrainSpeed(to);
    if (!(speed > 0.0f)) return kUnreachable;
    const std::int32_t cellSize = grid.GetGrid().CellSize;
    const bool straight = !PathIsDiagonal(from, to) && cellSize != 0;
    float cost = PathStyleBase(MovingStyle) / speed * (straight ? 1.0f : kPathDiagonalFactor) +
                 static_cast<float>(GetCellPassability(to)) * kPathPassabilityWeight;
    const math::vec2 place = CellGroundPlace(to, grid);
    if (PathManhattan(NextState().Transformation.GetPosition(), place) > kPathNearReach) {
        if (GetUnitDesc().FullTurn) cost += GetHeadingCost(from, place, cellSize);
        cost += GetNearbyUnitsCost(to, place, cellSize);
    }
    return PathCostToInt(cost + 0.5f);
}

float Unit::GetHeadingCost(const map::Cell& from, const math::vec2& place,
                           std::int32_t cellSize) const {
    const UnitState& next = NextUnitState();
    const math::vec3 here = next.Transformation.GetPosition();
    const math::vec3 forward = GetForwardDirection(next);
    const math::vec2 ahead(forward.x, forward.z);
    float cost = 0.0f;
    // Leaving the start toward a far destination, or tied to another unit: nothing behind.
    const bool farGoal =
        GroundDistance(here, next.RouteDestination) >= kDestinationRadiusFactor * ObstacleRadius;
    if (LeavesStart(from) && (Parent || Child || farGoal)) {
        const math::vec3 front = here + forward * (ObstacleRadius * 0.5f);
        const math::vec2 back = math::Normalized(math::vec2(front.x - place.x, front.z - place.y));
        if (math::Dot(back, ahead) > -0.9f) cost += kPathBehindCost;
    }
    // Close by, the cells to the sides cost more than those ahead and behind.
    if (cellSize > 0) {
        const math::vec2 offset(place.x - here.x, place.y - here.z);
        const float ratio = offset.Length() / (2.0f * static_cast<float>(cellSize));
        const float nearness = ratio * ratio * ratio * ratio;
        if (nearness < 1.0f &&
            std::fabs(math::Dot(math::Normalized(offset), ahead)) < std::min(1.0f - nearness, 0.9f))
            cost += kPathBesideCost;
    }
    return cost;
}

bool Unit::BlocksLaterPathSteps() const {
    return (MovingFlags & (moving_flags::kSuspending | moving_flags::kSuspended)) ||
           IsDyingOrDead() || IsCannon() || PathIsHalted(NextUnitState().MovingState);
}

void Unit::BoundNearbyUnitsCost(PathNeighbours& neighbours, std::int32_t cellSize) const {
    neighbours.Bound(PathOwnReach(ObstacleRadius), cellSize);
}

float Unit::GetNearbyUnitsCost(const map::Cell& to, const math::vec2& place,
                               std::int32_t cellSize) const {
    // Most steps of a long search lie beyond every unit around.
    if (searchNeighbours_ != nullptr && !searchNeighbours_->MayWeighOn(to, place, cellSize))
        return 0.0f;
    const bool infantry = IsInfantry();
    const math::vec3 forward = GetForwardDirection(NextUnitState());
    float cost = 0.0f;
    std::optional<PathNeighbours> local;
    const PathNeighbours& neighbours = GetPathNeighbours(local);
    // Only the units standing near the place or driving near the cell add to the cost, and
    // they add it in their order.
    for (const std::uint32_t index :
         neighbours.Near(place, PathOwnReach(ObstacleRadius), &to, cellSize)) {
        const PathNeighbour& near = neighbours.At(index);
        const Unit* other = near.Other;
        if (other == nullptr) continue;
        const bool otherInfantry = near.Infantry;
        const float weight = otherInfantry ? kPathSoldierCost : kPathVehicleCost;
        const float distance = PathGroundDistanceSquared(near.LastPosition, place);
        if (infantry) {
            const float reach = near.ObstacleRadius + ObstacleRadius + kPathInfantryGap;
            if (distance < reach * reach) cost += weight;
        } else if (!otherInfantry) {
            // A vehicle plans around vehicles only; a gun may be passed close.
            const float reach =
                near.ObstacleRadius + ObstacleRadius + (near.Cannon ? 0.0f : kPathVehicleGap);
            if (distance < reach * reach) {
                const UnitState& state = other->NextUnitState();
                if (ContainsById(PathObstacles, *other)) {
                    cost += kPathBlockedCost;
                } else {
                    if (PathIsHalted(state.MovingState)) {
                        cost += kPathBlockedCost;
                    } else if (MovingStyle != 1) {
                        cost += weight;
                    }
                    if (math::Dot(GetForwardDirection(state), forward) <= kPathHeadOn)
                        cost += weight;
                }
            }
        }
        // Keeps off the way a friend is about to take.
        if (MovingStyle == 0 && neighbours.PathMayReach(index, to, cellSize) &&
            !(other->GameObjectFlags & object_flags::kAir) && other->GetPlayer() == GetPlayer() &&
            (infantry || !otherInfantry) && FindPathNodeWithin(*other->Path, to, cellSize))
            cost += weight;
    }
    return cost;
}

bool Unit::CheckPathStep(const map::Cell& from, const map::Cell& to, const map::GameMap& map,
                         map::GridMap& grid) {
    if (!CanPassPathStep(from, to, map, grid)) return false;
    const math::vec2 place = CellGroundPlace(to, grid);
    if (PathManhattan(LastPosition, place) > kPathNearReach) return true;
    const bool firstStep = LeavesStart(from);
    std::optional<PathNeighbours> local;
    const PathNeighbours& neighbours = GetPathNeighbours(local);
    for (const std::uint32_t index : neighbours.Near(place, PathOwnReach(ObstacleRadius))) {
        const PathNeighbour& near = neighbours.At(index);
        const Unit* other = near.Other;
        // Soldiers never stand in a path: vehicles drive through, soldiers pass each other.
        if (other == nullptr || near.Infantry) continue;
        // Past the first step only what stands still blocks: the others move on meanwhile.
        if (!firstStep && !near.Standing) continue;
        if (ContainsById(IgnoredUnits, *other)) continue;
        const float reach = ObstacleRadius + near.ObstacleRadius;
        if (reach * reach > PathGroundDistanceSquared(near.LastPosition, place)) return false;
    }
    return true;
}

bool Unit::CanPassPathStep(const map::Cell& from, const map::Cell& to, const map::GameMap&,
                           map::GridMap& grid) {
    if (!LeavesStart(from)) {
        if (!IsCellAccessible(to)) return false;
        if (!PathIsDiagonal(from, to)) return true;
        // A diagonal step squeezes between the two cells beside it.
        for (const map::Cell* side : {grid.PeekCellAt(from.X, to.Y), grid.PeekCellAt(to.X, from.Y)})
            if (!side || !IsCellAccessible(*side)) return false;
        return true;
    }
    // From the start cell the unit may stand on bad ground: it may leave it for a better cell.
    if ((to.Flags & kPathClosedCell) && !(from.Flags & kPathClosedCell)) return false;
    if (!FloatsOn(to)) {
        const float steepest = IsInfantry() ? kPathInfantrySlope : kPathVehicleSlope;
        if (to.Normal.y < steepest && to.Normal.y < from.Normal.y) return false;
        if (!IsCellPassable(to) && GetCellPassability(to) > GetCellPassability(from)) return false;
    }
    const float depth = CellWaterDepth(to);
    if (depth > GetUnitDesc().WaterDepth && depth > CellWaterDepth(from)) return false;
    if (Child && depth > Child->GetUnitDesc().WaterDepth) return false;
    return std::fabs(GetCellTerrainSpeed(to) * SpeedFactor) > math::EPSILON;
}

bool Unit::IsCellAccessible(const map::Cell& cell) const {
    if (cell.Flags & kPathClosedCell) return false;
    if (!FloatsOn(cell)) {
        if (cell.Normal.y + math::EPSILON < kPathVehicleSlope) return false;
        // A follower may come close to its leader whatever the ground there.
        bool nearLeader = false;
        if (FollowUnit) {
            const math::vec2 place = CellGroundPlace(cell, map::GameMap::Instance().GetGridMap());
            const float reach = FollowUnit->GetDesc().BoundingRadius + kPathFollowedMargin;
            nearLeader =
                PathGroundDistanceSquared(FollowUnit->GetPosition(), place) <= reach * reach;
        }
        if (!nearLeader && cell.VehiclePassability >= GetUnitDesc().MaxPassability) return false;
    }
    if (IsTooDeep(CellWaterDepth(cell))) return false;
    return std::fabs(GetCellTerrainSpeed(cell) * SpeedFactor) > math::EPSILON;
}

bool Unit::IsCellPassable(const map::Cell& cell) const {
    return FloatsOn(cell) || cell.VehiclePassability < GetUnitDesc().MaxPassability;
}

bool Unit::IsPointPassable(const math::vec3& point) const {
    map::GridMap& grid = map::GameMap::Instance().GetGridMap();
    const float size = static_cast<float>(grid.GetMapSize());
    const float half = static_cast<float>(grid.GetHalfMapSize());
    const float x = point.x + half;
    const float z = point.z + half;
    // Off the grid the grid answers with its blocking stand-in cell; say so plainly.
    if (!(x >= 0.0f && x < size && z >= 0.0f && z < size)) return false;
    // Counted: a follower's test reads where the cell lies, which only the place's own cell or
    // its copy tells.
    const map::CellPtr cell = grid.GetCellAtPoint(point);
    return cell && IsCellAccessible(*cell);
}

} // namespace objects
