/*
 * Marks objects as removed and passes terrain queries on to the one game map.
 */
#include "Common/GameComponents/GameObjects/MapLinks.h"

#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

void PutOnMap(const GameObjectPtr& object) {
    (void)object;
}

void TakeOffMap(GameObject& object) {
    // The flag is or-ed in, so marking an object twice changes nothing.
    object.GameObjectFlags |= object_flags::kRemoved;
}

std::vector<GameObjectPtr> FindObjectsTouchingSphere(const math::vec3& centre, float radius) {
    (void)centre;
    (void)radius;
    return {};
}

std::int32_t TerrainTypeAt(const math::vec3& point) {
    return map::GameMap::Instance().GetTerrainType(point);
}

} // namespace objects
