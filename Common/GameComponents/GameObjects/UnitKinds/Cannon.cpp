#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/Player.h"

namespace objects {

Cannon::Cannon() : LeafBase(kCategory, 0, 0) {}

Cannon::Cannon(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, 0, 0) {}

Cannon::~Cannon() = default;

void Cannon::ReinitializeFromDesc() {
    LeafBase::ReinitializeFromDesc();
    if (static_cast<const CannonDesc&>(GetDesc()).MinDragging > 0) {
        AbilityFlags |= ability_flags::kCanMove;
    } else {
        AbilityFlags &= ~ability_flags::kCanMove;
    }
}

void Cannon::ResetFromDesc(std::uint32_t mask) {
    LeafBase::ResetFromDesc(mask);
    // A gun hitched to a side's tractor belongs to that side.
    if (Parent && GetPlayer() && GetPlayer()->AllianceId == 0) SetPlayer(Parent->GetPlayer());
}

void Cannon::PlayBattleTransition() {
    PlayAnimation(GetCannonDesc().MarchToBattleTrack);
}

void Cannon::PlayMarchTransition() {
    PlayAnimation(GetCannonDesc().BattleToMarchTrack);
}

bool Cannon::ResetAimingMode() {
    // The stock steps back toward direct fire; true once it is there.
    return Armament.SetAimingMode(0, 0);
}

void Cannon::RestoreFromSaveState() {
    LeafBase::RestoreFromSaveState();
    const auto* record = dynamic_cast<const CannonSaveState*>(GetSaveState());
    if (record == nullptr) return;
    const auto& desc = static_cast<const CannonDesc&>(GetDesc());
    ObjectModel& model = GetModel();
    switch (record->BattleState) {
        case UBS_March:
        case UBS_ToMarch:
            UnitBattleState = UBS_March;
            model.SetAnimationTrack(desc.BattleToMarchTrack);
            break;
        case UBS_Battle:
        case UBS_ToBattle:
            UnitBattleState = UBS_Battle;
            if (desc.MarchFrameGroupId != -1) model.SetGroupVisible(desc.MarchFrameGroupId, false);
            if (desc.BattleFrameGroupId != -1) model.SetGroupVisible(desc.BattleFrameGroupId, true);
            model.SetAnimationTrack(desc.MarchToBattleTrack);
            break;
        default:
            // A value outside the four states changes nothing more.
            break;
    }
    // A change under way with its changer goes on from where it was, in the pose it ends in. A
    // gun turning to battle without one (manned on the march) stays so until it is first asked
    // whether it is in battle order, as in play: read as battle, its save would not keep its bytes.
    const bool changing =
        (record->UnitFlags & unit_save_flags::kStateChanger) != 0 && record->StateChanger != 0;
    if (record->BattleState == UBS_ToBattle || (changing && record->BattleState == UBS_ToMarch))
        UnitBattleState = record->BattleState;
}

void Cannon::FillSaveState() {
    LeafBase::FillSaveState();
    if (auto* record = dynamic_cast<CannonSaveState*>(GetSaveState()))
        record->BattleState = UnitBattleState;
}

bool Cannon::CanBeCrew(const Unit& unit) const {
    return (unit.GameObjectFlags & object_flags::kSoldier) != 0;
}

template <class Archive>
void CannonState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitState",
                                       boost::serialization::base_object<UnitState>(*this));
}

template <class Archive>
void CannonSaveState::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("UnitSave", boost::serialization::base_object<UnitSaveState>(*this));
    ar& make_nvp("BattleState", BattleState);
}

template <class Archive>
void Cannon::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::CannonState)
HV3_INSTANTIATE_SERIALIZE(objects::CannonSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Cannon::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Cannon)
