#include "Common/GameComponents/GameObjects/World/Mine.h"

#include <algorithm>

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

// Two points of one cell lie closer than its edge times this (its diagonal is 1.41 edges).
constexpr float kCellReach = 1.5f;

bool InOneCell(const map::GridMap& grid, const math::vec3& a, const math::vec3& b) {
    return grid.CellIndex(a.x) == grid.CellIndex(b.x) && grid.CellIndex(a.z) == grid.CellIndex(b.z);
}

// The mark of a cell a mine leaves goes with it, unless another mine lies there.
void LeaveMineCell(const Mine& mine, const math::vec3& point) {
    if (!Mine::LiesInCellOf(point, &mine)) MarkMineCell(point, false);
}

} // namespace

bool Mine::LiesInCellOf(const math::vec3& point, const Mine* except) {
    map::GameMap& gameMap = map::GameMap::Instance();
    const map::GridMap& grid = gameMap.GetGridMap();
    map::GameMap::ObjectList found;
    gameMap.FindObjects(point, static_cast<float>(grid.GetGrid().CellSize) * kCellReach, found,
                        kCategory, kCategory);
    return std::any_of(found.begin(), found.end(), [&](const map::MapObjectPtr& object) {
        const auto* mine = dynamic_cast<const Mine*>(object.get());
        return mine != nullptr && mine != except && !mine->IsDyingOrDead() &&
               InOneCell(grid, mine->GetPosition(), point);
    });
}

Mine::Mine() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Mine::Mine(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Mine::~Mine() = default;

void Mine::ApplyChanges() {
    const math::vec3 from = CurrentState().Transformation.GetPosition();
    const math::vec3 to = NextState().Transformation.GetPosition();
    // A mine cleared or set off in this tick has left its cell already; it marks none again.
    if (IsDyingOrDead() || !InOneCell(map::GameMap::Instance().GetGridMap(), from, to))
        LeaveMineCell(*this, from);
    if (!IsDyingOrDead()) MarkMineCell(to, true);
    LeafBase::ApplyChanges();
}

void Mine::LeavePlay() {
    LeaveMineCell(*this, CurrentState().Transformation.GetPosition());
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
