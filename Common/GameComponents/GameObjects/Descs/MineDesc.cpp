/*
 * Stores a mine desc: the base part goes first, then the mine's own two items. One template serves
 * reading and writing, so changing the item order changes the stored layout.
 */
#include "Common/GameComponents/GameObjects/Descs/MineDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void MineDesc::serialize(Archive& ar, unsigned int) {
    // Passes over the direct base SpecialObjectDesc, so no nested item for that level appears.
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<GameObjectDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "DetonationDescName", DetonationDescName);
    Item(ar, "Type", Type);
}

HV3_INSTANTIATE_SERIALIZE(MineDesc)

} // namespace objects
