#include "Common/GameComponents/GameObjects/World/Mine.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// The mark of the cell under the point; a point with no cell under it (off the grid, or a
// map without cells) has no mark to set or clear.
void MarkMineCell(const math::vec3& point, bool mark) {
    const map::CellPtr cell = map::GameMap::Instance().GetGridMap().GetCellAtPoint(point);
    if (!cell) return;
    if (mark) {
        cell->Flags |= Mine::kCellMark;
    } else {
        cell->Flags &= static_cast<std::uint8_t>(~Mine::kCellMark);
    }
}

} // namespace

Mine::Mine() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Mine::Mine(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Mine::~Mine() = default;

void Mine::ApplyChanges() {
    MarkMineCell(CurrentState().Transformation.GetPosition(), false);
    // A mine cleared or set off in this tick has left its cell already; it marks none again.
    if (!IsDyingOrDead()) MarkMineCell(NextState().Transformation.GetPosition(), true);
    LeafBase::ApplyChanges();
}

void Mine::LeavePlay() {
    MarkMineCell(CurrentState().Transformation.GetPosition(), false);
}

void Mine::OnCollision(GameObject& unit) {
    const std::int32_t alliance = unit.GetPlayer()->AllianceId;
    if (alliance != 0 && alliance == GetPlayer()->AllianceId) return;
    if (mineType_ == 0 && (unit.GameObjectFlags & object_flags::kSoldier)) return;
    Explode();
}

void Mine::ReinitializeFromDesc() {
    LeafBase::ReinitializeFromDesc();
    const auto& desc = static_cast<const MineDesc&>(GetDesc());
    if (desc.DetonationDescName.empty()) throw COMMON_FAILURE(L"Empty DetonationDesc");
    DescManager::Instance().PreloadDesc(desc.DetonationDescName);
    Claimed = 0;
    mineType_ = desc.Type != 0 ? 1 : 0;
}

void Mine::Explode() {
    // A mine goes off once, even when two units reach it in one tick.
    if (IsDyingOrDead()) return;
    const Transformation& place = CurrentState().Transformation;
    const GameObjectPtr detonation =
        CreateGameObject(static_cast<const MineDesc&>(GetDesc()).DetonationDescName, place);
    if (detonation->GetLeafId() == descs::kDetonationLeaf)
        static_cast<Detonation&>(*detonation)
            .Start(this, map::GameMap::Instance().GetTerrainType(place.GetPosition()), -1.0f);
    detonation->Activate();
    map::GameMap::Instance().AddObject(detonation);
    Die(Remains::With);
}

template <class Archive>
void MineState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "SpecialObjectState", boost::serialization::base_object<SpecialObjectState>(*this));
}

template <class Archive>
void MineSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "SpecialSave", boost::serialization::base_object<SpecialObjectSaveState>(*this));
}

template <class Archive>
void Mine::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::MineState)
HV3_INSTANTIATE_SERIALIZE(objects::MineSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Mine::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Mine)
