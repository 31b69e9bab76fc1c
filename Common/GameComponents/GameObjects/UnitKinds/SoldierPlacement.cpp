// How a soldier stands on the ground: upright on the cell's height, lying along the cell's
// slope while it crawls, and drawn on the precise ground under it.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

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
        place.FitToGround(height, normal);
    }
    FixPlacementRender();
}

void Soldier::FixPlacementRender() {
    PlaceRenderOnGround(NextState().Transformation.GetUp());
}

} // namespace objects
