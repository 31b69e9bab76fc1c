#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of ground vehicles other than tanks: the unit part alone.
class VehicleDesc : public LeafDesc<VehicleDesc, UnitDesc> {
public:
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::VehicleDesc, "VehicleDesc")
