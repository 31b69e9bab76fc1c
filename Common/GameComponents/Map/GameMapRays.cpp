// What the map answers about lines: the point a camera looks at, and what a shot or a line of
// sight meets first.
#include "Common/BaseComponents/Math/BaseCamera.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/ObjectCategories.h"

namespace map {

namespace {

constexpr std::int32_t kRaysHouseCategory = 4;
// Trees closer than this to the shooter are its own cover, not an obstacle.
constexpr float kRaysNearTreeDistance = 15.0f;

} // namespace

// The object parameter works both ways: it brings in the shooter and takes out the hit. Ignored is
// set from it before the body resets it to null.
RayQuery::RayQuery(const math::vec3& from, math::vec3& to, MapObjectPtr& object, int& part,
                   NearTrees nearTrees)
    : Start(from), End(to), Target(&to), BestDistance(math::MAX_FLOAT), Ignored(object),
      HitObject(&object), Part(&part), KeepNearTrees(nearTrees) {
    object = GetNullObject();
    part = -1;
    if (HasShooter()) IgnoredPosition = Ignored->GetCurrentMatrix().GetTranslation();
}

// Moving End to the hit shortens the segment for all later tests. The caller must have checked
// that the hit is nearer.
void RayQuery::SetHit(const math::vec3& point, float distance) {
    End = point;
    *Target = point;
    Hit = true;
    BestDistance = distance;
}

// Tries the map first, then the level plane at the default ground height, and falls back to the
// world's origin when the ray misses both.
math::vec3 GameMap::PickCameraTarget(const math::BaseCamera& camera) {
    const math::ray sight(camera.Eye, camera.Dir);
    math::vec3 target;
    if (IntersectRay(sight, target, IntersectMode::Nearest)) return target;
    const math::plane ground(math::vec3(0.0f, MapInfo::Instance().DefGroundLevel(), 0.0f),
                             math::vec3(0.0f, 1.0f, 0.0f));
    if (!ground.IntersectRay(target, sight)) target = math::vec3(0.0f, 0.0f, 0.0f);
    return target;
}

// Returns true for a terrain hit too; object is then null and part -1. Without a hit, to keeps its
// value.
bool GameMap::Raycast(const math::vec3& from, math::vec3& to, MapObjectPtr& object, int& part,
                      NearTrees nearTrees) {
    RayQuery query(from, to, object, part, nearTrees);
    math::vec3 ground;
    // Terrain goes first to shorten the segment. From height 10 straight down to -10 with ground
    // at 2, the best distance becomes 8, so an object hit at height 5, distance 5, still wins.
    if (grid_.RaycastTerrain(query.Start, query.End, ground))
        query.SetHit(ground, (ground - query.Start).Length());
    RaycastObjects(query);
    return query.Hit;
}

bool GameMap::IsRayObstacle(const RayQuery& query, const MapObject& object) const {
    if (query.HasShooter()) {
        const MapObject& shooter = *query.Ignored;
        if (&object == &shooter || &object == shooter.GetHolderObject()) return false;
        // Allies let the line through, except objects of the house category, which block it
        // whoever owns them.
        if (object.GetCategory() != kRaysHouseCategory && object.IsAlly(shooter)) return false;
        // Measured between the two positions, not along the line: a tree 10 away is passed, one
        // exactly 15 away blocks.
        if (query.KeepNearTrees == NearTrees::PassThrough &&
            object.GetCategory() == kTreeCategory &&
            (object.GetCurrentMatrix().GetTranslation() - query.IgnoredPosition).Length() <
                kRaysNearTreeDistance)
            return false;
    }
    return &object != query.HitObject->get() && object.GetLeafId() != descs::kRuinLeaf;
}

void GameMap::RaycastObjects(RayQuery& query) {
    const auto test = [&](MapObject& object) {
        if (!IsRayObstacle(query, object)) return;
        int part = -1;
        math::vec3 point;
        if (!object.HitTestParts(query.Start, query.End, part, point)) return;
        const float distance = (query.Start - point).Length();
        // On equal distance the earlier hit stays, so terrain wins over an object at the same
        // point.
        if (distance >= query.BestDistance) return;
        *query.HitObject = MapObjectPtr(&object);
        *query.Part = part;
        query.SetHit(point, distance);
    };
    ObjectTree::LeafList leaves;
    objectTree_.QuerySegment(query.Start, query.End, leaves);
    for (const ObjectLeaf* leaf : leaves)
        leaf->Objects.ForEachInCategories(kAllCategories, kAllCategories, test);
    // Along what is left of the segment once the leaves shortened it.
    FoggedBuckets::EntryList near;
    CollectFoggedAlong(query.Start, query.End, near);
    for (const FoggedBuckets::Entry& entry : near)
        test(*entry.Object);
}

} // namespace map
