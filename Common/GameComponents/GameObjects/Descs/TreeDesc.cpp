#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

TreeDesc::TreeDesc()
    : WaveEffect(L"Effects/trees/green_tree_touch.dsc"),
      DestructionEffect(L"Effects/trees/tree.dsc"),
      LeavesEffect(L"Effects/trees/green_tree_splash.dsc") {}

template <class Archive>
void TreeDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp(
        "BaseType", boost::serialization::base_object<StandingObjectDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "CrownLevel", CrownLevel);
    Item(ar, "WaveEffect", WaveEffect);
    Item(ar, "DestructionEffect", DestructionEffect);
    Item(ar, "LeavesEffect", LeavesEffect);
}

HV3_INSTANTIATE_SERIALIZE(TreeDesc)

} // namespace objects
