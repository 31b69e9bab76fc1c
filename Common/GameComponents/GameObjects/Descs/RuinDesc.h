#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandingObjectDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of ruins, what stays of a destroyed object. It has no model of its own; of the
// common part its file holds the sounds, transparency, passability and the follow-up lists,
// which are cleaned after reading as for every desc.
class RuinDesc : public LeafDesc<RuinDesc, StandingObjectDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    int TimeToLive = 0; // ticks; 0 or less: forever

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::RuinDesc, "RuinDesc")
