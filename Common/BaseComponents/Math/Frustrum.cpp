/*
 * Turns a camera pose and lens settings into eight corners and six inward-facing planes, then
 * tests points and boxes against those planes. The tests read only the stored planes, so Update
 * must run again after the pose, FovY, Height, Aspect, ZNear or ZFar changes.
 */
#include "Common/BaseComponents/Math/Frustrum.h"

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/MathConstants.h"

#include <cmath>

namespace math {

bool frustrum::IsOrthographic() const {
    return std::fabs(FovY - -1.0f) <= EPSILON;
}

void frustrum::Update(const vec3& eye, const vec3& direction, const vec3& up, const vec3& right) {
    const vec3 nearCentre = eye + direction * ZNear;
    const vec3 farCentre = eye + direction * ZFar;
    vec3 nearUp, nearRight, farUp, farRight;
    if (IsOrthographic()) {
        // These are half extents: Height 10 with Aspect 2 reaches 5 up and 10 to the right, the
        // same at both ends.
        nearUp = farUp = up * Height / 2.0f;
        nearRight = farRight = right * Height / 2.0f * Aspect;
    } else {
        // Half the angle gives half the height per unit of depth: a FovY of 90 degrees has tangent
        // 1, so the half height equals the distance.
        const float tangent = std::tan(FovY / 2.0f);
        nearUp = up * tangent * ZNear;
        nearRight = right * Aspect * tangent * ZNear;
        farUp = up * tangent * ZFar;
        farRight = right * Aspect * tangent * ZFar;
    }
    Corners[NEAR_TOP_LEFT] = nearCentre - nearRight + nearUp;
    Corners[NEAR_TOP_RIGHT] = nearCentre + nearRight + nearUp;
    Corners[NEAR_BOTTOM_RIGHT] = nearCentre + nearRight - nearUp;
    Corners[NEAR_BOTTOM_LEFT] = nearCentre - nearRight - nearUp;
    Corners[FAR_TOP_LEFT] = farCentre - farRight + farUp;
    Corners[FAR_TOP_RIGHT] = farCentre + farRight + farUp;
    Corners[FAR_BOTTOM_RIGHT] = farCentre + farRight - farUp;
    Corners[FAR_BOTTOM_LEFT] = farCentre - farRight - farUp;

    Planes[NEAR_PLANE] = plane(nearCentre, Normalized(direction));
    Planes[FAR_PLANE] = plane(farCentre, Normalized(-direction));
    // The order of the three points makes the cross product point inward; swapping the last two
    // would flip the normal and make the tests reject what is inside.
    Planes[LEFT_PLANE] =
        plane::FromPoints(Corners[NEAR_TOP_LEFT], Corners[FAR_TOP_LEFT], Corners[NEAR_BOTTOM_LEFT]);
    Planes[TOP_PLANE] =
        plane::FromPoints(Corners[NEAR_TOP_LEFT], Corners[NEAR_TOP_RIGHT], Corners[FAR_TOP_RIGHT]);
    Planes[RIGHT_PLANE] = plane::FromPoints(Corners[NEAR_TOP_RIGHT], Corners[NEAR_BOTTOM_RIGHT],
                                            Corners[FAR_TOP_RIGHT]);
    Planes[BOTTOM_PLANE] = plane::FromPoints(Corners[NEAR_BOTTOM_LEFT], Corners[FAR_BOTTOM_LEFT],
                                             Corners[NEAR_BOTTOM_RIGHT]);
}

bool frustrum::ContainsPoint(const vec3& q) const {
    // Points up to EPSILON outside still count as inside, so rounding does not drop those on a
    // face.
    for (const plane& p : Planes)
        if (p.Distance(q) + EPSILON < 0.0f) return false;
    return true;
}

bool frustrum::OverlapsBox(const box& b) const {
    // A box outside the volume near an edge can still pass, as no single plane has it wholly
    // behind.
    for (const plane& p : Planes)
        if (p.Distance(b.SupportPoint(p.Normal)) + EPSILON < 0.0f) return false;
    return true;
}

} // namespace math
