#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"

#include <boost/serialization/base_object.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"

namespace objects {

namespace {
// Bits of the class word a car's binding sets and clears.
constexpr std::uint32_t kTrainClassSet = class_flags::kAlwaysVisible | 0x80u;
constexpr std::uint32_t kTrainClassCleared = class_flags::kSpecial | class_flags::kOwnedByCurrent;
} // namespace

void TrainState::SetRailDirection(std::int32_t direction) {
    RailDirection = direction;
    NextRailPoint = direction == 0 ? RailSegment + 1 : RailSegment;
}

Train::Train() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Train::Train(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Train::~Train() = default;

bool Train::IsLocomotiveDesc(const UnitDesc& desc) {
    return RailDrive(desc).MaxSpeed > 0.0f;
}

const UnitDesc::TerrainDescriptor& Train::RailDrive(const UnitDesc& desc) {
    for (const UnitDesc::TerrainDescriptor& terrain : desc.TerrainDescriptors) {
        if (terrain.MaxSpeed > 0.0f) return terrain;
    }
    return desc.TerrainDescriptors[0];
}

void Train::ReinitializeFromDesc() {
    Unit::ReinitializeFromDesc();
    using namespace ability_flags;
    if (IsLocomotiveDesc(GetUnitDesc())) {
        AbilityFlags = (AbilityFlags | kCanTow | kCanMove) & ~kCanBeTowed;
        ClassFlags |= class_flags::kSelectable;
    } else {
        AbilityFlags = (AbilityFlags & ~kCanTow) | kCanBeTowed;
    }
    AbilityFlags &= ~kCanRotate;
    ClassFlags = (ClassFlags | kTrainClassSet) & ~kTrainClassCleared;
}

void Train::Deactivate() {
    CouplingPartner.reset();
    Unit::Deactivate();
}

template <class Archive>
void TrainState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitState",
                                       boost::serialization::base_object<UnitState>(*this));
}

template <class Archive>
void TrainSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitSave",
                                       boost::serialization::base_object<UnitSaveState>(*this));
}

template <class Archive>
void Train::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::TrainState)
HV3_INSTANTIATE_SERIALIZE(objects::TrainSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Train::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Train)
