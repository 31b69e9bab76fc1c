#pragma once
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"

namespace geometry {

enum class SectorEdges { Without, With };

// The outline of a circular sector on the ground plane as 3D points: from the centre along
// unit direction, radius long, angle (radians) wide. Each half of the arc is cut into
// floor(half angle / angle step) even steps, at least one; with edges, each straight side into
// floor(radius / radial step), at least one, and the list runs from the centre out along one side,
// round the arc and back along the other to the centre (the side's last point repeats the arc's
// first). Steps that are not positive, or that make more than 2^20 points, throw common::failure.
void BuildSectorGrid(std::vector<math::vec3>& points, const math::vec3& centre,
                     const math::vec3& direction, float radius, float angle, float angleStep,
                     float radialStep, SectorEdges edges);

} // namespace geometry
