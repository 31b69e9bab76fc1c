#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

namespace objects {

template <class Archive>
void DetonationDesc::TerrainDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "ParticleSystems", ParticleSystems);
    Item(ar, "Sound", Sound);
    Item(ar, "DecalDescs", DecalDescs);
}

HV3_INSTANTIATE_SERIALIZE(DetonationDesc::TerrainDescriptor)

template <class Archive>
void DetonationDesc::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Damage", Damage);
    Item(ar, "Radius", Radius);
    Item(ar, "ObjectParticles", ObjectParticles);
    Item(ar, "ObjectSound", ObjectSound);
    Item(ar, "DecalSize", DecalSize);
    Item(ar, "DecalSizeDispersion", DecalSizeDispersion);
    Item(ar, "Terrains", Terrains);
    TicksItem(ar, "TimeToLive", TimeToLive);
}

HV3_INSTANTIATE_SERIALIZE(DetonationDesc)

} // namespace objects
