#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

descs::DescPtr AirfieldDesc::Create() {
    return descs::DescPtr(new AirfieldDesc());
}

const std::wstring& AirfieldDesc::GetObjectTypeName() const {
    static const std::wstring name = L"Airfield";
    return name;
}

int AirfieldDesc::GetLeafId() const {
    return 1;
}

template <class Archive>
void AirfieldDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
}

HV3_INSTANTIATE_SERIALIZE(AirfieldDesc)

} // namespace objects
