#include "Common/BaseComponents/Math/Angles.h"

#include "Common/BaseComponents/Math/MathConstants.h"

#include <cmath>

namespace math {

float GetAngle(float x, float y) {
    const float length = std::sqrt(x * x + y * y);
    if (length <= EPSILON) return 0.0f;
    const float angle = std::acos(x / length);
    return y < 0.0f ? -angle : angle;
}

float GetAngle(const vec2& v) {
    return GetAngle(v.x, v.y);
}

float NormalizeAngle(float angle) {
    // Step by whole turns, as the game always has, so that ordinary angles keep their exact
    // values; beyond a few turns a step would be lost in rounding (and never end), so those are
    // brought near the range at once.
    if (!(std::fabs(angle) <= 64.0f * PI))
        angle = std::remainder(angle, TWO_PI); // NaN for infinities: no endless loop
    while (angle < -PI)
        angle += TWO_PI;
    while (angle > PI)
        angle -= TWO_PI;
    return angle;
}

float LerpAngle(float a, float b, float t) {
    if (std::fabs(b - a) <= EPSILON || std::fabs(t) <= EPSILON) return a;
    if (std::fabs(1.0f - t) <= EPSILON) return b;
    float gap = b - a;
    if (gap <= EPSILON - PI)
        gap += TWO_PI;
    else if (gap >= PI - EPSILON)
        gap -= TWO_PI;
    float result = a + gap * t;
    if (result <= EPSILON - PI)
        result += TWO_PI;
    else if (result >= PI - EPSILON)
        result -= TWO_PI;
    return result;
}

float AngleBetween2D(const vec2& a, const vec2& b) {
    const float c = Dot(a, b) / std::sqrt(a.LengthSquared() * b.LengthSquared());
    // A zero vector makes c NaN: it has no direction, so it lies at angle 0 rather than
    // spreading NaN into orientations that get saved.
    if (std::isnan(c) || c + EPSILON >= 1.0f) return 0.0f;
    if (c <= EPSILON - 1.0f) return PI;
    const float angle = std::acos(c);
    return a.x * b.y - a.y * b.x <= 0.0f ? angle : -angle;
}

float AxisAngleBetween(vec3& axisOut, const vec3& a, const vec3& b) {
    const float c = Dot(a, b) / (b.Length() * a.Length());
    if (std::isnan(c) || c + EPSILON >= 1.0f) {
        axisOut = vec3::UNIT_X;
        return 0.0f;
    }
    if (c <= EPSILON - 1.0f) {
        axisOut = vec3::UNIT_X;
        return PI;
    }
    axisOut = Normalized(Cross(a, b));
    return std::acos(c);
}

} // namespace math
