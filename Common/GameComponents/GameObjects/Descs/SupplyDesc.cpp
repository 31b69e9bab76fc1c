#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void SupplyDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp(
        "BaseType", boost::serialization::base_object<StandingObjectDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "DieExplosionDesc", DieExplosionDesc);
}

HV3_INSTANTIATE_SERIALIZE(SupplyDesc)

} // namespace objects
