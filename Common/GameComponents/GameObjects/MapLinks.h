#pragma once
#include <cstdint>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"

// What the object kinds ask of the game map when they spawn, leave or settle objects.
namespace objects {

// A new object (an effect, a ruin, a detonation) enters the map's object index.
void PutOnMap(const GameObjectPtr& object);
// The object leaves the map's object index (marked removed).
void TakeOffMap(GameObject& object);
// The objects, transient ones aside, whose box (in their own space) a sphere meets, in id
// order.
std::vector<GameObjectPtr> FindObjectsTouchingSphere(const math::vec3& centre, float radius);
// The terrain type under a point; 0 off the map.
std::int32_t TerrainTypeAt(const math::vec3& point);

} // namespace objects
