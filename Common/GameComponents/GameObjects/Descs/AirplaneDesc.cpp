#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

// A dive of 25 degrees.
AirplaneDesc::AirplaneDesc() : AssaultAngle(0.1388889f * units::Pi) {}

template <class Archive>
void AirplaneDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "ExplosionDescName", ExplosionDescName);
    Item(ar, "FallSmokeDesc", FallSmokeDesc);
    Item(ar, "AccelerationSound", AccelerationSound);
    Item(ar, "SlowdownSound", SlowdownSound);
    Item(ar, "FlyingHeight", FlyingHeight);
    Item(ar, "SlowdownDistance", SlowdownDistance);
    AngleItem(ar, "AssaultAngle", AssaultAngle);
    Item(ar, "AssaultMinHeight", AssaultMinHeight);
    RateItem(ar, "HeightSpeed", HeightSpeed);
    RateItem(ar, "HeightAcceleration", HeightAcceleration);
    Item(ar, "AirplaneType", AirplaneType);
}

HV3_INSTANTIATE_SERIALIZE(AirplaneDesc)

} // namespace objects
