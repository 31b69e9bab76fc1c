// What the map answers about lines: the point a camera looks at.
#include "Common/BaseComponents/Math/BaseCamera.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"

namespace map {

math::vec3 GameMap::PickCameraTarget(const math::BaseCamera& camera) {
    const math::ray sight(camera.Eye, camera.Dir);
    math::vec3 target;
    if (IntersectRay(sight, target, IntersectMode::Nearest)) return target;
    const math::plane ground(math::vec3(0.0f, MapInfo::Instance().DefGroundLevel(), 0.0f),
                             math::vec3(0.0f, 1.0f, 0.0f));
    if (!ground.IntersectRay(target, sight)) target = math::vec3(0.0f, 0.0f, 0.0f);
    return target;
}

} // namespace map
