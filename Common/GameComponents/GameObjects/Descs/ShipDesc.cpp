#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void ShipDesc::ShipTurretDescriptor::serialize(Archive& ar, unsigned int) {
    desc_serialization::Item(ar, "DescName", DescName);
}

HV3_INSTANTIATE_SERIALIZE(ShipDesc::ShipTurretDescriptor)

template <class Archive>
void ShipDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "ShipTurrets", ShipTurrets);
    Item(ar, "UnloadType", UnloadType);
}

HV3_INSTANTIATE_SERIALIZE(ShipDesc)

} // namespace objects
