/*
 * Samples where a camera's view meets the ground and fits a directional light's shadow camera
 * around those points. Compute shoots the nine rays at the map and fills the hit points and the
 * corners. FitLightCamera then measures the hit points along the light's three axes, so Compute
 * has to run first.
 */
#include "Common/GameComponents/Map/ViewFootprint.h"

#include <algorithm>

#include "Common/BaseComponents/Math/BaseCamera.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/Engine/Light.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace map {

namespace {

// The margin around the footprint that the shadow camera's width and height keep.
constexpr float kShadowFitMargin = 10.0f;

// The ray's terrain hit, else its sea-level hit; true only for a terrain hit.
bool FootprintGroundHit(GameMap& map, const math::ray& r, math::vec3& point) {
    math::vec3 ground;
    if (map.IntersectRay(r, ground, IntersectMode::Nearest)) {
        point = ground;
        return true;
    }
    map.IntersectSeaLevel(r, point); // a miss leaves the point as it was
    return false;
}

struct FootprintRange {
    float Low = math::MAX_FLOAT;
    float High = -math::MAX_FLOAT;

    void Add(float value) {
        Low = std::min(Low, value);
        High = std::max(High, value);
    }
    float Mid() const { return (Low + High) * 0.5f; }
    float Extent() const { return High - Low; }
};

// Dividing by the squared length makes axis times the result the projection even when the axis is
// not of unit length: point (6, 0, 0) on axis (2, 0, 0) gives 12 / 4 = 3. A zero axis gives 0
// instead of a division by zero.
float FootprintProject(const math::vec3& point, const math::vec3& axis) {
    const float length = math::Dot(axis, axis);
    return length > 0.0f ? math::Dot(point, axis) / length : 0.0f;
}

} // namespace

ViewFootprint::ViewFootprint() {
    Rays.fill(math::ray(math::vec3(), math::vec3(1.0f, 0.0f, 0.0f)));
}

void ViewFootprint::AddRays(int first, int second, int count, int at) {
    // These refer into Rays itself, so the slots written from at on must not include first or
    // second.
    const math::vec3& from = Rays[first].Direction;
    const math::vec3& to = Rays[second].Direction;
    for (int k = 1; k <= count; ++k) {
        // The ends are left out: a count of 2 gives t = 1/3 and 2/3, a count of 1 gives the
        // middle.
        const float t = static_cast<float>(k) / static_cast<float>(count + 1);
        Rays[at + k - 1] = math::ray(Rays[first].Origin, from + (to - from) * t);
    }
}

void ViewFootprint::Compute(const math::BaseCamera& camera, GameMap& map) {
    for (int i = 0; i < kCornerCount; ++i)
        Rays[i] = camera.GetEdgeRay(math::frustrum::FAR_TOP_LEFT + i);
    AddRays(0, 1, 2, 4);
    AddRays(2, 3, 1, 6);
    AddRays(1, 2, 1, 7);
    AddRays(0, 3, 1, 8);

    // Sea-level hits stay out of the mean; they still count as hit points for the shadow fit.
    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i < kRayCount; ++i) {
        if (FootprintGroundHit(map, Rays[i], Hits[i])) {
            sum += Hits[i].y;
            ++count;
        }
    }
    math::vec3 looked;
    FootprintGroundHit(map, math::ray(camera.Eye, camera.Dir), looked);
    // The looked-at point is counted too, so the divisor is at least 1. Terrain hits at 2 and 10
    // with a looked-at height of 3 give 15 / 3 = 5.
    looked.y = (looked.y + sum) / static_cast<float>(count + 1);

    const math::plane level(looked, math::vec3(0.0f, 1.0f, 0.0f));
    for (int i = 0; i < kCornerCount; ++i)
        level.IntersectRay(Corners[i], Rays[i]);
}

void ViewFootprint::FitLightCamera(render::DirLight& light, float low, float high) const {
    // No object leaf in view leaves the range empty: the hit points' own heights are used.
    const bool ranged = low <= high;
    const math::vec3 axes[3] = {light.Dir, light.Up, light.Right};
    FootprintRange ranges[3];
    for (const math::vec3& hit : Hits) {
        for (const float height : {high, low}) {
            math::vec3 point = hit;
            if (ranged) point.y = height;
            for (int a = 0; a < 3; ++a)
                ranges[a].Add(FootprintProject(point, axes[a]));
        }
    }
    // Adding up the middles along the axes gives back a world position because the light's axes
    // are perpendicular to each other.
    const math::vec3 centre =
        axes[0] * ranges[0].Mid() + axes[2] * ranges[2].Mid() + axes[1] * ranges[1].Mid();
    light.UpdateShadowCamera(centre, ranges[2].Extent() + kShadowFitMargin,
                             ranges[1].Extent() + kShadowFitMargin, ranges[0].Extent());
}

} // namespace map
