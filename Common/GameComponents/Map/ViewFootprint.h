#pragma once
#include <array>

#include "Common/BaseComponents/Math/Ray.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace math {
class BaseCamera;
}
namespace render {
class DirLight;
}

namespace map {

class GameMap;

// Where a view meets the ground: nine rays through the view's far edges and between them,
// their ground points, and the view's four corners on the mean ground level. The shadow
// camera of the scene is fitted around it.
struct ViewFootprint {
    static constexpr int kRayCount = 9;
    static constexpr int kCornerCount = 4;

    // The rays 0..3 run from the eye through the far corners of the view; 4 and 5 lie between
    // 0 and 1, 6 between 2 and 3, 7 between 1 and 2, 8 between 0 and 3.
    std::array<math::ray, kRayCount> Rays;
    // Each ray's terrain hit, else its sea-level hit; a ray missing both keeps its old point.
    std::array<math::vec3, kRayCount> Hits{};
    // The far edge rays on the horizontal plane at the mean height of the terrain hits and the
    // point the camera looks at.
    std::array<math::vec3, kCornerCount> Corners{};

    ViewFootprint();

    void Compute(const math::BaseCamera& camera, GameMap& map);
    // Fits the light's orthographic shadow camera around the hit points raised to high and
    // lowered to low (the vertical range of what the view shows).
    void FitLightCamera(render::DirLight& light, float low, float high) const;

private:
    // count rays between rays first and second, stored from index at on.
    void AddRays(int first, int second, int count, int at);
};

} // namespace map
