/*
 * Builds, merges, transforms and tests axis-aligned boxes held as a centre and half extents, with
 * no state beyond those two vectors. Many of the tests look for a separating axis: they return
 * false at the first axis where the gap between centres exceeds the combined reach, and true only
 * when none separates. The centre form supplies that reach directly, while the merge, clamp and
 * slab code converts to corners first through GetMin and GetMax. The triangle test starts from
 * IntersectsPlane, which in turn relies on SupportPoint.
 */
#include "Common/BaseComponents/Math/Box.h"

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Ray.h"

#include <cmath>

namespace math {

namespace {

// Any index other than 0 or 1 selects z, so callers keep i within 0..2.
float Axis(const vec3& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// The reference lets SupportPoint and SphereContact write a component chosen by the loop index.
float& Axis(vec3& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

} // namespace

void box::Set(const vec3& origin, const vec3& size) {
    Origin = origin;
    // A negative half extent would swap GetMin and GetMax and break the comparisons built on them.
    Size = vec3(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z));
}

void box::SetFromCorners(const vec3& min, const vec3& max) {
    Size = vec3(std::fabs(max.x - min.x) / 2.0f, std::fabs(max.y - min.y) / 2.0f,
                std::fabs(max.z - min.z) / 2.0f);
    // The centre is reached from min, so min must be the lower corner on each axis: (0, 0, 0) and
    // (2, 4, 6) give Size (1, 2, 3) and Origin (1, 2, 3).
    Origin = min + Size;
}

// A zero-size box away from the world origin is not empty: Merge treats it as a point to enclose.
bool box::IsEmpty() const {
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(Axis(Origin, i)) > EPSILON || std::fabs(Axis(Size, i)) > EPSILON)
            return false;
    }
    return true;
}

void box::Merge(const box& other) {
    if (IsEmpty()) {
        *this = other;
        return;
    }
    const vec3 min = GetMin();
    const vec3 max = GetMax();
    const vec3 otherMin = other.GetMin();
    const vec3 otherMax = other.GetMax();
    SetFromCorners(vec3(std::fmin(min.x, otherMin.x), std::fmin(min.y, otherMin.y),
                        std::fmin(min.z, otherMin.z)),
                   vec3(std::fmax(max.x, otherMax.x), std::fmax(max.y, otherMax.y),
                        std::fmax(max.z, otherMax.z)));
}

vec3 box::SupportPoint(const vec3& n) const {
    vec3 result = Origin;
    for (int i = 0; i < 3; ++i) {
        // Only the signs of n matter here, so it need not be unit length.
        const float direction = Axis(n, i);
        if (direction > 0.0f)
            Axis(result, i) += Axis(Size, i);
        else if (direction < 0.0f)
            Axis(result, i) -= Axis(Size, i);
    }
    return result;
}

box box::Transform(const box& b, const mat4x4& m) {
    const vec3 h = b.Size;
    // Translation moves only the centre. Each new half extent sums the old ones weighted by the
    // absolute matrix terms, the furthest any corner can reach: a unit cube of half extents 1
    // turned 45 degrees about Y gets about 0.707 + 0.707 = 1.414 on X and Z.
    return box(TransformCoord(b.Origin, m),
               vec3(h.x * std::fabs(m[0]) + h.y * std::fabs(m[4]) + h.z * std::fabs(m[8]),
                    h.x * std::fabs(m[1]) + h.y * std::fabs(m[5]) + h.z * std::fabs(m[9]),
                    h.x * std::fabs(m[2]) + h.y * std::fabs(m[6]) + h.z * std::fabs(m[10])));
}

bool box::Contains(const vec3& q) const {
    return std::fabs(q.x - Origin.x) <= Size.x + EPSILON &&
           std::fabs(q.y - Origin.y) <= Size.y + EPSILON &&
           std::fabs(q.z - Origin.z) <= Size.z + EPSILON;
}

bool box::ContainsXZ(const vec2& q) const {
    return std::fabs(q.x - Origin.x) <= Size.x + EPSILON &&
           std::fabs(q.y - Origin.z) <= Size.z + EPSILON;
}

void box::DistanceXZ(vec2& out, const vec2& q) const {
    const vec3 min = GetMin();
    const vec3 max = GetMax();
    // The sign tells the side: with X from -1 to 1, q.x = 3 gives 2 and q.x = -4 gives -3.
    out.x = q.x < min.x ? q.x - min.x : (q.x > max.x ? q.x - max.x : 0.0f);
    out.y = q.y < min.z ? q.y - min.z : (q.y > max.z ? q.y - max.z : 0.0f);
}

