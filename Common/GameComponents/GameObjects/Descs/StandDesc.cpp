/*
 * Saves and loads a stand through StandingObjectDesc alone. Calling base_object, not a plain cast,
 * also registers the base relation that Boost needs to handle the desc through a base pointer.
 */
#include "Common/GameComponents/GameObjects/Descs/StandDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void StandDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp(
        "BaseType", boost::serialization::base_object<StandingObjectDesc>(*this));
}

HV3_INSTANTIATE_SERIALIZE(StandDesc)

} // namespace objects
