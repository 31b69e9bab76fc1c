#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void CannonDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "DeadAnimation", DeadAnimation);
    Item(ar, "MinDragging", MinDragging);
    Item(ar, "DraggingRange", DraggingRange);
}

HV3_INSTANTIATE_SERIALIZE(CannonDesc)

} // namespace objects
