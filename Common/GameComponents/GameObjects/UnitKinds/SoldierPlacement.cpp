// How a soldier stands on the ground: upright on the cell's height, lying along the cell's
// slope while it crawls, and drawn on the precise ground under it.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include <cmath>

#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// Height changes within this leave the soldier where it is.
constexpr float kPlacementHeightBand = 0.03f;
// Up directions closer than this count as the same.
constexpr float kPlacementUpTolerance = 0.0001f;

} // namespace

void Soldier::FixPlacement() {
    if (IsInTrench()) {
        GameObjectFlags &= ~object_flags::kPlacementRenderPending;
        SyncRenderState();
        return;
    }
    if (GameObjectFlags & object_flags::kTransformChanged) {
        Transformation& place = NextStateRef().Transformation;
        const math::vec3 position = place.GetPosition();
        map::GameMap& map = map::GameMap::Instance();
        float height = 0.0f;
        math::vec3 normal = math::vec3::UNIT_Y;
        if (MovementPosture == MP_Crawling) {
            normal = map.GetCellHeightNormal(position, height);
        } else {
            height = map.GetCellHeight(position);
        }
        const bool sameUp =
            std::fabs(1.0f - math::Dot(normal, place.GetUp())) <= kPlacementUpTolerance;
        if (std::fabs(height - position.y) <= kPlacementHeightBand) {
            if (!sameUp) place.SetUpVector(normal);
        } else if (sameUp) {
            place.MoveTo({position.x, height, position.z});
        } else {
            place.Set({position.x, height, position.z}, normal, place.GetHeading());
        }
    }
    FixPlacementRender();
}

void Soldier::FixPlacementRender() {
    if (!(GameObjectFlags & object_flags::kPlacementRenderPending)) return;
    UnitState& next = NextUnitStateRef();
    const math::vec3 position = next.Transformation.GetPosition();
    float ground = 0.0f;
    if (!map::GameMap::Instance().GetGroundHeight(position, ground)) {
        SyncRenderState();
        return;
    }
    next.RenderTransform.SetPlacement({position.x, ground, position.z}, next.Transformation.GetUp(),
                                      next.Transformation.GetHeading());
    RenderFlags |= render_flags::kApplied;
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
}

} // namespace objects
