#include "Common/GameComponents/GameObjects/Descs/ShellObjectDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void ShellObjectDesc::TraceDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Locator", Locator);
    Item(ar, "ParticleSystem", ParticleSystem);
}

template <class Archive>
void ShellObjectDesc::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    ar& boost::serialization::make_nvp("GameObjectDesc",
                                       boost::serialization::base_object<GameObjectDesc>(*this));
    RateItem(ar, "Speed", Speed);
    Item(ar, "Traces", Traces);
}

HV3_INSTANTIATE_SERIALIZE(ShellObjectDesc::TraceDescriptor)
HV3_INSTANTIATE_SERIALIZE(ShellObjectDesc)

} // namespace objects
