#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandingObjectDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of stands, static scenery: the standing part alone.
class StandDesc : public LeafDesc<StandDesc, StandingObjectDesc> {
public:
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::StandDesc, "StandDesc")
