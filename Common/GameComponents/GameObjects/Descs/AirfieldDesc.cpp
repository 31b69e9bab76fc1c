/*
 * Stores an airfield's desc as its unit part alone, under the name "BaseType", and instantiates
 * the template here, where its body is visible.
 */
#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void AirfieldDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
}

HV3_INSTANTIATE_SERIALIZE(AirfieldDesc)

} // namespace objects
