#pragma once
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Map/Cell.h"
#include "Common/GameComponents/Map/Path.h"

namespace map {
class GridMap;
}

namespace objects {

// The distance between the points on the ground, over x and z.
inline float GroundDistance(const math::vec3& from, const math::vec3& to) {
    return math::vec2(to.x - from.x, to.z - from.z).Length();
}

// The foot of the perpendicular from the point to the line through a and b (in 3-D); a when
// the two points coincide.
math::vec3 ProjectOntoLine(const math::vec3& point, const math::vec3& a, const math::vec3& b);

// Where the cell's centre lies on the world's ground plane, as (x, z).
math::vec2 CellGroundPlace(const map::Cell& cell, const map::GridMap& grid);
// The cell's water depth in world units (the cell keeps centimetres).
float CellWaterDepth(const map::Cell& cell);

// The path point moves to the position and takes the cell of the map's grid there.
void SetPathPoint(map::PathPoint& point, const math::vec3& position);

} // namespace objects
