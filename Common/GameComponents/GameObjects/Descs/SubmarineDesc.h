#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of submarines: two diving values that files carry and nothing else reads. They are
// stored as they are held, so a file keeps them unchanged.
class SubmarineDesc : public LeafDesc<SubmarineDesc, UnitDesc> {
public:
    float HeightSpeed = 0.0f;
    float HeightAcceleration = 0.0f;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::SubmarineDesc, "SubmarineDesc")
