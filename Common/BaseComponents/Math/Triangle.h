#pragma once

#include "Common/BaseComponents/Math/Vector.h"

namespace math {

// q, a point of the plane of triangle a, b, c, lies inside it (barycentric weights within
// EPSILON). A degenerate triangle (zero area) contains no point.
bool PointInTriangle(const vec3& a, const vec3& b, const vec3& c, const vec3& q);

// The same on the first two components only.
bool PointInTriangle2D(const vec2& q, const vec2& a, const vec2& b, const vec2& c);
bool PointInTriangle2D(const vec3& q, const vec3& a, const vec3& b, const vec3& c);

} // namespace math
