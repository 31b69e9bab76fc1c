#pragma once

#include "Common/BaseComponents/Math/Vector.h"

namespace math {

// An origin and a direction. A segment or line is held in the same shape, as its two end
// points.
struct ray {
    vec3 Origin;
    vec3 Direction;

    constexpr ray() = default;
    // Both copied as given.
    constexpr ray(const vec3& origin, const vec3& direction)
        : Origin(origin), Direction(direction) {}

    // The direction normalised, (0, 0, 0) when |direction| <= EPSILON.
    static ray FromDirection(const vec3& origin, const vec3& direction);

    // The origin carried as a point, the direction as a vector. out may alias r.
    static void Transformed(ray& out, const ray& r, const mat4x4& m);

    vec3 GetPoint(float t) const { return Origin + Direction * t; }
};

} // namespace math
