#pragma once

#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"
#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of triggers. Its file holds no item at all, not even the common part: a trigger
// desc read from a file keeps the common defaults.
class TriggerDesc : public LeafDesc<TriggerDesc, GameObjectDesc> {
public:
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::TriggerDesc, "TriggerDesc")
