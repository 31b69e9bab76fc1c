/*
 * Small conversions between places in the world and cells of the map's grid, with a projection
 * onto a line.
 */
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"

namespace objects {

namespace {

constexpr float kCellWaterDepthScale = 0.01f; // centimetres to world units

} // namespace

math::vec3 ProjectOntoLine(const math::vec3& point, const math::vec3& a, const math::vec3& b) {
    const math::vec3 line = b - a;
    const float length = line.LengthSquared();
    // The length is squared here; points that coincide would otherwise lead to a division by zero.
    if (length <= math::EPSILON) return a;
    return a + line * (math::Dot(point - a, line) / length);
}

void SetPathPoint(map::PathPoint& point, const math::vec3& position) {
    point.Position = position;
    // The cell has to follow the position, or the two would disagree.
    point.Cell = map::GameMap::Instance().GetGridMap().GetCellAtPoint(position);
}

math::vec2 CellGroundPlace(const map::Cell& cell, const map::GridMap& grid) {
    const float half = static_cast<float>(grid.GetHalfMapSize());
    // The grid is centred on the origin: with a half size of 512, an X of 500 becomes -12.
    return math::vec2(static_cast<float>(cell.X) - half, static_cast<float>(cell.Y) - half);
}

float CellWaterDepth(const map::Cell& cell) {
    return static_cast<float>(cell.WaterDepth) * kCellWaterDepthScale;
}

} // namespace objects
