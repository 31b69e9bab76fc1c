#include "Common/GameComponents/GameObjects/Descs/StandDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

descs::DescPtr StandDesc::Create() {
    return descs::DescPtr(new StandDesc());
}

const std::wstring& StandDesc::GetObjectTypeName() const {
    static const std::wstring name = L"Stand";
    return name;
}

int StandDesc::GetLeafId() const {
    return 15;
}

template <class Archive>
void StandDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp(
        "BaseType", boost::serialization::base_object<StandingObjectDesc>(*this));
}

HV3_INSTANTIATE_SERIALIZE(StandDesc)

} // namespace objects
