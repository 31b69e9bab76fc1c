/*
 * Clears the movement of a unit's state and archives its base state and drawn placement, with
 * serialize instantiated here because its template body is visible only in this source.
 */
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace objects {

// The moving state, the route points and the maximum speeds keep their values.
void UnitState::ClearMotion() {
    CurrentSpeed = 0.0f;
    RequiredSpeed = 0.0f;
    Acceleration = 0.0f;
    CurrentTurnSpeed = 0.0f;
    RequiredTurnSpeed = 0.0f;
    TurnAcceleration = 0.0f;
}

template <class Archive>
void UnitState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GameObjectState",
                                       boost::serialization::base_object<GameObjectState>(*this));
    ar& boost::serialization::make_nvp("RenderTransform", RenderTransform);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::UnitState)
