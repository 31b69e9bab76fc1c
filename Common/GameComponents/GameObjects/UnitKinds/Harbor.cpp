#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"

#include <boost/serialization/base_object.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"

namespace objects {

Harbor::Harbor() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Harbor::Harbor(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Harbor::~Harbor() = default;

void Harbor::ReinitializeFromDesc() {
    Unit::ReinitializeFromDesc();
    ClassFlags &= ~class_flags::kSelectable;
}

template <class Archive>
void HarborState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitState",
                                       boost::serialization::base_object<UnitState>(*this));
}

template <class Archive>
void HarborSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitSave",
                                       boost::serialization::base_object<UnitSaveState>(*this));
}

template <class Archive>
void Harbor::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::HarborState)
HV3_INSTANTIATE_SERIALIZE(objects::HarborSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Harbor::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Harbor)
