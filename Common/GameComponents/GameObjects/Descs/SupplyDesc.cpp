#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

descs::DescPtr SupplyDesc::Create() {
    return descs::DescPtr(new SupplyDesc());
}

const std::wstring& SupplyDesc::GetObjectTypeName() const {
    static const std::wstring name = L"Supply";
    return name;
}

int SupplyDesc::GetLeafId() const {
    return 17;
}

template <class Archive>
void SupplyDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp(
        "BaseType", boost::serialization::base_object<StandingObjectDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "DieExplosionDesc", DieExplosionDesc);
}

HV3_INSTANTIATE_SERIALIZE(SupplyDesc)

} // namespace objects
