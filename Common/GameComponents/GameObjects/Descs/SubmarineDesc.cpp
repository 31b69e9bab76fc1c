/*
 * Saves and loads a submarine as its unit part followed by the two diving values. One template
 * serves both directions, so the sequence of items here is also the sequence expected when
 * reading.
 */
#include "Common/GameComponents/GameObjects/Descs/SubmarineDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void SubmarineDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "HeightSpeed", HeightSpeed);
    Item(ar, "HeightAcceleration", HeightAcceleration);
}

HV3_INSTANTIATE_SERIALIZE(SubmarineDesc)

} // namespace objects
