#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of airfields, the ground bases of airplanes: the unit part alone.
class AirfieldDesc : public LeafDesc<AirfieldDesc, UnitDesc> {
public:
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::AirfieldDesc, "AirfieldDesc")