bool box::Overlaps(const box& other) const {
    const vec3 min = GetMin(), max = GetMax();
    const vec3 otherMin = other.GetMin(), otherMax = other.GetMax();
    for (int i = 0; i < 3; ++i)
        if (Axis(otherMin, i) > Axis(max, i) + EPSILON ||
            Axis(min, i) > Axis(otherMax, i) + EPSILON)
            return false;
    return true;
}

bool box::OverlapsSphere(const vec3& centre, float radius) const {
    vec3 closest;
    return SphereContact(closest, centre, radius);
}

bool box::SphereContact(vec3& closest, const vec3& centre, float radius) const {
    // Cheap rejection per axis; returning here leaves closest unwritten.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(Axis(centre, i) - Axis(Origin, i)) > EPSILON + Axis(Size, i) + radius)
            return false;
    const vec3 min = GetMin(), max = GetMax();
    float distance = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float s = Axis(centre, i);
        // Clamping the centre to the box gives the closest point, and each clamped axis adds its
        // squared gap. This settles corners the axis check lets through: radius 1 with gaps of 0.9
        // on two axes sums to 1.62, more than 1, so there is no contact.
        if (Axis(min, i) > s + EPSILON) {
            distance += (s - Axis(min, i)) * (s - Axis(min, i));
            Axis(closest, i) = Axis(min, i);
        } else if (s > Axis(max, i) + EPSILON) {
            distance += (s - Axis(max, i)) * (s - Axis(max, i));
            Axis(closest, i) = Axis(max, i);
        } else {
            Axis(closest, i) = s;
        }
    }
    return distance <= radius * radius + EPSILON;
}

bool box::OverlapsRay(const ray& r) const {
    const vec3& d = r.Direction;
    const vec3 delta = r.Origin - Origin;
    const vec3& h = Size;
    // The origin outside on an axis and not moving toward the box.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(Axis(delta, i)) > EPSILON + Axis(h, i) &&
            Axis(d, i) * Axis(delta, i) + EPSILON >= 0.0f)
            return false;
    // The remaining axes are the cross products of the direction with X, Y and Z. Both sides scale
    // with the length of d, so only the tolerance depends on it.
    if (std::fabs(d.z * delta.y - d.y * delta.z) >
        EPSILON + h.y * std::fabs(d.z) + h.z * std::fabs(d.y))
        return false;
    if (std::fabs(d.x * delta.z - d.z * delta.x) >
        EPSILON + h.x * std::fabs(d.z) + h.z * std::fabs(d.x))
        return false;
    if (std::fabs(d.y * delta.x - d.x * delta.y) >
        EPSILON + h.y * std::fabs(d.x) + h.x * std::fabs(d.y))
        return false;
    return true;
}

bool box::OverlapsSegment(const vec3& a, const vec3& b) const {
    // The segment becomes a midpoint and a half vector l, so it is tested like a box whose reach
    // on each axis is |l|. The three tests after the loop use the cross products of l with the box
    // axes.
    const vec3 middle = (a + b) / 2.0f;
    const vec3 l = a - middle;
    const vec3 delta = Origin - middle;
    const vec3& h = Size;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(Axis(delta, i)) > EPSILON + Axis(h, i) + std::fabs(Axis(l, i))) return false;
    if (std::fabs(l.z * delta.y - l.y * delta.z) >
        EPSILON + h.y * std::fabs(l.z) + std::fabs(l.y) * h.z)
        return false;
    if (std::fabs(l.x * delta.z - delta.x * l.z) >
        EPSILON + h.x * std::fabs(l.z) + std::fabs(l.x) * h.z)
        return false;
    if (std::fabs(delta.x * l.y - l.x * delta.y) >
        EPSILON + h.x * std::fabs(l.y) + std::fabs(l.x) * h.y)
        return false;
    return true;
}

bool box::IntersectRay(vec3& hit, const ray& r) const {
    const vec3 min = GetMin(), max = GetMax();
    // The interval starts as the whole line and each slab narrows it.
    float tMin = -MAX_FLOAT;
    float tMax = MAX_FLOAT;
    for (int i = 0; i < 3; ++i) {
        const float o = Axis(r.Origin, i);
        const float d = Axis(r.Direction, i);
        if (std::fabs(d) > EPSILON) {
            float t1 = (Axis(min, i) - o) / d;
            float t2 = (Axis(max, i) - o) / d;
            // A negative direction component meets the max side first, so the two are put in
            // order.
            if (t1 > t2 + EPSILON) std::swap(t1, t2);
            if (t1 > tMin + EPSILON) tMin = t1;
            if (t2 + EPSILON < tMax) tMax = t2;
            // Either the slabs share no common stretch, or the box lies wholly behind the origin.
            if (tMin > tMax + EPSILON || tMax + EPSILON < 0.0f) return false;
        } else if (i < 2) {
            if (o < Axis(min, i) - EPSILON || o > Axis(max, i) + EPSILON) return false;
        } else if (o < Axis(min, i) || o > Axis(max, i)) {
            // Unlike X and Y, the Z slab takes no tolerance: kept as the game has always tested it.
            return false;
        }
    }
    // With X from -1 to 1 and direction +X, an origin at x = -5 gives tMin = 4 and a hit at x =
    // -1; an origin at x = 0 gives tMin = -1 and the same point, now behind it.
    hit = r.Origin + r.Direction * tMin;
    return true;
}

