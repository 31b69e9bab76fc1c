// A unit's requests to the map's path search, and the look along its path for units in the way
// that makes it plan round them or halt.
#include <algorithm>
#include <optional>
#include <vector>

#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/ObjectIdLists.h"
#include "Common/GameComponents/GameObjects/Units/PathObstacleCheck.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"

namespace objects {

namespace {

// The ground part of every cost is divided by the factor: near, in an assault or with enemies
// in sight the other units weigh little; on a long trip they weigh more, up to the cap.
constexpr float kPathNearFactor = 0.2f;
constexpr float kPathShortTrip = 100.0f;
constexpr float kPathFactorPerUnit = 0.01f;
constexpr float kPathFactorCap = 2.0f;
// The path points looked along: a ship's, any other unit's.
constexpr int kObstacleShipPoints = 5;
constexpr int kObstaclePoints = 2;

} // namespace

map::PathPtr Unit::FindPath(const math::vec3& from, const math::vec3& to, bool force,
                            PathUnits units) {
    PathRetryTick = NextState().Epoch + GetUnitDesc().PathfindDelay;
    CollectObstacles();
    const float length = (to - from).Length();
    if ((RuntimeFlags & runtime_flags::kAssault) || VisibleEnemyCount != 0 ||
        !(length >= kPathShortTrip)) {
        PathCostFactor = kPathNearFactor;
    } else {
        PathCostFactor = std::min(length * kPathFactorPerUnit, kPathFactorCap);
    }
    // Every step of the search asks about the units around: they are read once.
    map::GridMap& grid = map::GameMap::Instance().GetGridMap();
    std::vector<GameObjectPtr> unmoving;
    if (units == PathUnits::Unmoving) {
        for (const GameObjectPtr& object : NearbyUnits) {
            const Unit* other = AsUnit(object.get());
            if (other != nullptr && (other->IsDyingOrDead() || other->CanNeverMove()))
                unmoving.push_back(object);
        }
    }
    PathNeighbours neighbours;
    // A ship's steps ask about friends' paths within two cells, any other unit's within one.
    neighbours.Read(units == PathUnits::All ? NearbyUnits : unmoving, 2 * grid.GetGrid().CellSize);
    BoundNearbyUnitsCost(neighbours, grid.GetGrid().CellSize);
    searchNeighbours_ = &neighbours;
    struct SearchEnd {
        const PathNeighbours*& neighbours;
        ~SearchEnd() { neighbours = nullptr; }
    } end{searchNeighbours_};
    return grid.FindPath(from, to, *this,
                         force ? map::PathRequest::Forced : map::PathRequest::Budgeted);
}

const PathNeighbours& Unit::GetPathNeighbours(std::optional<PathNeighbours>& local) const {
    if (searchNeighbours_ != nullptr) return *searchNeighbours_;
    local.emplace().Read(NearbyUnits);
    return *local;
}

bool Unit::RequestPath(bool force) {
    if (!CollectObstacles() && !force) return false;
    PathObstacleCheck check(*this, LastPosition, ObstacleRadius);
    if (Path) {
        const int points =
            (GameObjectFlags & object_flags::kNaval) ? kObstacleShipPoints : kObstaclePoints;
        const bool waterMode = IsInWaterMode();
        int examined = 0;
        for (const map::PathPoint& point : Path->GetPoints()) {
            if (examined++ == points) break;
            check.SetPoint(point.Position);
            for (const GameObjectPtr& object : NearbyUnits) {
                // What is no unit or cannot meet the point is no obstacle: the other tests are
                // left for the few units near it.
                const Unit* other = AsUnit(object.get());
                if (other == nullptr || !check.MayMeet(*other)) continue;
                if (ContainsById(IgnoredUnits, *object)) continue;
                if (other->IsInWaterMode() != waterMode) continue;
                check.Check(*object);
                if (check.IsHardBlock()) break;
            }
            if (!check.GetObstacles().empty()) break;
        }
    }
    PathObstacles = check.TakeObstacles();
    if (PathObstacles.empty()) return false;

    // Blocked: half the time the unit halts and tries again later, or else plans round.
    math::RandomGenerator& random = math::GetGameRandom();
    const UnitState& next = NextUnitState();
    if (force || (check.IsHardBlock() && (MovingStyle == 1 || next.MovingState != UMS_Moving))) {
        if (random.Next(2) > 0) return true;
    }
    const bool forced = random.Next(2) > 0;
    const map::PathPtr path =
        FindPath(next.Transformation.GetPosition(), next.RouteDestination, forced);
    if (!path) return true;
    SetPath(path);
    StartAlongPath(NextUnitStateRef(), path, true);
    return false;
}

} // namespace objects
