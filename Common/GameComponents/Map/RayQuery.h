#pragma once
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Map/MapObject.h"

namespace map {

// Whether a line of fire passes through the trees close to the shooter (its own cover).
enum class NearTrees : bool { PassThrough, Hit };

// One segment traced by GameMap::Raycast: the shooter it ignores, and the nearest hit so far,
// written straight into the caller's point, object and part. Every hit shortens the segment
// for the tests that follow.
struct RayQuery {
    RayQuery(const math::vec3& from, math::vec3& to, MapObjectPtr& object, int& part,
             NearTrees nearTrees);

    // The segment now ends at the hit, at that distance from its start.
    void SetHit(const math::vec3& point, float distance);
    // The shooter is a real object (not missing, not the null object).
    bool HasShooter() const { return Ignored && Ignored->GetCategory() != 7; }

    math::vec3 Start;
    math::vec3 End;
    math::vec3* Target;
    float BestDistance;
    MapObjectPtr Ignored;
    MapObjectPtr* HitObject;
    int* Part;
    bool Hit = false;
    math::vec3 IgnoredPosition;
    NearTrees KeepNearTrees;
};

} // namespace map
