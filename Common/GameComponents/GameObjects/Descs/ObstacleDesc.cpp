/*
 * Stores an obstacle desc as its base item followed by the initial strength. The same code reads
 * and writes, which keeps both directions in the same order.
 */
#include "Common/GameComponents/GameObjects/Descs/ObstacleDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void ObstacleDesc::serialize(Archive& ar, unsigned int) {
    // Unlike the mine desc, this goes through the direct base.
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<SpecialObjectDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "Damage", Damage);
}

HV3_INSTANTIATE_SERIALIZE(ObstacleDesc)

} // namespace objects
