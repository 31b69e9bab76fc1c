#include "Common/GameComponents/GameObjects/Units/UnitState.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace objects {

template <class Archive>
void UnitState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GameObjectState",
                                       boost::serialization::base_object<GameObjectState>(*this));
    ar& boost::serialization::make_nvp("RenderTransform", RenderTransform);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::UnitState)
