/*
 * Holds floating units at the map's sea level and copies their next transform into the drawn one,
 * with the object's flags choosing the steps. Height is corrected before the copy, so the hull is
 * drawn at the corrected level.
 */
#include "Common/GameComponents/GameObjects/UnitKinds/SeaLevelPlacement.h"

#include <cmath>

#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/MapInfo.h"

namespace objects {

namespace {
constexpr float kSeaLevelTolerance = 0.03f;
}

bool PlaceNextStateAtSeaLevel(GameObject& object) {
    Transformation& next = object.NextStateRef().Transformation;
    math::vec3 position = next.GetPosition();
    const float sea = map::MapInfo::Instance().SeaLevel();
    // With the sea at 0, a height of 0.02 stays and 0.05 becomes 0.
    if (std::fabs(position.y - sea) <= kSeaLevelTolerance) return false;
    position.y = sea;
    next.MoveTo(position);
    return true;
}

void SyncFloatingRenderState(Unit& unit) {
    UnitState& next = unit.NextUnitStateRef();
    next.RenderTransform.MatrixRef() = next.Transformation.GetMatrix();
    // The matrix was written directly, so the values derived from it need refreshing.
    next.RenderTransform.UpdateFromMatrix();
    unit.RenderFlags |= render_flags::kApplied;
}

void FixFloatingUnitPlacement(Unit& unit) {
    std::uint32_t& flags = unit.GameObjectFlags;
    if (flags & object_flags::kDead) {
        flags &= ~object_flags::kPlacementRenderPending;
        return;
    }
    // Returns before the sea level step, so a fixed unit keeps its height.
    if (flags & object_flags::kFixedPlacement) {
        SyncFloatingRenderState(unit);
        flags &= ~object_flags::kPlacementRenderPending;
        return;
    }
    if (flags & object_flags::kTransformChanged) PlaceNextStateAtSeaLevel(unit);
    if (flags & object_flags::kPlacementRenderPending) {
        flags &= ~object_flags::kPlacementRenderPending;
        SyncFloatingRenderState(unit);
    }
}

} // namespace objects
