#pragma once

#include "Common/BaseComponents/Math/Vector.h"

namespace math {

struct ray;

// How a line meets a plane.
enum class PlaneIntersection : int {
    Crossing = 0, // one point, at the returned parameter
    Parallel = 1, // parallel and apart
    InPlane = 2,  // the line lies in the plane
};

// A point and a normal (unit length when built by the makers below). The signed distance of q
// is N.(q - P); the positive side is the one the normal points to.
struct plane {
    vec3 Point;
    vec3 Normal;

    constexpr plane() = default;
    constexpr plane(const vec3& point, const vec3& normal) : Point(point), Normal(normal) {}

    // P = p1, N = normalised (p2 - p1) x (p3 - p1), (0, 0, 0) when that product is no longer
    // than EPSILON.
    static plane FromPoints(const vec3& p1, const vec3& p2, const vec3& p3);
    static plane FromTriangle(const vec3& a, const vec3& b, const vec3& c);

    float Distance(const vec3& q) const { return Dot(Normal, q - Point); }

    // The line through r.Origin along direction: t such that r.Origin + direction * t lies in
    // the plane (set only for Crossing).
    PlaneIntersection IntersectParam(float& t, const ray& r, const vec3& direction) const;
    // A hit for t >= -EPSILON along the ray.
    bool IntersectRay(vec3& hit, const ray& r) const;
    // A hit anywhere on the line through a and b.
    bool IntersectLine(vec3& hit, const vec3& a, const vec3& b) const;
    // A hit for -EPSILON <= t <= 1 + EPSILON between a (t = 0) and b (t = 1).
    bool IntersectSegment(vec3& hit, const vec3& a, const vec3& b) const;
};

} // namespace math
