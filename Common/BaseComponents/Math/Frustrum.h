#pragma once

#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace math {

struct box;

// The view volume. A perspective frustum has Height -1, an orthographic one FovY -1.
struct frustrum {
    enum PlaneIndex {
        NEAR_PLANE = 0,
        FAR_PLANE = 1,
        LEFT_PLANE = 2,
        TOP_PLANE = 3,
        RIGHT_PLANE = 4,
        BOTTOM_PLANE = 5,
        PLANE_COUNT = 6
    };
    enum CornerIndex {
        NEAR_TOP_LEFT = 0,
        NEAR_TOP_RIGHT = 1,
        NEAR_BOTTOM_RIGHT = 2,
        NEAR_BOTTOM_LEFT = 3,
        FAR_TOP_LEFT = 4,
        FAR_TOP_RIGHT = 5,
        FAR_BOTTOM_RIGHT = 6,
        FAR_BOTTOM_LEFT = 7,
        CORNER_COUNT = 8
    };

    float Aspect = 1.0f;     // width / height
    float FovY = 0.7853982f; // vertical field of view, radians
    float Height = -1.0f;    // orthographic height in world units
    float ZNear = 1.0f;
    float ZFar = 128.0f;
    plane Planes[PLANE_COUNT]; // normals pointing inward
    vec3 Corners[CORNER_COUNT];

    bool IsOrthographic() const;

    // Rebuilds corners and planes for a camera at eye looking along the unit direction.
    void Update(const vec3& eye, const vec3& direction, const vec3& up, const vec3& right);

    bool ContainsPoint(const vec3& q) const;
    // Conservative: false only when the box lies wholly behind one plane.
    bool OverlapsBox(const box& b) const;
};

// Archive form: "FovY", "Height", "ZNear", "ZFar"; the rest is rebuilt by its owner.
template <class Archive>
void serialize(Archive& ar, frustrum& f, unsigned int version);

} // namespace math
