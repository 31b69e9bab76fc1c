/*
 * Saves and loads the special-object layer of a desc by handing the archive to its GameObjectDesc
 * base. The explicit instantiation lets leaf descs in other source files link against this
 * template.
 */
#include "Common/GameComponents/GameObjects/Descs/SpecialObjectDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void SpecialObjectDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("GameObjectDesc",
                                       boost::serialization::base_object<GameObjectDesc>(*this));
}

HV3_INSTANTIATE_SERIALIZE(SpecialObjectDesc)

} // namespace objects
