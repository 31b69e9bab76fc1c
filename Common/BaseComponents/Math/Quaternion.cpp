/*
 * Converts rotation matrices to quaternions and interpolates between quaternions. Both functions
 * switch formula where the usual one would divide by a value near zero, and both expect proper
 * input: a pure rotation, or unit quaternions.
 */
#include "Common/BaseComponents/Math/Quaternion.h"

#include "Common/BaseComponents/Math/MathConstants.h"

#include <cmath>

namespace math {

vec4 QuaternionFromMatrix(const mat4x4& m) {
    const float trace = m[0] + m[5] + m[10] + 1.0f;
    if (trace > EPSILON) {
        // The sum equals 4w^2, so s is 1 / (4w). The identity gives 4, s = 0.25 and w = 1.
        const float s = 0.5f / std::sqrt(trace);
        return {(m[6] - m[9]) * s, (m[8] - m[2]) * s, (m[1] - m[4]) * s, 0.25f / s};
    }
    // Near a half turn the trace vanishes: work from the largest diagonal element instead.
    if (m[0] >= m[5] && m[0] >= m[10]) {
        // Here s is 4x: a half turn about X gives s = 4 and x = 1.
        const float s = 2.0f * std::sqrt(1.0f + m[0] - m[5] - m[10]);
        return {0.25f * s, (m[1] + m[4]) / s, (m[8] + m[2]) / s, (m[6] - m[9]) / s};
    }
    if (m[5] >= m[0] && m[5] >= m[10]) {
        const float s = 2.0f * std::sqrt(1.0f + m[5] - m[0] - m[10]);
        return {(m[1] + m[4]) / s, 0.25f * s, (m[6] + m[9]) / s, (m[8] - m[2]) / s};
    }
    const float s = 2.0f * std::sqrt(1.0f + m[10] - m[0] - m[5]);
    return {(m[8] + m[2]) / s, (m[6] + m[9]) / s, 0.25f * s, (m[1] - m[4]) / s};
}

void Slerp(vec4& out, const vec4& q0, const vec4& q1, float t) {
    vec4 from = q0;
    float d = Dot(from, q1);
    // q and -q are the same rotation; negating one keeps the path on the shorter arc.
    if (d < 0.0f) {
        from = -from;
        d = -d;
    }
    float k0;
    float k1;
    // This also keeps a d rounded above 1 away from acos, which would return NaN.
    if (1.0f - d >= 0.05f) {
        const float theta = std::acos(d);
        const float sinTheta = std::sin(theta);
        k0 = std::sin((1.0f - t) * theta) / sinTheta;
        k1 = std::sin(t * theta) / sinTheta;
    } else {
        // Nearly equal: sin(theta) is too small to divide by.
        k0 = 1.0f - t;
        k1 = t;
    }
    out = vec4(k0 * from.x + k1 * q1.x, k0 * from.y + k1 * q1.y, k0 * from.z + k1 * q1.z,
               k0 * from.w + k1 * q1.w);
}

} // namespace math
