#pragma once

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace math {

// Quaternions are math::vec4: (x, y, z) the vector part, w the scalar part.

// Quaternion of the rotation part of m (row-vector convention).
vec4 QuaternionFromMatrix(const mat4x4& m);

// Spherical interpolation from q0 (t = 0) to q1 (t = 1) on the shorter arc; the result is
// not renormalised. out may alias q0 or q1.
void Slerp(vec4& out, const vec4& q0, const vec4& q1, float t);

} // namespace math
