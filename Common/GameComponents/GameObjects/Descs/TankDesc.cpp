#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void TankDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "TrackParticles", TrackParticles);
}

HV3_INSTANTIATE_SERIALIZE(TankDesc)

} // namespace objects
