/*
 * Clips segments against an axis-aligned box by treating it as six inward-facing planes.
 * ClipSegment asks GetFacePlane for each in turn and passes the shortened segment on to the next.
 */
#include "Common/BaseComponents/Math/Cube.h"

#include "Common/BaseComponents/Math/Ray.h"

#include <cmath>

namespace math {

plane cube::GetFacePlane(int face) const {
    // One corner serves three faces, since high lies on every positive face and low on every
    // negative one.
    const vec3 high = Center + HalfSize;
    const vec3 low = Center - HalfSize;
    switch (face) {
        case 0:
            return plane(high, ray::FromDirection(high, vec3(-1.0f, 0.0f, 0.0f)).Direction);
        case 1:
            return plane(low, ray::FromDirection(low, vec3(1.0f, 0.0f, 0.0f)).Direction);
        case 2:
            return plane(high, ray::FromDirection(high, vec3(0.0f, 0.0f, -1.0f)).Direction);
        case 3:
            return plane(low, ray::FromDirection(low, vec3(0.0f, 0.0f, 1.0f)).Direction);
        case 4:
            return plane(high, ray::FromDirection(high, vec3(0.0f, -1.0f, 0.0f)).Direction);
        case 5:
            return plane(low, ray::FromDirection(low, vec3(0.0f, 1.0f, 0.0f)).Direction);
        default:
            return plane(Center, ray::FromDirection(Center, vec3(0.0f, 1.0f, 0.0f)).Direction);
    }
}

bool cube::ClipSegment(vec3& a, vec3& b) const {
    for (int face = 0; face < 6; ++face) {
        const plane p = GetFacePlane(face);
        const float distanceA = p.Distance(a);
        const float distanceB = p.Distance(b);
        if (distanceA < 0.0f) {
            if (distanceB < 0.0f) return false;
            // The ends lie on opposite sides, so the divisor cannot be 0. Distances -1 and 3 move
            // a a quarter of the way to b.
            a = a + (b - a) * (-distanceA / (distanceB - distanceA));
        } else if (distanceB < 0.0f) {
            b = a + (b - a) * (distanceA / (distanceA - distanceB));
        }
    }
    // The ends may already have been moved when this returns false.
    constexpr float minimumPiece = 0.001f;
    return !(std::fabs(a.x - b.x) <= minimumPiece && std::fabs(a.y - b.y) <= minimumPiece &&
             std::fabs(a.z - b.z) <= minimumPiece);
}

} // namespace math
