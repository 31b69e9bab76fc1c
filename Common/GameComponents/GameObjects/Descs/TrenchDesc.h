#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SpecialObjectDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of trenches: the special part alone.
class TrenchDesc : public LeafDesc<TrenchDesc, SpecialObjectDesc> {
public:
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::TrenchDesc, "TrenchDesc")
