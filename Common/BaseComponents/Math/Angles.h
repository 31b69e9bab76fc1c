#pragma once

#include "Common/BaseComponents/Math/Vector.h"

namespace math {

// Angles are radians.

// Heading of v: 0 when |v| <= EPSILON, else acos(x / |v|), negative when y < 0; -pi..pi.
float GetAngle(const vec2& v);
float GetAngle(float x, float y);

// Brought into -pi..pi by whole turns.
float NormalizeAngle(float angle);

// From a toward b by t, the short way round; the result is wrapped to -pi..pi with pi itself
// given as -pi.
float LerpAngle(float a, float b, float t);

// Signed angle between two 2D vectors: acos of the normalised dot product, negative when
// a.x * b.y - a.y * b.x > 0. A zero vector gives 0.
float AngleBetween2D(const vec2& a, const vec2& b);

// Angle from a to b, and the rotation axis turning a onto b written to axisOut; equal
// directions give axis (1, 0, 0) and 0, opposite ones (1, 0, 0) and pi. A zero vector
// counts as equal.
float AxisAngleBetween(vec3& axisOut, const vec3& a, const vec3& b);

} // namespace math
