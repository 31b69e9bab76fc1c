#include "Common/GameComponents/GameObjects/Descs/EffectDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

namespace objects {

template <class Archive>
void EffectDesc::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Sounds", Sounds);
    Item(ar, "ParticleSystems", ParticleSystems);
    TicksItem(ar, "TimeToLive", TimeToLive);
}

HV3_INSTANTIATE_SERIALIZE(EffectDesc)

} // namespace objects
