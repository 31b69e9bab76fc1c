/*
 * Builds planes from three points and intersects them with rays, lines and segments. The three
 * tests share IntersectParam and differ only in the range of t they accept; hit is written only on
 * success.
 */
#include "Common/BaseComponents/Math/Plane.h"

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Ray.h"

#include <cmath>

namespace math {

plane plane::FromPoints(const vec3& p1, const vec3& p2, const vec3& p3) {
    // The order of the points picks the positive side: swapping p2 and p3 flips the normal.
    return plane(p1, Normalized(Cross(p2 - p1, p3 - p1)));
}

plane plane::FromTriangle(const vec3& a, const vec3& b, const vec3& c) {
    return FromPoints(a, b, c);
}

PlaneIntersection plane::IntersectParam(float& t, const ray& r, const vec3& direction) const {
    // k grows with the length of direction, so with a unit normal a segment no longer than EPSILON
    // counts as parallel.
    const float k = Dot(Normal, direction);
    const float distance = Dot(Normal, r.Origin - Point);
    if (std::fabs(k) <= EPSILON)
        return std::fabs(distance) <= EPSILON ? PlaneIntersection::InPlane
                                              : PlaneIntersection::Parallel;
    // From height 10 above a floor with direction (0, -2, 0), k is -2 and t is 5.
    t = -distance / k;
    return PlaneIntersection::Crossing;
}

bool plane::IntersectRay(vec3& hit, const ray& r) const {
    float t = 0.0f;
    if (IntersectParam(t, r, r.Direction) != PlaneIntersection::Crossing || t < -EPSILON)
        return false;
    hit = r.Origin + r.Direction * t;
    return true;
}

bool plane::IntersectLine(vec3& hit, const vec3& a, const vec3& b) const {
    const vec3 direction = b - a;
    float t = 0.0f;
    if (IntersectParam(t, ray(a, direction), direction) != PlaneIntersection::Crossing)
        return false;
    hit = a + direction * t;
    return true;
}

bool plane::IntersectSegment(vec3& hit, const vec3& a, const vec3& b) const {
    const vec3 direction = b - a;
    float t = 0.0f;
    // Only the ray's origin is read; the unnormalised b - a is what makes t = 1 fall on b.
    if (IntersectParam(t, ray(a, direction), direction) != PlaneIntersection::Crossing ||
        t < -EPSILON || t > 1.0f + EPSILON)
        return false;
    hit = a + direction * t;
    return true;
}

} // namespace math
