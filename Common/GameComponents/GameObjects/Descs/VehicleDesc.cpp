/*
 * Gives the vehicle desc its factory, type name and leaf id, and archives it as nothing more than
 * its unit part.
 */
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

descs::DescPtr VehicleDesc::Create() {
    return descs::DescPtr(new VehicleDesc());
}

const std::wstring& VehicleDesc::GetObjectTypeName() const {
    static const std::wstring name = L"Vehicle";
    return name;
}

int VehicleDesc::GetLeafId() const {
    return 24;
}

template <class Archive>
void VehicleDesc::serialize(Archive& ar, unsigned int) {
    // Fields added to this class must be archived after the base; "BaseType" is the element name
    // that XML archives check on reading.
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
}

HV3_INSTANTIATE_SERIALIZE(VehicleDesc)

} // namespace objects
