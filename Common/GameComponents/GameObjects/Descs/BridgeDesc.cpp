#include "Common/GameComponents/GameObjects/Descs/BridgeDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

BridgeDesc::BridgeDesc()
    : PathSurfaceDescPassable{0, 0, 2, 1.0f}, PathSurfaceDescImpassable{100, 100, 2, 1.0f},
      PathSurfaceDescBroken{100, 100, 0, 1.0f} {}

template <class Archive>
void BridgeDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp(
        "BaseType", boost::serialization::base_object<StandingObjectDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "PathSurfaceDescPassable", PathSurfaceDescPassable);
    Item(ar, "PathSurfaceDescImpassable", PathSurfaceDescImpassable);
    Item(ar, "PathSurfaceDescBroken", PathSurfaceDescBroken);
    Item(ar, "AshesPerHit", AshesPerHit);
    Item(ar, "SupplyRepairCost", SupplyRepairCost);
    Item(ar, "FixedHealth", FixedHealth);
}

HV3_INSTANTIATE_SERIALIZE(BridgeDesc)

} // namespace objects
