// What a soldier sees: its record in the visibility map, narrowed to a sector and lengthened
// while it watches through binoculars, and raised to the roof of a building it holds.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// Visibility modes of the soldier's record: the normal view and the binocular sector.
constexpr std::uint32_t kViewModeNormal = 2;
constexpr std::uint32_t kViewModeSector = 4;
// Binoculars outside a building look from this much above the ground.
constexpr float kViewBinocularHeight = 16.0f;
constexpr std::uint32_t kSoldierViewContourKind = 2;

} // namespace

void Soldier::UpdateVisibilityPosition(const math::vec3&, const GameObjectPtr& reference) {
    map::VisibilityMap& visibility = map::GameMap::Instance().GetVisibilityMap();
    GameObjectPtr from = reference;
    const bool house = reference && reference->GetLeafId() == descs::kHouseLeaf;
    float extra = 0.0f;
    if (house || IsInBuilding()) {
        if (!house) from = GetHolder();
        extra = 2.0f * from->GetDesc().BoundingRadius;
        // A garrison sees as far as its building lets it.
        if (const House* building = AsHouse(from.get()))
            SetViewRangeFactor(building->GetHouseDesc().AdjustVisibilityRange, true);
    } else {
        from.reset();
    }
    const bool watching = ActionState == SAS_Binocular || ActionState == SAS_AutoBinocular;
    if (watching) {
        const SoldierDesc& desc = GetSoldierDesc();
        if (!from) extra = kViewBinocularHeight;
        if (!BinocularVisibility) visibility.SetObjectMode(*this, kViewModeSector);
        visibility.SetViewInterval(*this, -NextState().Transformation.GetHeading(),
                                   desc.BinocularSector * 0.5f);
        visibility.UpdateRange(*this, GetViewRangeFactor() * desc.BinocularDistance, extra,
                               map::VisibilityMark::Marked);
    } else {
        map::VisibilityMark mark = map::VisibilityMark::Marked;
        if (BinocularVisibility) {
            visibility.SetObjectMode(*this, kViewModeNormal);
            mark = map::VisibilityMark::Unmarked;
        }
        visibility.UpdateRange(*this, GetViewRange(), extra, mark);
    }
    const GameObject& seen = from ? *from : *this;
    visibility.UpdatePosition(*this, seen.GetPosition(), seen.GetTargetHeight());
    BinocularVisibility = watching ? 1 : 0;
}

void Soldier::Activate() {
    LeafBase::Activate();
    ApplyChanges();
    // The unit's contour is not drawn for one inside: in a building he sees from its place.
    if (GetPlayer()->AllianceId == 0 || !IsInBuilding()) return;
    map::GameMap::Instance().GetVisibilityMap().AddContour(
        *this, kSoldierViewContourKind, GetViewRange(), 0.0f, GetPosition(), GetTargetHeight());
    UpdateVisibilityPosition(GetPosition(), GetHolder());
}

void Soldier::UpdateVisibilityContour(const math::mat4x4& transform,
                                      const GameObjectPtr& container) {
    if (GameObjectFlags & object_flags::kCrew) return;
    if (!AsHouse(container.get()) && !IsInBuilding()) {
        LeafBase::UpdateVisibilityContour(transform, container);
        return;
    }
    map::VisibilityMap& visibility = map::GameMap::Instance().GetVisibilityMap();
    visibility.UpdateRange(*this, GetViewRange(), 0.0f, map::VisibilityMark::Marked);
    visibility.UpdatePosition(*this, GetPosition(), GetTargetHeight());
}

} // namespace objects
