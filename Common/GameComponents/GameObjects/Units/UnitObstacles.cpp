// The units and objects around a moving unit: who may stand in its way, what it may run into,
// and what it touches once it has moved. The map is asked only every few ticks.
#include <algorithm>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/ObjectIdLists.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// The units around are looked for within this many times the cell size or the unit's radius
// (the larger): for a ship, a soldier, any other unit; never farther than the cap.
constexpr float kObstacleShipReach = 60.0f;
constexpr float kObstacleInfantryReach = 4.0f;
constexpr float kObstacleReach = 8.0f;
// The objects around: this many radii, for a ship and for the others.
constexpr float kNearbyObjectsShipReach = 12.0f;
constexpr float kNearbyObjectsReach = 4.0f;
constexpr float kNeighbourhoodCap = 150.0f;
// A unit that comes within this many of its obstacle radii of another overlaps it.
constexpr float kOverlapRadiusFactor = 1.5f;
constexpr std::int32_t kObstacleBridgeCategory = 3;

} // namespace

bool Unit::CollectObstacles() {
    const std::int32_t tick = NextState().Epoch;
    if (tick < NextObstacleTick) return false;
    const UnitDesc& desc = GetUnitDesc();
    NextObstacleTick = tick + desc.MovementTuningInts[UnitDesc::ObstacleInterval];

    map::GameMap& gameMap = map::GameMap::Instance();
    const float factor = (GameObjectFlags & object_flags::kNaval) ? kObstacleShipReach
                         : IsInfantry()                           ? kObstacleInfantryReach
                                                                  : kObstacleReach;
    const float cellSize = static_cast<float>(gameMap.GetGridMap().GetGrid().CellSize);
    const float radius = std::min(kNeighbourhoodCap, factor * std::max(cellSize, ObstacleRadius));
    map::GameMap::ObjectList found;
    gameMap.FindObjectsInSphere(LastPosition, radius, found);

    // The unit, what it tows or is towed by and whom it follows never block it.
    const GameObject* linked[] = {this, Child.get(), Parent.get(), FollowUnit.get()};
    const bool waterMode = IsInWaterMode();
    NearbyUnits.clear();
    IgnoredUnits.clear();
    for (const map::MapObjectPtr& object : found) {
        // The cast remembers each kind's answer: the map finds the same few kinds every time.
        Unit* other = common::CountedCast<Unit>(object.get());
        if (other == nullptr ||
            std::find(std::begin(linked), std::end(linked), other) != std::end(linked))
            continue;
        if (other->GetLeafId() == descs::kAirfieldLeaf || other->FollowUnit.get() == this) continue;
        // Whoever stands on the unit already cannot be driven round: it never blocks it.
        if ((other->LastPosition - LastPosition).Length() <= ObstacleRadius)
            IgnoredUnits.emplace_back(other);
        if (other->IsInWaterMode() != waterMode) continue;
        NearbyUnits.emplace_back(other);
    }
    return true;
}

bool Unit::QueryNearbyObjects() {
    const std::int32_t tick = NextState().Epoch;
    if (tick < NearbyObjectsTick) return false;
    NearbyObjectsTick = tick + GetUnitDesc().MovementTuningInts[UnitDesc::NearbyObjectsInterval];
    const float factor =
        (GameObjectFlags & object_flags::kNaval) ? kNearbyObjectsShipReach : kNearbyObjectsReach;
    const float radius = std::min(kNeighbourhoodCap, factor * ObstacleRadius);
    map::GameMap::ObjectList found;
    map::GameMap::Instance().FindCollidableObjectsInSphere(LastPosition, radius, found,
                                                           IsInfantry());
    NearbyObjects.clear();
    for (const map::MapObjectPtr& object : found) {
        if (auto* gameObject = dynamic_cast<GameObject*>(object.get()))
            NearbyObjects.emplace_back(gameObject);
    }
    return true;
}

void Unit::CheckCollisions() {
    if (!QueryNearbyObjects()) return;
    const math::box box = GetBoundingBox();
    const math::mat4x4& placement = GetCurrentMatrix();
    const bool infantry = IsInfantry();
    // A collision may end the object or this unit: the lists are walked as they were.
    const std::vector<GameObjectPtr> objects = NearbyObjects;
    for (const GameObjectPtr& object : objects) {
        if (object->Category == kObstacleBridgeCategory) continue;
        if (infantry && object->GetLeafId() != descs::kMineLeaf) continue;
        if (object->GetWorldBoundingBox().OverlapsTransformed(box, placement))
            object->OnCollision(*this);
    }
    if (infantry) return;
    // A vehicle runs into soldiers; a train into anything.
    const bool train = (GameObjectFlags & object_flags::kRail) != 0;
    const std::vector<GameObjectPtr> units = NearbyUnits;
    for (const GameObjectPtr& listed : units) {
        Unit* other = AsUnit(listed.get());
        if (other == nullptr || !other->IsOutside() || (!train && !other->IsInfantry())) continue;
        if (other->GetWorldBoundingBox().OverlapsTransformed(box, placement))
            other->OnCollision(*this);
    }
}

bool Unit::IsOverlappedByNearbyUnit() {
    CollectObstacles();
    const math::box box = GetBoundingBox();
    const math::mat4x4& inverse = GetCurrentInverse();
    for (const GameObjectPtr& listed : NearbyUnits) {
        const Unit* other = AsUnit(listed.get());
        if (other == nullptr || !other->IsOutside()) continue;
        if (box.OverlapsSphere(other->LastPosition.Transformed(inverse),
                               kOverlapRadiusFactor * other->ObstacleRadius))
            return true;
    }
    return false;
}

bool Unit::IsNearSphere(const Unit& unit, const math::vec3& centre, float radius) {
    if (unit.GameObjectFlags & object_flags::kNaval)
        return unit.GetWorldBoundingBox().OverlapsSphere(centre, radius);
    const float reach = unit.ObstacleRadius + radius;
    return (unit.LastPosition - centre).LengthSquared() <= reach * reach + math::EPSILON;
}

} // namespace objects
