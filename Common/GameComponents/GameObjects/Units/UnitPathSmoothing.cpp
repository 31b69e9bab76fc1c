// Straightening the path ahead of a moving unit, and looking along a path for a cell.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"

namespace objects {

namespace {

// The room a straightened point keeps from other units: a ship's, in its radii; any other
// unit's, in its radii added to the other's radius.
constexpr float kSmoothingShipRoom = 2.5f;
constexpr float kSmoothingRoom = 1.5f;
// On water the ground around a point does not matter.
constexpr std::int32_t kSmoothingWaterTerrain = 9;
// A path walk gives up at this many ranges from the cell.
constexpr std::int64_t kPathNodeGiveUp = 8;

float SmoothingGroundDistanceSquared(const math::vec3& a, const math::vec3& b) {
    return math::vec2(b.x - a.x, b.z - a.z).LengthSquared();
}

bool SmoothingCollinear(const math::vec3& a, const math::vec3& b, const math::vec3& c) {
    const math::vec3 ab = b - a;
    const math::vec3 ac = c - a;
    return std::fabs(ab.x * ac.z - ab.z * ac.x) <= math::EPSILON;
}

} // namespace

bool Unit::SmoothPath(map::Path& path) {
    if (GameObjectFlags & object_flags::kAir) return false;
    const std::int32_t tick = NextState().Epoch;
    if (tick < NextSmoothTick) return false;
    const UnitDesc& desc = GetUnitDesc();
    NextSmoothTick = tick + desc.MovementTuningInts[UnitDesc::SmoothingInterval];
    if (path.GetCount() < 2) return false;

    const float reach =
        std::min(static_cast<float>(map::GameMap::Instance().GetGridMap().GetGrid().CellSize),
                 ObstacleRadius);
    // The first triple starts a little ahead of the unit, along its last move.
    const math::vec3 here = NextState().Transformation.GetPosition();
    const math::vec3 motion = here - CurrentState().Transformation.GetPosition();
    map::PathPoint ahead{here + math::Normalized(motion) * ObstacleRadius, nullptr};
    std::vector<map::PathPoint*> points{&ahead};
    for (map::PathPoint& point : path.GetPointsRef())
        points.push_back(&point);

    for (int round = 0; round < desc.SmoothingFactor; ++round) {
        for (std::size_t i = 0; i + 2 < points.size(); ++i) {
            const math::vec3& a = points[i]->Position;
            map::PathPoint& middle = *points[i + 1];
            const math::vec3& c = points[i + 2]->Position;
            if (SmoothingGroundDistanceSquared(a, c) <
                SmoothingGroundDistanceSquared(a, middle.Position)) {
                SetPathPoint(middle, (a + c) * 0.5f);
                continue;
            }
            if (SmoothingCollinear(a, middle.Position, c)) continue;
            const math::vec3 foot = ProjectOntoLine(middle.Position, a, c);
            if (!middle.Cell ||
                !AcceptsSmoothedPoint(foot, GetCellPassability(*middle.Cell), reach))
                return true;
            SetPathPoint(middle, foot);
        }
    }
    return true;
}

bool Unit::AcceptsSmoothedPoint(const math::vec3& point, std::int32_t passability,
                                float reach) const {
    map::GridMap& grid = map::GameMap::Instance().GetGridMap();
    // Counted: a follower's test reads where the cell lies (see IsPointPassable).
    const map::CellPtr cell = grid.GetCellAtPoint(point);
    if (!cell || !IsCellAccessible(*cell)) return false;
    const bool infantry = IsInfantry();
    const bool naval = (GameObjectFlags & object_flags::kNaval) != 0;
    for (const GameObjectPtr& listed : NearbyUnits) {
        const Unit* other = AsUnit(listed.get());
        // A vehicle's path goes through soldiers.
        if (other == nullptr || (!infantry && other->IsInfantry())) continue;
        if (naval) {
            if (other->GetWorldBoundingBox().OverlapsSphere(point,
                                                            kSmoothingShipRoom * ObstacleRadius))
                return false;
        } else if ((other->LastPosition - point).Length() <
                   other->ObstacleRadius + kSmoothingRoom * ObstacleRadius) {
            return false;
        }
    }
    if (cell->GetTerrainType() == kSmoothingWaterTerrain) return true;
    // The ground the unit covers there is no worse than where the point was.
    for (const float dx : {-reach, reach}) {
        for (const float dz : {-reach, reach}) {
            const map::Cell* around = grid.PeekCellAtWorld(point.x + dx, point.z + dz);
            if (!around || GetCellPassability(*around) > passability) return false;
        }
    }
    return true;
}

std::int64_t Unit::PathNodeWalkReach(std::int32_t range) {
    return kPathNodeGiveUp * range;
}

bool Unit::FindPathNodeWithin(const map::Path& path, const map::Cell& cell, std::int32_t range) {
    const std::int64_t limit = PathNodeWalkReach(range);
    for (const map::PathPoint& point : path.GetPoints()) {
        if (!point.Cell) continue;
        if (point.Cell.get() == &cell) return true;
        const std::int64_t dx = std::llabs(std::int64_t(point.Cell->X) - cell.X);
        const std::int64_t dy = std::llabs(std::int64_t(point.Cell->Y) - cell.Y);
        if (dx <= range && dy <= range) return true;
        if (dx > limit || dy > limit) return false;
    }
    return false;
}

} // namespace objects