bool box::IntersectsPlane(const plane& p) const {
    const float front = Dot(p.Normal, SupportPoint(p.Normal) - p.Point);
    const float back = Dot(p.Normal, SupportPoint(-p.Normal) - p.Point);
    // The corners furthest along and against the normal lie on opposite sides, or one touches,
    // when the product of their distances is not positive.
    return front * back <= EPSILON;
}

bool box::OverlapsTriangle(const vec3& a, const vec3& b, const vec3& c) const {
    if (!IntersectsPlane(plane::FromTriangle(a, b, c))) return false;

    const vec3 min = GetMin(), max = GetMax();
    const vec3 corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        float lowest = Axis(a, i);
        float highest = Axis(a, i);
        for (int k = 1; k < 3; ++k) {
            const float value = Axis(corners[k], i);
            if (value < lowest - EPSILON) lowest = value;
            if (value > highest + EPSILON) highest = value;
        }
        if (lowest > Axis(max, i) + EPSILON || highest < Axis(min, i) - EPSILON) return false;
    }

    // Last come the nine cross products of box axes and triangle edges, with the triangle taken
    // relative to the box centre so the box projects to -radius..radius. An edge parallel to an
    // axis gives a zero s, which projects everything to 0 and separates nothing.
    const vec3 relative[3] = {a - Origin, b - Origin, c - Origin};
    const vec3 edges[3] = {b - a, c - b, a - c};
    const vec3 units[3] = {vec3::UNIT_X, vec3::UNIT_Y, vec3::UNIT_Z};
    for (const vec3& unit : units) {
        for (const vec3& edge : edges) {
            const vec3 s = Cross(unit, edge);
            const float radius =
                Size.x * std::fabs(s.x) + Size.y * std::fabs(s.y) + Size.z * std::fabs(s.z);
            float smallest = Dot(s, relative[0]);
            float largest = smallest;
            for (int k = 1; k < 3; ++k) {
                const float projection = Dot(s, relative[k]);
                smallest = std::fmin(smallest, projection);
                largest = std::fmax(largest, projection);
            }
            if (smallest > radius + EPSILON || largest < -radius - EPSILON) return false;
        }
    }
    return true;
}

bool box::OverlapsTransformed(const box& other, const mat4x4& m) const {
    const vec3 t = TransformCoord(other.Origin, m) - Origin;
    // Bounding spheres reject distant pairs before the fifteen axes are tried; this relies on m
    // not scaling.
    const float reach = Size.Length() + other.Size.Length();
    if (t.LengthSquared() > reach * reach + EPSILON) return false;

    // r[i][j]: this box's axis i dotted with the other box's axis j (row j of m).
    float r[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = m.data[j][i];
            absR[i][j] = std::fabs(r[i][j]);
        }
    const float a[3] = {Size.x, Size.y, Size.z};
    const float b[3] = {other.Size.x, other.Size.y, other.Size.z};
    const float d[3] = {t.x, t.y, t.z};
    auto separated = [](float projection, float ra, float rb) {
        return std::fabs(projection) > EPSILON + ra + rb;
    };

    for (int i = 0; i < 3; ++i)
        if (separated(d[i], a[i], b[0] * absR[i][0] + b[1] * absR[i][1] + b[2] * absR[i][2]))
            return false;
    // The other box's own axes: the offset is projected on each, where that box reaches exactly
    // b[j].
    for (int j = 0; j < 3; ++j)
        if (separated(d[0] * r[0][j] + d[1] * r[1][j] + d[2] * r[2][j],
                      a[0] * absR[0][j] + a[1] * absR[1][j] + a[2] * absR[2][j], b[j]))
            return false;

    // This box's axis i crossed with the other's axis j.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The axis is perpendicular to both source axes, so each box contributes only its
            // other two extents. For nearly parallel axes both sides shrink toward 0, and the
            // tolerance absorbs rounding.
            const float ra = a[i1] * absR[i2][j] + a[i2] * absR[i1][j];
            const float rb = b[j1] * absR[i][j2] + b[j2] * absR[i][j1];
            const float projection = d[i2] * r[i1][j] - d[i1] * r[i2][j];
            if (separated(projection, ra, rb)) return false;
        }
    }
    return true;
}

} // namespace math
