#pragma once

#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace math {

// Axis-aligned cube given by its centre and half edge. The map's boxes use the same class
// with three different half extents.
struct cube {
    vec3 Center;
    vec3 HalfSize;

    constexpr cube() = default;
    constexpr cube(const vec3& center, float halfEdge)
        : Center(center), HalfSize(halfEdge, halfEdge, halfEdge) {}
    constexpr cube(const vec3& center, const vec3& halfExtents)
        : Center(center), HalfSize(halfExtents) {}

    // The plane of one face with its unit normal pointing into the cube: 0 through the +X face,
    // 1 the -X face, 2 +Z, 3 -Z, 4 +Y, 5 -Y; any other index the plane through the centre
    // with normal (0, 1, 0).
    plane GetFacePlane(int face) const;

    // Clips the segment a-b in place to the six faces in order; false when nothing remains,
    // or only a piece no longer than 0.001 on every axis.
    bool ClipSegment(vec3& a, vec3& b) const;
};

} // namespace math
