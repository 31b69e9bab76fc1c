#pragma once

#include "Common/BaseComponents/Math/Vector.h"

namespace math {

struct mat4x4;
struct plane;
struct ray;

// Axis-aligned box: the centre and the half extents (non-negative). Every test allows
// EPSILON so that touching counts as overlapping.
struct box {
    vec3 Origin;
    vec3 Size;

    constexpr box() = default;
    constexpr box(const vec3& origin, const vec3& size) : Origin(origin), Size(size) {}

    vec3 GetMin() const { return Origin - Size; }
    vec3 GetMax() const { return Origin + Size; }

    // The centre and the size with its components made non-negative.
    void Set(const vec3& origin, const vec3& size);
    void SetFromCorners(const vec3& min, const vec3& max);
    // Every component of the centre and the half extents within EPSILON of 0.
    bool IsEmpty() const;
    // Grows this box to enclose other; an empty box becomes other.
    void Merge(const box& other);

    float CenterDistanceSquared(const vec3& q) const { return (q - Origin).LengthSquared(); }
    // The corner furthest along n; on an axis where n is 0, the centre's coordinate.
    vec3 SupportPoint(const vec3& n) const;
    // The axis-aligned box enclosing b carried through m.
    static box Transform(const box& b, const mat4x4& m);

    bool Contains(const vec3& q) const;
    // q is (x, z) on the ground plane.
    bool ContainsXZ(const vec2& q) const;
    // Signed offset of the ground point q (x, z) from the box on X and Z, 0 inside.
    void DistanceXZ(vec2& out, const vec2& q) const;

    bool Overlaps(const box& other) const;
    bool OverlapsSphere(const vec3& centre, float radius) const;
    // The same test; also writes the point of the box closest to the centre (when the
    // sphere is not rejected at once on an axis).
    bool SphereContact(vec3& closest, const vec3& centre, float radius) const;
    bool OverlapsRay(const ray& r) const;
    bool OverlapsSegment(const vec3& a, const vec3& b) const;
    // Slab test; hit is the entry point of the line, behind the origin when it starts inside.
    bool IntersectRay(vec3& hit, const ray& r) const;
    bool IntersectsPlane(const plane& p) const;
    bool OverlapsTriangle(const vec3& a, const vec3& b, const vec3& c) const;
    // Against other carried through m (a rigid placement): the separating-axis test of two
    // oriented boxes.
    bool OverlapsTransformed(const box& other, const mat4x4& m) const;

    constexpr bool operator==(const box& o) const { return Origin == o.Origin && Size == o.Size; }
    constexpr bool operator!=(const box& o) const { return !(*this == o); }
};

// Archive form: "Origin", "Size".
template <class Archive>
void serialize(Archive& ar, box& b, unsigned int version);

} // namespace math
