/*
 * Stores the four passability values of a path surface, each as a named item. The struct has no
 * base, so there is no base item, and reading follows the writing order.
 */
#include "Common/GameComponents/GameObjects/Descs/PathSurfaceDescriptor.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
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

HV3_INSTANTIATE_SERIALIZE(PathSurfaceDescriptor)

} // namespace objects
