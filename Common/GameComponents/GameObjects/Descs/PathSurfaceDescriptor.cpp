#include "Common/GameComponents/GameObjects/Descs/PathSurfaceDescriptor.h"

#include "Common/GameComponents/GameObjects/Descs/DescArchives.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

namespace objects {

template <class Archive>
void PathSurfaceDescriptor::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "VehiclePassability", VehiclePassability);
    Item(ar, "HumanPassability", HumanPassability);
    Item(ar, "TerrainType", TerrainType);
    Item(ar, "Transparency", Transparency);
}

OBJECTS_INSTANTIATE_SERIALIZE(PathSurfaceDescriptor);

}  // namespace objects
