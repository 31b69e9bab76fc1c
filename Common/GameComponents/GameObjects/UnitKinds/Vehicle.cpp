#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"

namespace objects {

Vehicle::Vehicle() : LeafBase(kCategory, 0, 0) {}

Vehicle::Vehicle(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, 0, 0) {}

Vehicle::~Vehicle() = default;

void Vehicle::ReinitializeFromDesc() {
    LeafBase::ReinitializeFromDesc();
    ExplosionCountdown = 0;
}

template <class Archive>
void VehicleState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitState",
                                       boost::serialization::base_object<UnitState>(*this));
}

template <class Archive>
void VehicleSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitSave",
                                       boost::serialization::base_object<UnitSaveState>(*this));
}

template <class Archive>
void Vehicle::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::VehicleState)
HV3_INSTANTIATE_SERIALIZE(objects::VehicleSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Vehicle::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Vehicle)
