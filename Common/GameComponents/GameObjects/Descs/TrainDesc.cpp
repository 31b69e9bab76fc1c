/*
 * Saves and loads a rail car as its unit part followed by the front and back coupling locators.
 * Both are plain integers that start at -1, and they are stored without conversion.
 */
#include "Common/GameComponents/GameObjects/Descs/TrainDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void TrainDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "ConnectorFront", ConnectorFront);
    Item(ar, "ConnectorBack", ConnectorBack);
}

HV3_INSTANTIATE_SERIALIZE(TrainDesc)

} // namespace objects
