/*
 * Tests whether a point lies in a triangle by solving q - a = s(b - a) + t(c - a) and checking
 * that the weights s, t and 1 - s - t are not below zero, give or take EPSILON. The 3D form solves
 * it with dot products, the 2D form with cross products.
 */
#include "Common/BaseComponents/Math/Triangle.h"

#include "Common/BaseComponents/Math/MathConstants.h"

#include <cmath>

namespace math {

bool PointInTriangle(const vec3& a, const vec3& b, const vec3& c, const vec3& q) {
    const vec3 u = c - a;
    const vec3 v = b - a;
    const vec3 w = q - a;
    // Dot products with the two edges ignore any part of w along the normal, so a q off the plane
    // is judged by its projection.
    const float uv = Dot(u, v), uu = Dot(u, u), vv = Dot(v, v), wv = Dot(w, v), wu = Dot(w, u);
    const float denominator = uv * uv - uu * vv;
    // Zero area: the weights would be infinite or NaN.
    if (denominator == 0.0f) return false;
    const float k = 1.0f / denominator;
    const float s = k * (uv * wu - uu * wv); // weight of b
    if (s < -EPSILON || s > 1.0f + EPSILON) return false;
    const float t = k * (uv * wv - vv * wu); // weight of c
    return t >= -EPSILON && s + t <= 1.0f + EPSILON;
}

// For a (0,0), b (4,0), c (0,4) and q (1,1), the denominator is -16 and u = v = -4 / -16 = 0.25,
// leaving 0.5 for a: inside. The division by the signed denominator makes either winding work.
bool PointInTriangle2D(const vec2& q, const vec2& a, const vec2& b, const vec2& c) {
    const float denominator = (c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x);
    if (denominator == 0.0f) return false;
    const float k = 1.0f / denominator;
    const float u = ((q.y - a.y) * (c.x - a.x) - (q.x - a.x) * (c.y - a.y)) * k;
    if (u + EPSILON < 0.0f) return false;
    const float v = ((q.x - a.x) * (b.y - a.y) - (q.y - a.y) * (b.x - a.x)) * k;
    return v + EPSILON >= 0.0f && 1.0f - u - v + EPSILON >= 0.0f;
}

bool PointInTriangle2D(const vec3& q, const vec3& a, const vec3& b, const vec3& c) {
    return PointInTriangle2D(vec2(q.x, q.y), vec2(a.x, a.y), vec2(b.x, b.y), vec2(c.x, c.y));
}

} // namespace math
