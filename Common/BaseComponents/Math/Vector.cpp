/*
 * Holds the vector operations that need a matrix, EPSILON or a stream. Vectors are rows multiplied
 * from the left, so row 3 of the matrix is the translation. The vec3 members work in place and
 * return the vector itself; the free vec3 transforms and Normalized copy their argument and call
 * the member, so both forms agree.
 */
#include "Common/BaseComponents/Math/Vector.h"

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"

#include <ostream>

namespace math {

vec3& vec3::Normalize() {
    const float length = Length();
    // Keeps a tiny length from blowing the components up to huge or infinite values. (3, 0, 4) has
    // length 5 and becomes (0.6, 0, 0.8).
    if (length <= EPSILON)
        *this = vec3();
    else
        *this /= length;
    return *this;
}

vec3& vec3::TransformCoord(const mat4x4& m) {
    // The copy is needed because x is overwritten before y and z are computed from the old
    // components.
    const vec3 v = *this;
    x = v.x * m.data[0][0] + v.y * m.data[1][0] + v.z * m.data[2][0] + m.data[3][0];
    y = v.x * m.data[0][1] + v.y * m.data[1][1] + v.z * m.data[2][1] + m.data[3][1];
    z = v.x * m.data[0][2] + v.y * m.data[1][2] + v.z * m.data[2][2] + m.data[3][2];
    return *this;
}

// Row 3 is left out, so a translation does not move a direction.
vec3& vec3::TransformNormal(const mat4x4& m) {
    const vec3 v = *this;
    x = v.x * m.data[0][0] + v.y * m.data[1][0] + v.z * m.data[2][0];
    y = v.x * m.data[0][1] + v.y * m.data[1][1] + v.z * m.data[2][1];
    z = v.x * m.data[0][2] + v.y * m.data[1][2] + v.z * m.data[2][2];
    return *this;
}

vec3 vec3::Transformed(const mat4x4& m) const {
    vec3 result = *this;
    return result.TransformCoord(m);
}

vec4& vec4::Transform(const mat4x4& m) {
    const vec4 v = *this;
    // Here w scales the translation row: 1 applies it in full, 0 drops it.
    x = v.x * m.data[0][0] + v.y * m.data[1][0] + v.z * m.data[2][0] + v.w * m.data[3][0];
    y = v.x * m.data[0][1] + v.y * m.data[1][1] + v.z * m.data[2][1] + v.w * m.data[3][1];
    z = v.x * m.data[0][2] + v.y * m.data[1][2] + v.z * m.data[2][2] + v.w * m.data[3][2];
    w = v.x * m.data[0][3] + v.y * m.data[1][3] + v.z * m.data[2][3] + v.w * m.data[3][3];
    return *this;
}

vec3 Normalized(const vec3& v) {
    vec3 result = v;
    return result.Normalize();
}

vec2 Normalized(const vec2& v) {
    const float length = v.Length();
    if (length <= EPSILON) return vec2();
    return v / length;
}

// The limit is absolute, not relative to the lengths, so very short vectors pass whatever their
// directions, and a zero vector is parallel to everything. Opposite directions count as parallel
// too.
bool IsParallel(const vec3& a, const vec3& b) {
    return std::fabs(a.x * b.y - a.y * b.x) <= EPSILON &&
           std::fabs(a.y * b.z - b.y * a.z) <= EPSILON &&
           std::fabs(a.x * b.z - b.x * a.z) <= EPSILON;
}

vec3 TransformCoord(const vec3& v, const mat4x4& m) {
    vec3 result = v;
    return result.TransformCoord(m);
}

vec3 TransformNormal(const vec3& v, const mat4x4& m) {
    vec3 result = v;
    return result.TransformNormal(m);
}

std::wostream& operator<<(std::wostream& out, const vec2& v) {
    return out << v.x << L", " << v.y;
}

std::wostream& operator<<(std::wostream& out, const vec3& v) {
    return out << v.x << L", " << v.y << L", " << v.z;
}

std::wostream& operator<<(std::wostream& out, const vec4& v) {
    return out << v.x << L", " << v.y << L", " << v.z << L", " << v.w;
}

} // namespace math
